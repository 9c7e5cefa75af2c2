import QtQuick
import Lumacast.Ui
import Tavio.Desktop

// The image panel's rows and the dialog that names a new preset.
Column {
    id: root

    required property ImagePanelModel model
    required property UiStrings strings

    PanelRows {
        width: root.width
        model: root.model
    }

    Connections {
        target: root.model
        function onPresetNameRequested() {
            presetDialog.ask("")
        }
    }

    TavioPromptDialog {
        id: presetDialog
        key: "preset"
        strings: root.strings
        title: root.strings.texts.savePreset
        placeholderText: root.strings.texts.presetName
        onAccepted: root.model.savePreset(presetDialog.text)
    }
}

import QtQuick
import QtQuick.Controls
import Lumacast.Ui

// The image panel's rows and the dialog that names a new preset.
Column {
    id: root

    required property QtObject model
    required property QtObject strings

    PanelRows {
        width: root.width
        model: root.model
    }

    Connections {
        target: root.model
        function onPresetNameRequested() {
            presetField.text = ""
            presetDialog.open()
            presetField.forceActiveFocus()
        }
    }

    Dialog {
        id: presetDialog
        objectName: "presetDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        standardButtons: Dialog.NoButton

        background: Rectangle {
            radius: 14
            color: TavioTheme.card
            border.width: 0.5
            border.color: TavioTheme.separator
        }

        header: Label {
            padding: 16
            bottomPadding: 0
            text: root.strings.texts.savePreset
            font: TavioTheme.headline
            color: TavioTheme.text
        }

        contentItem: Column {
            spacing: 14
            TavioTextField {
                id: presetField
                width: 280
                placeholderText: root.strings.texts.presetName
                onAccepted: presetDialog.accept()
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    text: root.strings.texts.cancel
                    onClicked: presetDialog.reject()
                }
                Button {
                    text: root.strings.texts.save
                    highlighted: true
                    onClicked: presetDialog.accept()
                }
            }
        }

        onAccepted: root.model.savePreset(presetField.text)
    }
}

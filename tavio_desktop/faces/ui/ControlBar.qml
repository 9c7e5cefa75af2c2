import QtQuick
import Lumacast.Ui

// The round buttons under the picture: virtual camera, record (with its time), snapshot, the
// phone's microphone, pause, mirror, rotate, switch camera and torch.
TavioGlassBar {
    id: bar

    required property QtObject stage

    spacing: 8

    Repeater {
        model: bar.stage.controlBar

        TavioGlassButton {
            required property var modelData

            objectName: "control-" + modelData.key
            icon: modelData.icon
            tooltip: modelData.tooltip
            accessibleName: modelData.accessibleName
            selected: modelData.selected
            danger: modelData.danger
            label: modelData.label
            // Busy: dimmed and deaf to presses until the work is done.
            enabled: !modelData.busy
            size: 44
            onClicked: bar.stage.press(modelData.key)
        }
    }
}

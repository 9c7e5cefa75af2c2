import QtQuick
import Lumacast.Ui
import Tavio.Desktop

// The round buttons under the picture: virtual camera, record (with its time), snapshot, the
// phone's microphone, pause, mirror, rotate, switch camera and torch.
TavioGlassBar {
    id: bar

    required property StageModel stage

    spacing: 8

    Repeater {
        model: bar.stage.controlBar

        TavioGlassButton {
            id: button

            required property string key
            required property bool busy
            required icon
            required tooltip
            required accessibleName
            required selected
            required danger
            required label

            objectName: "control-" + key
            // Busy: dimmed and deaf to presses until the work is done.
            enabled: !busy
            size: 44
            onClicked: bar.stage.press(button.key)
        }
    }
}

import QtQuick
import Lumacast.Ui
import Tavio.Desktop

// One round button per panel at the top of the right edge, on a glass column.
TavioGlassPanel {
    id: rail

    required property ShellModel shell

    padding: 6
    radius: 26

    Column {
        spacing: 6

        Repeater {
            model: rail.shell.rail

            TavioGlassButton {
                required property var modelData

                objectName: "rail-" + modelData.key
                icon: modelData.icon
                tooltip: modelData.label
                selected: modelData.selected
                size: 40
                onClicked: rail.shell.pressRail(modelData.key)
            }
        }
    }
}

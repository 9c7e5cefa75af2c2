import QtQuick
import QtQuick.Layouts
import Lumacast.Ui

// A label with an optional hint and a switch at the right end. Clicking the label area toggles too.
// The row never flips itself: toggled(wanted) goes to the owner, who sets checked.
Item {
    id: root

    property string label
    property string hint
    property bool checked: false

    signal toggled(bool checked)

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: Math.max(36, texts.implicitHeight + 14)
    opacity: enabled ? 1 : TavioTheme.disabledOpacity

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        spacing: 10

        Column {
            id: texts
            Layout.fillWidth: true
            // Only what the switch leaves: long texts wrap there.
            Layout.preferredWidth: 0
            spacing: 2

            // A label too long for one line (as some translations are) wraps rather than losing its end.
            Text {
                objectName: "labelText"
                width: parent.width
                text: root.label
                font: TavioTheme.body
                color: TavioTheme.text
                wrapMode: Text.Wrap
            }

            Text {
                visible: root.hint !== ""
                width: parent.width
                text: root.hint
                font: TavioTheme.footnote
                color: TavioTheme.secondaryText
                wrapMode: Text.Wrap
            }

            TapHandler {
                onTapped: root.toggled(!root.checked)
            }
        }

        // Shows the owner's value only: a press reports the wish and the owner's answer moves it.
        TavioSwitch {
            objectName: "switch"
            checkable: false
            checked: root.checked
            onClicked: root.toggled(!root.checked)
            Accessible.name: root.label
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Lumacast.Ui

// A label over a compact segmented control, one segment per option ({value, label}), the one
// equal to value selected; Tab reaches each segment and Space or Enter chooses it. Disabled (no
// choosing) when enabled is false.
Item {
    id: root

    property string label
    property var value
    property var options: []

    signal chosen(var value)

    readonly property int selectedIndex: TavioOptions.indexOf(options, value)

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: column.implicitHeight + 16
    opacity: enabled ? 1 : TavioTheme.disabledOpacity

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        y: 8
        spacing: 6

        Text {
            width: parent.width
            text: root.label
            font: TavioTheme.subhead
            color: TavioTheme.text
            elide: Text.ElideRight
        }

        Rectangle {
            objectName: "segments"
            width: parent.width
            height: 26
            radius: 7
            color: TavioTheme.textFieldFill

            Row {
                anchors.fill: parent
                anchors.margins: 2

                Repeater {
                    model: root.options

                    Item {
                        id: segment
                        required property var modelData
                        required property int index
                        readonly property bool selected: index === root.selectedIndex
                        objectName: selected ? "selectedSegment" : ""
                        width: parent.width / Math.max(1, root.options.length)
                        height: parent.height

                        Rectangle {
                            anchors.fill: parent
                            radius: 5
                            visible: segment.selected
                            color: TavioTheme.selectedSegment
                        }

                        Text {
                            anchors.fill: parent
                            anchors.leftMargin: 4
                            anchors.rightMargin: 4
                            text: segment.modelData.label
                            font: TavioTheme.footnote
                            color: TavioTheme.text
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }

                        activeFocusOnTab: true
                        Keys.onSpacePressed: root.chosen(segment.modelData.value)
                        Keys.onReturnPressed: root.chosen(segment.modelData.value)
                        Keys.onEnterPressed: root.chosen(segment.modelData.value)
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: segment.modelData.label
                        Accessible.checkable: true
                        Accessible.checked: segment.selected
                        Accessible.focusable: true
                        Accessible.onPressAction: root.chosen(segment.modelData.value)

                        TapHandler {
                            onTapped: root.chosen(segment.modelData.value)
                        }

                        // Inside the segment: the row's box holds the segments edge to edge.
                        TavioFocusRing {
                            anchors.margins: 1
                            radius: 5
                            shown: segment.activeFocus
                        }
                    }
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Lumacast.Ui

// A group of rows on a rounded card, under an optional header, with hairlines between the rows
// that start 16 from the card's left edge. Rows take the card's width.
Item {
    id: root

    property string header
    default property alias rows: stack.data

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 6

        Text {
            visible: root.header !== ""
            width: parent.width
            leftPadding: 16
            rightPadding: 16
            text: root.header
            font: TavioTheme.footnote
            color: TavioTheme.secondaryText
            elide: Text.ElideRight
        }

        Rectangle {
            width: parent.width
            height: stack.implicitHeight
            radius: TavioTheme.cardRadius
            color: TavioTheme.card

            Column {
                id: stack
                width: parent.width
            }

            Repeater {
                model: Math.max(0, stack.visibleChildren.length - 1)
                Rectangle {
                    required property int index
                    x: 16
                    y: stack.visibleChildren[index + 1].y
                    width: parent.width - 16
                    height: 0.5
                    color: TavioTheme.separator
                }
            }
        }
    }
}

import QtQuick
import Lumacast.Ui

// Controls in one row (or one column when vertical) on a pill-shaped glass panel. When the bar is
// given less room than its controls need, they scroll sideways (or up and down).
TavioGlassPanel {
    id: root

    default property alias controls: line.data
    property real spacing: 6
    property bool vertical: false

    padding: 5
    radius: Math.min(width, height) / 2

    Flickable {
        anchors.fill: parent
        implicitWidth: line.implicitWidth
        implicitHeight: line.implicitHeight
        contentWidth: line.implicitWidth
        contentHeight: line.implicitHeight
        flickableDirection: root.vertical ? Flickable.VerticalFlick : Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: contentWidth > width || contentHeight > height

        Grid {
            id: line
            rows: root.vertical ? -1 : 1
            columns: root.vertical ? 1 : -1
            spacing: root.spacing
            verticalItemAlignment: Grid.AlignVCenter
            horizontalItemAlignment: Grid.AlignHCenter
        }
    }
}

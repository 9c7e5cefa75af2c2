import QtQuick
import Lumacast.Ui

// Where the keyboard's focus is: an accent ring just outside its parent's edge, 2 pixels clear of
// it so that it stands apart from accent-coloured controls (a switch that is on, a chosen chip),
// shown while the owner says so (for a control its visualFocus, so that a click leaves no ring).
Rectangle {
    property bool shown: false
    // The parent's own corner radius: the ring keeps its distance all round.
    property real parentRadius: 0

    anchors.fill: parent
    anchors.margins: -4
    radius: parentRadius + 4
    color: "transparent"
    border.width: 2
    border.color: TavioTheme.accent
    visible: shown
}

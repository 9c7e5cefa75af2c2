import QtQuick
import Lumacast.Ui

// A round icon button on glass, or a pill when it has a label. Selected buttons show their
// icon in accent (danger red for destructive ones). Pressing fades and shrinks it a little.
// Tab reaches it (with a focus ring) and Space or Enter presses it.
Item {
    id: root

    property string icon
    property string label
    // A longer label is cut with an ellipsis; negative: never cut.
    property real labelMaximumWidth: -1
    property string tooltip
    property bool selected: false
    property bool danger: false
    property real size: 40
    property bool opaque: TavioGlass.opaque
    // What a screen reader calls it: its label, else its tooltip, unless the owner says better.
    property string accessibleName: label !== "" ? label : tooltip

    signal clicked()

    readonly property color foreground: TavioTheme.glassForeground(selected, danger)
    readonly property bool pressed: tap.pressed

    implicitHeight: size
    implicitWidth: label === "" ? size : Math.max(size, content.implicitWidth + size * 0.7)

    activeFocusOnTab: true
    Keys.onSpacePressed: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    // A button to assistive technology, pressed as a tap does.
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.checked: selected
    Accessible.onPressAction: root.clicked()

    opacity: enabled ? (pressed ? 0.8 : 1) : TavioTheme.disabledOpacity
    scale: pressed ? 0.96 : 1
    Behavior on opacity { NumberAnimation { duration: 200 } }
    Behavior on scale { NumberAnimation { duration: 200 } }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.opaque ? TavioTheme.card
                                 : hover.hovered || root.selected ? TavioTheme.glassButtonHighlight : TavioTheme.glassButtonFill
        border.width: 0.5
        border.color: TavioTheme.separator
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: root.size * 0.15

        TavioIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: root.size * 0.45
            height: width
            name: root.icon
            color: root.foreground
            visible: root.icon !== ""
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.label !== ""
            width: root.labelMaximumWidth >= 0 ? Math.min(implicitWidth, root.labelMaximumWidth) : implicitWidth
            elide: Text.ElideRight
            text: root.label
            font: TavioTheme.buttonLabel
            color: root.foreground
        }
    }

    // Only the keyboard focuses it (taps do not), so the ring shows for keyboard focus alone.
    TavioFocusRing {
        shown: root.activeFocus
        parentRadius: root.height / 2
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        id: tap
        onTapped: root.clicked()
    }

    TavioToolTip {
        objectName: "tooltip"
        visible: hover.hovered && root.tooltip !== ""
        text: root.tooltip
    }
}

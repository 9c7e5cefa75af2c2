import QtQuick
import Lumacast.Ui

// A round icon button on glass, or a pill when it has a label. Selected buttons show their
// icon in accent (danger red for destructive ones). Pressing fades and shrinks it a little.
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

    signal clicked()

    readonly property color foreground: TavioTheme.glassForeground(selected, danger)
    readonly property bool pressed: tap.pressed

    implicitHeight: size
    implicitWidth: label === "" ? size : Math.max(size, content.implicitWidth + size * 0.7)

    // A button to assistive technology, named by its label or else its tooltip, pressed as a tap does.
    Accessible.role: Accessible.Button
    Accessible.name: label !== "" ? label : tooltip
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

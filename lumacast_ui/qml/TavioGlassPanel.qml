import QtQuick
import Qt5Compat.GraphicalEffects
import Lumacast.Ui

// A frosted-glass surface: a blurred copy of what lies beneath (the backdrop item, which must not
// contain the panel) under a light tint; an opaque card with a hairline border when TavioGlass
// asks for opaque surfaces. The content fills the panel inside the padding.
Item {
    id: root

    default property alias content: slot.data
    property real padding: 12
    property real radius: 16
    property real fixedWidth: -1      // negative: as wide as the content
    property Item backdrop: null
    property real blurRadius: 48
    property bool opaque: TavioGlass.opaque

    readonly property bool frosted: !opaque && backdrop !== null
    readonly property Item contentItem: slot.children.length > 0 ? slot.children[0] : null

    implicitWidth: fixedWidth >= 0 ? fixedWidth : (contentItem ? contentItem.implicitWidth : 0) + 2 * padding
    implicitHeight: (contentItem ? contentItem.implicitHeight : 0) + 2 * padding

    ShaderEffectSource {
        id: beneath
        anchors.fill: parent
        visible: false
        live: true
        sourceItem: root.frosted ? root.backdrop : null
        // The part of the backdrop that lies under the panel.
        sourceRect: root.frosted ? root.backdrop.mapFromItem(root.parent, root.x, root.y, root.width, root.height)
                                 : Qt.rect(0, 0, 0, 0)
    }

    FastBlur {
        id: blurred
        anchors.fill: parent
        visible: false
        source: beneath
        radius: root.blurRadius
    }

    Rectangle {
        id: shape
        anchors.fill: parent
        radius: root.radius
        visible: false
    }

    OpacityMask {
        anchors.fill: parent
        visible: root.frosted
        source: blurred
        maskSource: shape
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.opaque ? TavioTheme.card : TavioTheme.glassTint
        border.width: 0.5
        border.color: TavioTheme.separator
    }

    Item {
        id: slot
        anchors.fill: parent
        anchors.margins: root.padding
    }
}

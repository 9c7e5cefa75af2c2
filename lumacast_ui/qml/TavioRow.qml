import QtQuick
import QtQuick.Layouts
import Lumacast.Ui

// One line of a section: optional accent icon, title with an optional subtitle below, and an
// optional trailing control. The texts wrap in the width the control leaves them. A tappable row
// without a trailing control shows a chevron; Tab reaches it and Space or Enter taps it. Disabled,
// the whole row is dimmed and takes no taps.
Item {
    id: root

    property string title
    property string subtitle
    property string icon
    property Item trailing: null
    property bool tappable: false

    signal tapped()

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: Math.max(36, Math.max(texts.implicitHeight, slot.height) + 14)
    opacity: enabled ? 1 : TavioTheme.disabledOpacity

    activeFocusOnTab: tappable
    Keys.onSpacePressed: root.tapped()
    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()
    Accessible.role: tappable ? Accessible.Button : Accessible.Grouping
    Accessible.name: title
    Accessible.focusable: tappable
    Accessible.onPressAction: if (tappable) root.tapped()

    // Inside the row's bounds: the panel clips at its sides.
    TavioFocusRing {
        anchors.margins: 1
        radius: 6
        shown: root.activeFocus
    }

    Rectangle {
        anchors.fill: parent
        visible: root.tappable
        color: TavioTheme.text
        opacity: tap.pressed ? 0.08 : hover.hovered ? 0.04 : 0
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        spacing: 10

        TavioIcon {
            visible: root.icon !== ""
            name: root.icon
            color: TavioTheme.accent
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
        }

        Column {
            id: texts
            Layout.fillWidth: true
            // Only what the trailing control leaves: a long wrapped subtitle must not push under it.
            Layout.preferredWidth: 0
            spacing: 2

            Text {
                objectName: "titleText"
                width: parent.width
                text: root.title
                font: TavioTheme.body
                color: TavioTheme.text
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "subtitleText"
                visible: root.subtitle !== ""
                width: parent.width
                text: root.subtitle
                font: TavioTheme.footnote
                color: TavioTheme.secondaryText
                wrapMode: Text.Wrap
            }
        }

        Item {
            id: slot
            visible: root.trailing !== null
            Layout.preferredWidth: root.trailing ? root.trailing.width : 0
            Layout.minimumWidth: Layout.preferredWidth
            Layout.preferredHeight: root.trailing ? root.trailing.height : 0
            children: root.trailing ? [root.trailing] : []
        }

        TavioIcon {
            visible: root.tappable && root.trailing === null
            name: "chevron-right"
            color: TavioTheme.secondaryText
            Layout.preferredWidth: 13
            Layout.preferredHeight: 13
        }
    }

    HoverHandler {
        id: hover
        enabled: root.tappable
    }

    TapHandler {
        id: tap
        enabled: root.tappable
        onTapped: root.tapped()
    }
}

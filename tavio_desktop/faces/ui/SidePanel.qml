import QtQuick
import QtQuick.Controls
import Lumacast.Ui
import Tavio.Desktop

// The open settings panel: 360 wide when open, sliding over 280 ms; its content keeps a width of
// 352 so nothing reflows while it slides.
Item {
    id: panel

    required property ShellModel shell
    required property UiStrings strings
    required property PanelModels panels
    property Item backdrop: null

    readonly property bool open: shell.openPanel !== ""

    width: open ? 360 : 0
    clip: true
    Behavior on width {
        NumberAnimation { duration: 280; easing.type: Easing.OutCubic }
    }

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: TavioTheme.panelBackdrop
    }

    // The control the keyboard focuses is scrolled into view, with room for its focus ring.
    Connections {
        target: panel.Window.window
        function onActiveFocusItemChanged() {
            const item = panel.Window.window.activeFocusItem
            let inside = item
            while (inside && inside !== content)
                inside = inside.parent
            if (!inside)
                return
            const flick = scroll.contentItem as Flickable
            const top = item.mapToItem(content, 0, 0).y - 8
            const bottom = top + item.height + 16
            if (top < flick.contentY)
                flick.contentY = Math.max(0, top)
            else if (bottom > flick.contentY + flick.height)
                flick.contentY = Math.min(content.height - flick.height, bottom - flick.height)
        }
    }

    ScrollView {
        id: scroll
        x: 4
        width: 352
        height: parent.height
        contentWidth: 352

        Column {
            id: content
            width: 352
            padding: 16
            spacing: 12

            PanelTitle {
                objectName: "panelTitle"
                text: panel.shell.panelTitle
            }

            PanelRows {
                objectName: "cameraPanel"
                width: 320
                visible: panel.shell.shownPanel === "camera"
                model: panel.panels.camera
            }

            ImagePanel {
                objectName: "imagePanel"
                width: 320
                visible: panel.shell.shownPanel === "image"
                model: panel.panels.image
                strings: panel.strings
            }

            PanelRows {
                objectName: "effectsPanel"
                width: 320
                visible: panel.shell.shownPanel === "effects"
                model: panel.panels.effects
            }

            PanelRows {
                objectName: "audioPanel"
                width: 320
                visible: panel.shell.shownPanel === "audio"
                model: panel.panels.audio
            }

            PanelRows {
                objectName: "generalPanel"
                width: 320
                visible: panel.shell.shownPanel === "general"
                model: panel.panels.general
            }

            ConnectionPanel {
                objectName: "connectionPanel"
                width: 320
                visible: panel.shell.shownPanel === "connection"
                model: panel.panels.connection
                strings: panel.strings
            }
        }
    }
}

import QtQuick
import QtQuick.Shapes
import Lumacast.Ui

// Stage, side panel and rail side by side on the diagonal gradient, with the notice bar on top.
Item {
    id: page

    required property QtObject shell
    required property QtObject strings
    required property QtObject phones

    Shape {
        id: background
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: page.width; y2: page.height
                GradientStop { position: 0; color: TavioTheme.gradient0 }
                GradientStop { position: 0.5; color: TavioTheme.gradient1 }
                GradientStop { position: 1; color: TavioTheme.gradient2 }
            }
            startX: 0; startY: 0
            PathLine { x: page.width; y: 0 }
            PathLine { x: page.width; y: page.height }
            PathLine { x: 0; y: page.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Row {
        id: columns
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Stage {
            objectName: "stage"
            width: columns.width - sidePanel.width - rail.width - columns.spacing * 2
            height: columns.height
            shell: page.shell
            phones: page.phones
        }

        SidePanel {
            id: sidePanel
            objectName: "sidePanel"
            height: columns.height
            shell: page.shell
        }

        Rail {
            id: rail
            objectName: "rail"
            shell: page.shell
            backdrop: background
        }
    }

    NoticeBar {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        shell: page.shell
    }
}

import QtQuick
import QtQuick.Shapes
import Lumacast.Ui
import Tavio.Desktop

// Stage, side panel and rail side by side on the diagonal gradient, with the notice bar on top
// (above the stage's control bar). Tab walks them rail first: the rail, the open panel's rows, the
// stage's phone buttons, the control bar.
Item {
    id: page

    required property ShellModel shell
    required property UiStrings strings
    required property PhoneListModel phones
    required property StageModel stage
    required property PanelModels panels

    // Where keys go before Tab reaches a control; an Escape that no control or popup took closes
    // the open panel.
    focus: true
    Keys.onEscapePressed: page.shell.closePanel()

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

    // Left to right: the stage takes what the side panel and the rail leave.
    Item {
        id: columns
        anchors.fill: parent
        anchors.margins: 16

        Rail {
            id: rail
            objectName: "rail"
            anchors.top: parent.top
            anchors.right: parent.right
            shell: page.shell
            backdrop: background
        }

        SidePanel {
            id: sidePanel
            objectName: "sidePanel"
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: rail.left
            anchors.rightMargin: 12
            shell: page.shell
            strings: page.strings
            panels: page.panels
            backdrop: background
        }

        Stage {
            id: stageView
            objectName: "stage"
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: sidePanel.left
            // The gap closes with the panel.
            anchors.rightMargin: Math.min(12, sidePanel.width)
            shell: page.shell
            phones: page.phones
            stage: page.stage
            strings: page.strings
            backdrop: background
        }
    }

    // Above the stage's control bar, never over it.
    NoticeBar {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: columns.anchors.margins + stageView.controlsBottom + 8
        shell: page.shell
    }
}

import QtQuick
import QtQuick.Controls
import Lumacast.Ui
import Tavio.Desktop

// The live picture's place: the waiting card while no phone is connected (centred, scrolling when
// the window is small), else the live picture between 56 from the top and 84 from the bottom.
Item {
    id: stageArea

    required property ShellModel shell
    required property PhoneListModel phones
    required property StageModel stage
    required property UiStrings strings
    property Item backdrop: null

    // What the stage's own controls take at its bottom edge: the notice bar floats above it.
    readonly property real controlsBottom: controlBar.visible ? controlBar.height + controlBar.anchors.bottomMargin : 0
    // The width the phone buttons keep beside a wide status pill: one button, its name cut short.
    readonly property real phoneRowMinimum: 160

    ScrollView {
        anchors.fill: parent
        visible: stageArea.stage.waiting
        contentWidth: Math.max(availableWidth, waitingCard.implicitWidth)
        contentHeight: Math.max(availableHeight, waitingCard.implicitHeight)

        Item {
            width: Math.max(stageArea.width, waitingCard.implicitWidth)
            height: Math.max(stageArea.height, waitingCard.implicitHeight)

            WaitingCard {
                id: waitingCard
                objectName: "waitingCard"
                anchors.centerIn: parent
                stage: stageArea.stage
                strings: stageArea.strings
                backdrop: stageArea.backdrop
            }
        }
    }

    LivePicture {
        anchors.fill: parent
        anchors.topMargin: 56
        anchors.bottomMargin: 84
        visible: !stageArea.stage.waiting
        stage: stageArea.stage
    }

    TavioGlassPanel {
        objectName: "frameTapWarning"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 64
        width: frameTapText.implicitWidth + 32
        height: frameTapText.implicitHeight + 20
        radius: 12
        visible: !stageArea.stage.waiting && stageArea.stage.frameTapWarning
        backdrop: stageArea.backdrop

        Label {
            id: frameTapText
            anchors.centerIn: parent
            text: stageArea.strings.texts.frameTapMissing
            font: TavioTheme.subhead
            color: TavioTheme.text
        }
    }

    // The top row: the phone buttons from the left, the status pill at the right end. The pill
    // keeps its place and gives up only its name's width; the buttons scroll in what is left.
    StatusPill {
        id: pill
        objectName: "statusPill"
        anchors.top: parent.top
        anchors.right: parent.right
        width: Math.min(implicitWidth,
                        Math.max(minimumWidth, stageArea.width - (phoneRow.count > 0 ? 8 + stageArea.phoneRowMinimum : 0)))
        visible: !stageArea.stage.waiting
        info: stageArea.stage.pill
        backdrop: stageArea.backdrop
    }

    // With several phones: one button each, the shown one selected; long names are cut short.
    // The clipped area reaches 3 beyond the buttons, so that their focus rings are whole. Before
    // the control bar: Tab comes to these buttons first.
    Flickable {
        objectName: "phoneButtons"
        anchors.top: parent.top
        anchors.topMargin: -3
        anchors.left: parent.left
        anchors.leftMargin: -3
        width: Math.max(0, pill.x - 5)
        height: phoneButtons.implicitHeight + 6
        contentWidth: phoneButtons.implicitWidth + 6
        contentHeight: phoneButtons.implicitHeight + 6
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        visible: !stageArea.stage.waiting

        Row {
            id: phoneButtons
            x: 3
            y: 3
            spacing: 8

            Repeater {
                id: phoneRow
                model: stageArea.stage.phoneButtons

                TavioGlassButton {
                    required property var modelData
                    required property int index

                    objectName: "phone-" + index
                    icon: modelData.icon
                    label: modelData.name
                    labelMaximumWidth: 96
                    // The whole name, where the label is cut short.
                    tooltip: modelData.name
                    selected: modelData.selected
                    size: 38
                    onClicked: stageArea.stage.choosePhone(index)
                }
            }
        }
    }

    ControlBar {
        id: controlBar
        objectName: "controlBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        // Never wider than the stage: the buttons scroll sideways instead.
        width: Math.min(implicitWidth, stageArea.width)
        visible: !stageArea.stage.waiting
        stage: stageArea.stage
        backdrop: stageArea.backdrop
    }
}

import QtQuick
import QtQuick.Controls
import Lumacast.Ui

// The live picture's place: the waiting card while no phone is connected (centred, scrolling when
// the window is small), else the live picture between 56 from the top and 84 from the bottom.
Item {
    id: stageArea

    required property QtObject shell
    required property QtObject phones
    required property QtObject stage
    required property QtObject strings
    property Item backdrop: null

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

    StatusPill {
        objectName: "statusPill"
        anchors.top: parent.top
        anchors.right: parent.right
        visible: !stageArea.stage.waiting
        info: stageArea.stage.pill
        backdrop: stageArea.backdrop
    }

    ControlBar {
        objectName: "controlBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        visible: !stageArea.stage.waiting
        stage: stageArea.stage
        backdrop: stageArea.backdrop
    }

    // With several phones: one button each, the shown one selected.
    Row {
        anchors.top: parent.top
        anchors.left: parent.left
        spacing: 8
        visible: !stageArea.stage.waiting

        Repeater {
            model: stageArea.stage.phoneButtons

            TavioGlassButton {
                required property var modelData
                required property int index

                objectName: "phone-" + index
                icon: modelData.icon
                label: modelData.name
                selected: modelData.selected
                size: 38
                onClicked: stageArea.stage.choosePhone(index)
            }
        }
    }
}

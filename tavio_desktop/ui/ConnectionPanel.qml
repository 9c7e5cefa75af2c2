import QtQuick
import QtQuick.Controls
import Lumacast.Ui

// Pairing and the link: the QR code and PIN, then the panel's rows (name, addresses, PIN
// switches, USB, saved phones, statistics), and the dialog that renames the receiver.
Column {
    id: root

    required property QtObject model
    required property QtObject strings

    spacing: 14

    Rectangle {
        objectName: "connectionQrCard"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 150 + 2 * 8
        height: width
        radius: 12
        color: "white"

        Image {
            objectName: "connectionQrCode"
            anchors.centerIn: parent
            width: 150
            height: 150
            sourceSize: Qt.size(150, 150)
            smooth: false
            cache: false
            source: "image://qr/" + encodeURIComponent(root.model.pairingUri)
        }
    }

    TextEdit {
        objectName: "connectionPinLine"
        anchors.horizontalCenter: parent.horizontalCenter
        readOnly: true
        selectByMouse: true
        text: root.model.pinLine
        font: TavioTheme.headline
        color: root.model.pinRequired ? TavioTheme.text : TavioTheme.secondaryText
        selectionColor: TavioTheme.accent
    }

    PanelRows {
        width: root.width
        model: root.model
    }

    Connections {
        target: root.model
        function onRenameRequested() {
            nameField.text = root.model.receiverName
            renameDialog.open()
            nameField.forceActiveFocus()
        }
    }

    Dialog {
        id: renameDialog
        objectName: "renameDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        standardButtons: Dialog.NoButton

        background: Rectangle {
            radius: 14
            color: TavioTheme.card
            border.width: 0.5
            border.color: TavioTheme.separator
        }

        header: Label {
            padding: 16
            bottomPadding: 0
            text: root.strings.texts.computerName
            font: TavioTheme.headline
            color: TavioTheme.text
        }

        contentItem: Column {
            spacing: 14
            TavioTextField {
                id: nameField
                objectName: "renameField"
                width: 280
                onAccepted: renameDialog.accept()
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    text: root.strings.texts.cancel
                    onClicked: renameDialog.reject()
                }
                Button {
                    objectName: "renameSave"
                    text: root.strings.texts.save
                    highlighted: true
                    onClicked: renameDialog.accept()
                }
            }
        }

        onAccepted: root.model.rename(nameField.text)
    }
}

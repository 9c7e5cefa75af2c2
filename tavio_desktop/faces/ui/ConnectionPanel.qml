import QtQuick
import QtQuick.Controls
import Lumacast.Ui
import Tavio.Desktop

// Pairing and the link: the choice between the phone app and a browser, the QR code with a copy
// button and the PIN (in browser mode also the certificate's fingerprint), then the panel's rows
// (name, addresses, PIN switches, USB, saved phones, statistics), and the rename dialog.
Column {
    id: root

    required property ConnectionPanelModel model
    required property UiStrings strings

    spacing: 14

    ChoiceRow {
        objectName: "pairingModeChoice"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 260
        value: root.model.pairingMode
        options: [{value: "app", label: root.strings.texts.pairPhoneApp},
                  {value: "browser", label: root.strings.texts.pairBrowser}]
        onChosen: value => root.model.setPairingMode(value)
    }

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
            sourceSize.width: 150
            sourceSize.height: 150
            smooth: false
            cache: false
            source: "image://qr/" + encodeURIComponent(root.model.pairingUri)
        }
    }

    Button {
        id: copyLink
        objectName: "copyLinkButton"
        anchors.horizontalCenter: parent.horizontalCenter
        flat: true
        text: root.strings.texts.copyLink
        contentItem: Text {
            text: copyLink.text
            font: TavioTheme.footnote
            color: TavioTheme.accent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        onClicked: root.model.copyLink()

        TavioFocusRing {
            shown: copyLink.visualFocus
            parentRadius: 4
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

    // Shortened; the whole fingerprint on hover, and on the clipboard when clicked or, with the
    // focus on it, on Space or Enter.
    Text {
        id: certificateLine
        objectName: "certificateLine"
        activeFocusOnTab: visible
        Accessible.role: Accessible.Button
        Accessible.name: root.model.certificateLineFull
        Accessible.onPressAction: root.model.copyFingerprint()
        Keys.onSpacePressed: root.model.copyFingerprint()
        Keys.onReturnPressed: root.model.copyFingerprint()
        Keys.onEnterPressed: root.model.copyFingerprint()
        visible: root.model.pairingMode === "browser"
        width: root.width - 32
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.model.certificateLine
        font: TavioTheme.footnote
        color: TavioTheme.secondaryText

        MouseArea {
            id: certificateArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: root.model.copyFingerprint()
        }
        TavioToolTip {
            visible: certificateArea.containsMouse
            text: root.model.certificateLineFull
        }
        TavioFocusRing {
            shown: certificateLine.activeFocus
            parentRadius: 4
        }
    }

    PanelRows {
        width: root.width
        model: root.model
    }

    Connections {
        target: root.model
        function onRenameRequested() {
            renameDialog.ask(root.model.receiverName)
        }
    }

    TavioPromptDialog {
        id: renameDialog
        key: "rename"
        strings: root.strings
        title: root.strings.texts.computerName
        onAccepted: root.model.rename(renameDialog.text)
    }
}

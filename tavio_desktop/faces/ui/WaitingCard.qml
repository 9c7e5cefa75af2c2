import QtQuick
import QtQuick.Controls
import Lumacast.Ui
import Tavio.Desktop

// How to connect a phone: the pairing code, the PIN and the addresses.
TavioGlassPanel {
    id: card

    required property StageModel stage
    required property UiStrings strings

    fixedWidth: 560
    padding: 28
    radius: 24

    Column {
        width: card.fixedWidth - 2 * card.padding
        spacing: 18

        Column {
            spacing: 4
            Label {
                text: "Tavio"
                font: TavioTheme.largeTitle
                color: TavioTheme.text
            }
            Label {
                text: card.strings.texts.appTagline
                font: TavioTheme.body
                color: TavioTheme.secondaryText
            }
        }

        Row {
            spacing: 24

            Rectangle {
                objectName: "qrCard"
                width: 188 + 2 * 10
                height: width
                radius: 14
                color: "white"

                Image {
                    objectName: "qrCode"
                    anchors.centerIn: parent
                    width: 188
                    height: 188
                    sourceSize.width: 188
                    sourceSize.height: 188
                    smooth: false
                    cache: false
                    source: "image://qr/" + encodeURIComponent(card.stage.pairingUri)
                }
            }

            Column {
                width: card.fixedWidth - 2 * card.padding - 208 - 24
                spacing: 6

                Label {
                    width: parent.width
                    text: card.strings.texts.waitingTitle
                    font: TavioTheme.title2
                    color: TavioTheme.text
                    wrapMode: Text.Wrap
                }
                Label {
                    width: parent.width
                    text: card.strings.texts.waitingBody
                    font: TavioTheme.subhead
                    color: TavioTheme.secondaryText
                    wrapMode: Text.Wrap
                }
                Label {
                    topPadding: 8
                    text: card.strings.texts.pin
                    font: TavioTheme.footnote
                    color: TavioTheme.secondaryText
                }
                TextEdit {
                    objectName: "pinLine"
                    readOnly: true
                    selectByMouse: true
                    text: card.stage.pinLine
                    font.family: TavioTheme.largeTitle.family
                    font.pixelSize: card.stage.pinRequired ? TavioTheme.largeTitle.pixelSize : TavioTheme.body.pixelSize
                    font.weight: card.stage.pinRequired ? TavioTheme.largeTitle.weight : TavioTheme.body.weight
                    font.letterSpacing: card.stage.pinRequired ? 4 : 0
                    color: TavioTheme.text
                    selectionColor: TavioTheme.accent
                }
                Label {
                    topPadding: 8
                    text: card.strings.texts.address
                    font: TavioTheme.footnote
                    color: TavioTheme.secondaryText
                }
                TextEdit {
                    readOnly: true
                    selectByMouse: true
                    text: card.stage.addressText
                    font: TavioTheme.subhead
                    color: TavioTheme.text
                    selectionColor: TavioTheme.accent
                }
            }
        }

        Column {
            width: parent.width
            spacing: 2
            Repeater {
                model: [card.strings.texts.usbHint, card.strings.texts.iosUsbHint]
                Label {
                    required property string modelData
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: modelData
                    font: TavioTheme.footnote
                    color: TavioTheme.secondaryText
                }
            }
        }
    }
}

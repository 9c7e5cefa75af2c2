import QtQuick
import QtQuick.Controls
import Lumacast.Ui

// A modal card that asks for one line of text: the title, the field, Cancel and Save (Enter in the
// field saves too). ask(text) opens it with that text in the field, focused; accepted() then reads
// `text`. Its parts are named after `key`: "<key>Dialog", "<key>Field", "<key>Save".
Dialog {
    id: dialog

    required property string key
    required property UiStrings strings
    property alias text: field.text
    property alias placeholderText: field.placeholderText

    function ask(initial: string) {
        field.text = initial
        open()
        field.forceActiveFocus()
    }

    objectName: key + "Dialog"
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
        text: dialog.title
        font: TavioTheme.headline
        color: TavioTheme.text
    }

    // The popup's own content item holds it (and takes its size): the field keeps an id without
    // making the deferred contentItem immediate.
    Column {
        spacing: 14
        TavioTextField {
            id: field
            objectName: dialog.key + "Field"
            width: 280
            onAccepted: dialog.accept()
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button {
                text: dialog.strings.texts.cancel
                onClicked: dialog.reject()
            }
            Button {
                objectName: dialog.key + "Save"
                text: dialog.strings.texts.save
                highlighted: true
                onClicked: dialog.accept()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Lumacast.Ui
import Tavio.Desktop

// The floating message bar of the latest notice; red for errors.
Rectangle {
    id: bar

    required property ShellModel shell

    width: 420
    height: text.implicitHeight + 24
    radius: 14
    color: shell.noticeError ? TavioTheme.danger : TavioTheme.messageBarBackground
    visible: opacity > 0
    // An alert: screen readers say it as it appears.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: shell.noticeText
    opacity: shell.noticeShown ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: 150 }
    }

    Label {
        id: text
        objectName: "noticeText"
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "white"
        font: TavioTheme.subhead
        text: bar.shell.noticeText
    }
}

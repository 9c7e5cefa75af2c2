import QtQuick
import QtQuick.Window

// The main window; the C++ side places it, titles it and handles its close button.
Window {
    id: window

    required property QtObject shell
    required property QtObject strings
    required property QtObject phones
    required property QtObject stage
    required property var panels

    width: 1240
    height: 780
    color: "transparent"

    HomePage {
        anchors.fill: parent
        shell: window.shell
        strings: window.strings
        phones: window.phones
        stage: window.stage
        panels: window.panels
    }
}

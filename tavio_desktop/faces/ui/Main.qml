import QtQuick
import QtQuick.Window
import Lumacast.Ui
import Tavio.Desktop

// The main window; the C++ side places it, titles it and handles its close button.
Window {
    id: window

    required property ShellModel shell
    required property UiStrings strings
    required property PhoneListModel phones
    required property StageModel stage
    required property PanelModels panels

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

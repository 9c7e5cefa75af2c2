import QtQuick
import QtQuick.Controls
import Lumacast.Ui

// The app's text field: filled, rounded, without a border line.
TextField {
    font: TavioTheme.body
    color: TavioTheme.text
    placeholderTextColor: TavioTheme.secondaryText
    selectionColor: TavioTheme.accent
    selectedTextColor: "white"
    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8

    background: Rectangle {
        implicitWidth: 200
        radius: TavioTheme.textFieldRadius
        color: TavioTheme.textFieldFill
    }
}

import QtQuick
import QtQuick.Controls
import Lumacast.Ui

// The app's tooltip: a rounded dark box with white footnote text, shown after the pointer rests.
ToolTip {
    id: tip
    delay: TavioTheme.tooltipDelay
    padding: 6
    leftPadding: 9
    rightPadding: 9
    contentItem: Text {
        text: tip.text
        font: TavioTheme.footnote
        color: "white"
    }
    background: Rectangle {
        radius: TavioTheme.tooltipRadius
        color: TavioTheme.tooltipBackground
        border.width: 0.5
        border.color: TavioTheme.separator
    }
}

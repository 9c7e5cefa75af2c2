import QtQuick
import Lumacast.Ui

// A side panel's title.
Text {
    font: TavioTheme.title2
    color: TavioTheme.text
    elide: Text.ElideRight
}

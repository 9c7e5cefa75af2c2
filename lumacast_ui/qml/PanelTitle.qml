import QtQuick
import QtQuick.Controls

// A side panel's title.
Label {
    font.pixelSize: 17
    font.weight: Font.DemiBold
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumacast.Ui

// The shown phone's link at a glance: the model's items (REC while recording, transport and name,
// latency, bit rate, size and frame rate, battery) with a thin divider between neighbours. Given
// less width than it asks for, the name gives way.
TavioGlassPanel {
    id: pill

    required property var info

    readonly property var tones: ({
        "normal": TavioTheme.text,
        "secondary": TavioTheme.secondaryText,
        "good": TavioTheme.good,
        "warning": TavioTheme.warning,
        "danger": TavioTheme.danger
    })

    // The narrowest the pill can be: every item but the name at full length.
    readonly property real minimumWidth: row.Layout.minimumWidth + 2 * padding

    padding: 10
    radius: height / 2
    clip: true

    // One text to a screen reader, not its pieces.
    Accessible.role: Accessible.StaticText
    Accessible.name: pill.info.text || ""

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 8

        Repeater {
            model: pill.info.items || []

            RowLayout {
                id: item

                required property var modelData
                required property int index

                readonly property color tone: pill.tones[modelData.tone] || TavioTheme.text

                spacing: 8
                Layout.fillWidth: modelData.elides

                Rectangle {
                    visible: item.index > 0
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 14
                    color: TavioTheme.separator
                }
                RowLayout {
                    spacing: 4
                    Layout.fillWidth: item.modelData.elides

                    TavioIcon {
                        visible: item.modelData.icon !== ""
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        name: item.modelData.icon
                        color: item.tone
                    }
                    Label {
                        Layout.fillWidth: item.modelData.elides
                        // Whole pixels: the layout rounds, and a text a fraction short of its
                        // width would be cut.
                        Layout.preferredWidth: Math.ceil(implicitWidth)
                        Layout.maximumWidth: Layout.preferredWidth
                        // A name keeps a few letters before its ellipsis.
                        Layout.minimumWidth: item.modelData.elides ? Math.min(Layout.preferredWidth, 40) : Layout.preferredWidth
                        text: item.modelData.text
                        elide: Text.ElideRight
                        font: item.modelData.strong ? TavioTheme.headline : TavioTheme.subhead
                        color: item.tone

                        HoverHandler {
                            id: hover
                        }
                        TavioToolTip {
                            visible: hover.hovered && item.modelData.tooltip !== ""
                            text: item.modelData.tooltip
                        }
                    }
                }
            }
        }
    }
}

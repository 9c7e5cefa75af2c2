import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumacast.Ui
import Tavio.Desktop

// The shown phone's link at a glance: the model's items (REC while recording, transport and name,
// latency, bit rate, size and frame rate, battery) with a thin divider between neighbours. Given
// less width than it asks for, the name gives way.
TavioGlassPanel {
    id: pill

    required property StatusPillModel info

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
    Accessible.name: pill.info.text

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 8

        Repeater {
            model: pill.info

            RowLayout {
                id: item

                required property string icon
                required property string text
                required property string tone
                required property string tooltip
                required property bool strong
                required property bool elides
                required property int index

                readonly property color toneColor: pill.tones[tone] || TavioTheme.text

                spacing: 8
                Layout.fillWidth: elides

                Rectangle {
                    visible: item.index > 0
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 14
                    color: TavioTheme.separator
                }
                RowLayout {
                    spacing: 4
                    Layout.fillWidth: item.elides

                    TavioIcon {
                        visible: item.icon !== ""
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        name: item.icon
                        color: item.toneColor
                    }
                    Label {
                        Layout.fillWidth: item.elides
                        // Whole pixels: the layout rounds, and a text a fraction short of its
                        // width would be cut.
                        Layout.preferredWidth: Math.ceil(implicitWidth)
                        Layout.maximumWidth: Layout.preferredWidth
                        // A name keeps a few letters before its ellipsis.
                        Layout.minimumWidth: item.elides ? Math.min(Layout.preferredWidth, 40) : Layout.preferredWidth
                        text: item.text
                        elide: Text.ElideRight
                        font: item.strong ? TavioTheme.headline : TavioTheme.subhead
                        color: item.toneColor

                        HoverHandler {
                            id: hover
                        }
                        TavioToolTip {
                            visible: hover.hovered && item.tooltip !== ""
                            text: item.tooltip
                        }
                    }
                }
            }
        }
    }
}

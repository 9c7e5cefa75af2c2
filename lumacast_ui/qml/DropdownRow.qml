pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Lumacast.Ui

// A row whose trailing control is a drop-down list of option labels, the chosen one shown
// right-aligned. options: [{value, label}]. A value that is none of the options shows nothing.
TavioRow {
    id: root

    property string label
    property string hint
    property var value
    property var options: []
    property string accessibleName: label

    signal activated(var value)

    title: label
    subtitle: hint

    // The box is as wide as its widest label (the combo box's own WidestText policy measures
    // nothing for a Text content item), so the shown label never runs left over the title or hint.
    FontMetrics {
        id: metrics
        font: TavioTheme.body
    }
    readonly property real widestLabel: root.options.reduce((widest, option) => Math.max(widest,
                                                              metrics.advanceWidth(option.label)), 0)

    trailing: ComboBox {
        id: box
        objectName: "dropdown"
        width: Math.min(Math.ceil(root.widestLabel) + leftPadding + rightPadding, root.width * 0.55)
        height: 26
        model: root.options
        textRole: "label"
        valueRole: "value"
        currentIndex: TavioOptions.indexOf(root.options, root.value)
        leftPadding: 8
        rightPadding: 26
        font: TavioTheme.body
        onActivated: root.activated(currentValue)
        Accessible.name: root.accessibleName

        TavioFocusRing {
            shown: box.visualFocus
            parentRadius: 6
        }

        background: Rectangle {
            radius: 6
            color: box.hovered || box.pressed ? TavioTheme.glassButtonHighlight : "transparent"
        }

        contentItem: Text {
            text: box.displayText
            font: TavioTheme.body
            color: TavioTheme.secondaryText
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        indicator: Column {
            x: box.width - width - 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: -3
            TavioIcon { width: 10; height: 10; name: "chevron-right"; color: TavioTheme.secondaryText; rotation: -90 }
            TavioIcon { width: 10; height: 10; name: "chevron-right"; color: TavioTheme.secondaryText; rotation: 90 }
        }

        delegate: ItemDelegate {
            id: choice
            required property var modelData
            required property int index
            width: ListView.view ? ListView.view.width : implicitWidth
            height: 28
            highlighted: box.highlightedIndex === choice.index
            contentItem: Text {
                text: choice.modelData.label
                font: TavioTheme.body
                color: "white"
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 5
                color: choice.highlighted ? TavioTheme.accent : "transparent"
            }
        }

        // Right-aligned under the box, which ends at the row's right edge: a list wider than the
        // box stays over the row instead of running off the window's side.
        popup: Popup {
            x: box.width - width
            y: box.height + 4
            width: Math.max(box.width, 180)
            padding: 4
            implicitHeight: contentItem.implicitHeight + 8
            contentItem: ListView {
                clip: true
                implicitHeight: contentHeight
                model: box.popup.visible ? box.delegateModel : null
                currentIndex: box.highlightedIndex
            }
            background: Rectangle {
                radius: 8
                color: TavioTheme.tooltipBackground
                border.width: 0.5
                border.color: TavioTheme.separator
            }
        }
    }
}

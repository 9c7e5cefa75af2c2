import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumacast.Ui

// A label and its value text over a slider. What the slider shows while the user drags or presses
// keys (arrows, Page Up/Down, Home, End), and the clamping into [from, to], are SliderState's rules.
Item {
    id: root

    property string label
    property real value
    property real from: 0
    property real to: 1
    property int divisions: 0        // 0: continuous
    property string valueText         // empty: the value with two decimals
    property string accessibleName: label

    signal moved(real value)

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: column.implicitHeight + 12
    opacity: enabled ? 1 : TavioTheme.disabledOpacity

    SliderState {
        id: sliderState
        value: root.value
        from: root.from
        to: root.to
        divisions: root.divisions
        valueText: root.valueText
        enabled: root.enabled
        onMoved: value => root.moved(value)
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        y: 8
        spacing: 0

        RowLayout {
            width: parent.width
            spacing: 12

            Text {
                text: root.label
                font: TavioTheme.subhead
                color: TavioTheme.text
                Layout.minimumWidth: implicitWidth
            }

            Text {
                objectName: "valueText"
                text: sliderState.shownText
                font: TavioTheme.footnote
                color: TavioTheme.secondaryText
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        Slider {
            id: slider
            objectName: "slider"
            width: parent.width
            height: 24
            padding: 0
            from: Math.min(root.from, root.to)
            to: Math.max(root.from, root.to)
            stepSize: sliderState.stepSize
            snapMode: sliderState.stepSize > 0 ? Slider.SnapAlways : Slider.NoSnap
            value: sliderState.shown
            onMoved: sliderState.dragTo(value)
            onPressedChanged: pressed ? sliderState.beginDrag() : sliderState.endDrag()
            Keys.onPressed: event => event.accepted = sliderState.pressKey(event.key)
            Accessible.name: root.accessibleName
            // Qt's accessibility reads a value's range from these names, not from and to.
            readonly property real minimumValue: from
            readonly property real maximumValue: to

            background: Item {
                x: slider.leftPadding
                width: slider.availableWidth
                height: slider.height

                Rectangle {
                    width: parent.width
                    height: 3
                    radius: 1.5
                    anchors.verticalCenter: parent.verticalCenter
                    color: TavioTheme.controlFill
                }

                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: 3
                    radius: 1.5
                    anchors.verticalCenter: parent.verticalCenter
                    color: TavioTheme.accent
                }
            }

            handle: Rectangle {
                objectName: "thumb"
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + (slider.availableHeight - height) / 2
                width: 16
                height: 16
                radius: 8
                color: slider.pressed ? "#E5E5EA" : "white"
                border.width: 0.5
                border.color: Qt.rgba(0, 0, 0, 0.25)

                // Round the thumb: clear of the label above the track.
                TavioFocusRing {
                    shown: slider.visualFocus
                    parentRadius: 8
                }
            }
        }
    }
}

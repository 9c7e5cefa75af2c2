import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Lumacast.Ui
import Tavio.Desktop

// Draws a settings panel's sections as its model lists them (title and rows, see
// panel_list_model.h) and hands what the user does back to the model: set(id, value) for a
// control, activate(id) for a row or its button.
Column {
    id: root

    required property PanelModel model

    spacing: 14

    Repeater {
        model: root.model.sections

        TavioSection {
            id: section
            required property string title
            // Not "rows": that is the section's own list of row items.
            required property PanelRowListModel rowList

            width: root.width
            header: title

            Repeater {
                model: section.rowList

                Loader {
                    id: slot
                    // The row's fields (kRowFields), updated in place when its values change (see
                    // panel_list_model.h).
                    required property string kind
                    required property string rowId
                    required property string title
                    required property string subtitle
                    required property string icon
                    required property var value
                    required property string valueText
                    required property var options
                    required property real from
                    required property real to
                    required property int divisions
                    // Every kind of row dims itself when disabled (the theme's disabledOpacity).
                    required enabled
                    required property string buttonText
                    required property string buttonIcon
                    required property string buttonId
                    required property string accessibleName

                    width: section.width
                    objectName: "row-" + rowId
                    // A text row with a subtitle or an icon reads as a plain row without an action.
                    sourceComponent: ({
                        text: slot.subtitle === "" && slot.icon === "" ? textRow : actionRow, action: actionRow, "switch": switchRow, slider: sliderRow,
                        dropdown: dropdownRow, choice: choiceRow, value: valueRow, swatches: swatchesRow,
                        chips: chipsRow, removable: removableRow, filePicker: filePickerRow,
                        actionButton: actionButtonRow
                    })[slot.kind]

                    Component {
                        id: textRow
                        Text {
                            leftPadding: 16
                            rightPadding: 16
                            topPadding: 8
                            bottomPadding: 8
                            text: slot.title
                            font: TavioTheme.footnote
                            color: TavioTheme.secondaryText
                            wrapMode: Text.Wrap
                            opacity: enabled ? 1 : TavioTheme.disabledOpacity
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }

                    Component {
                        id: actionRow
                        TavioRow {
                            title: slot.title
                            subtitle: slot.subtitle
                            icon: slot.icon
                            tappable: slot.kind === "action" && slot.rowId !== ""
                                      && slot.buttonText === ""
                            onTapped: root.model.activate(slot.rowId)
                            trailing: slot.buttonText === "" ? null : rowButton

                            Button {
                                id: rowButton
                                objectName: "rowButton"
                                visible: slot.buttonText !== ""
                                flat: true
                                // Only the text: the row's line and its right edge are the button's.
                                padding: 0
                                background: null
                                text: slot.buttonText
                                onClicked: root.model.activate(slot.rowId)
                                contentItem: Text {
                                    text: rowButton.text
                                    font: TavioTheme.body
                                    color: TavioTheme.accent
                                    verticalAlignment: Text.AlignVCenter
                                }

                                TavioFocusRing {
                                    shown: rowButton.visualFocus
                                    parentRadius: 4
                                }
                            }
                        }
                    }

                    Component {
                        id: switchRow
                        SwitchRow {
                            label: slot.title
                            hint: slot.subtitle
                            checked: slot.value
                            onToggled: checked => root.model.set(slot.rowId, checked)
                        }
                    }

                    Component {
                        id: sliderRow
                        SliderRow {
                            label: slot.title
                            value: slot.value
                            from: slot.from
                            to: slot.to
                            divisions: slot.divisions
                            valueText: slot.valueText
                            accessibleName: slot.accessibleName
                            onMoved: value => root.model.set(slot.rowId, value)
                        }
                    }

                    Component {
                        id: dropdownRow
                        DropdownRow {
                            label: slot.title
                            hint: slot.subtitle
                            value: slot.value
                            options: slot.options
                            accessibleName: slot.accessibleName
                            onActivated: value => root.model.set(slot.rowId, value)
                        }
                    }

                    Component {
                        id: choiceRow
                        ChoiceRow {
                            label: slot.title
                            value: slot.value
                            options: slot.options
                            onChosen: value => root.model.set(slot.rowId, value)
                        }
                    }

                    Component {
                        id: valueRow
                        TavioRow {
                            title: slot.title
                            trailing: Text {
                                text: slot.valueText
                                font: TavioTheme.body
                                color: TavioTheme.secondaryText
                            }
                        }
                    }

                    Component {
                        id: chipsRow
                        Column {
                            topPadding: 8
                            bottomPadding: 10
                            spacing: 6
                            opacity: enabled ? 1 : TavioTheme.disabledOpacity
                            Text {
                                leftPadding: 16
                                text: slot.title
                                font: TavioTheme.subhead
                                color: TavioTheme.text
                                visible: text !== ""
                            }
                            Flow {
                                x: 16
                                width: slot.width - 32
                                spacing: 6
                                Repeater {
                                    model: slot.options
                                    Rectangle {
                                        id: chip
                                        required property var modelData
                                        readonly property bool chosen: modelData.value === slot.value
                                        activeFocusOnTab: true
                                        Keys.onSpacePressed: root.model.set(slot.rowId, modelData.value)
                                        Keys.onReturnPressed: root.model.set(slot.rowId, modelData.value)
                                        Keys.onEnterPressed: root.model.set(slot.rowId, modelData.value)
                                        Accessible.role: Accessible.RadioButton
                                        Accessible.name: modelData.label
                                        Accessible.checkable: true
                                        Accessible.checked: chosen
                                        Accessible.focusable: true
                                        Accessible.onPressAction: root.model.set(slot.rowId, modelData.value)
                                        width: chipText.implicitWidth + 20
                                        height: 26
                                        radius: 13
                                        color: chosen ? TavioTheme.accent : TavioTheme.controlFill
                                        Text {
                                            id: chipText
                                            anchors.centerIn: parent
                                            text: parent.modelData.label
                                            font: TavioTheme.footnote
                                            color: parent.chosen ? "white" : TavioTheme.text
                                        }
                                        TapHandler {
                                            onTapped: root.model.set(slot.rowId, parent.modelData.value)
                                        }
                                        TavioFocusRing {
                                            shown: chip.activeFocus
                                            parentRadius: chip.radius
                                        }
                                    }
                                }
                            }
                        }
                    }

                    Component {
                        id: removableRow
                        TavioRow {
                            title: slot.title
                            subtitle: slot.subtitle
                            icon: slot.icon
                            tappable: true
                            onTapped: root.model.activate(slot.rowId)
                            trailing: TavioGlassButton {
                                icon: "trash"
                                size: 28
                                tooltip: slot.buttonText
                                onClicked: root.model.set(slot.rowId, false)
                            }
                        }
                    }

                    Component {
                        id: actionButtonRow
                        TavioRow {
                            title: slot.title
                            subtitle: slot.subtitle
                            icon: slot.icon
                            tappable: slot.rowId !== ""
                            onTapped: root.model.activate(slot.rowId)
                            trailing: TavioGlassButton {
                                icon: slot.buttonIcon
                                size: 28
                                tooltip: slot.buttonText
                                onClicked: root.model.activate(slot.buttonId)
                            }
                        }
                    }

                    Component {
                        id: filePickerRow
                        TavioRow {
                            title: slot.title
                            subtitle: slot.subtitle
                            icon: slot.icon
                            tappable: true
                            onTapped: {
                                fileDialog.rowId = slot.rowId
                                fileDialog.open()
                            }
                        }
                    }

                    Component {
                        id: swatchesRow
                        TavioRow {
                            title: slot.title
                            trailing: Row {
                                spacing: 6
                                Repeater {
                                    model: slot.options
                                    Rectangle {
                                        id: swatch
                                        required property var modelData
                                        activeFocusOnTab: true
                                        Keys.onSpacePressed: root.model.set(slot.rowId, modelData.value)
                                        Keys.onReturnPressed: root.model.set(slot.rowId, modelData.value)
                                        Keys.onEnterPressed: root.model.set(slot.rowId, modelData.value)
                                        Accessible.role: Accessible.RadioButton
                                        Accessible.name: modelData.label
                                        Accessible.checkable: true
                                        Accessible.checked: modelData.value === slot.value
                                        Accessible.focusable: true
                                        Accessible.onPressAction: root.model.set(slot.rowId, modelData.value)
                                        width: 22
                                        height: 22
                                        radius: 11
                                        color: modelData.value
                                        border.width: modelData.value === slot.value ? 2 : 0.5
                                        border.color: modelData.value === slot.value ? TavioTheme.accent
                                                                                             : TavioTheme.separator
                                        TapHandler {
                                            onTapped: root.model.set(slot.rowId, parent.modelData.value)
                                        }
                                        TavioFocusRing {
                                            shown: swatch.activeFocus
                                            parentRadius: swatch.radius
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // Shared by the panel's file rows: the one that opened it gets the chosen file.
    FileDialog {
        id: fileDialog
        property string rowId
        nameFilters: root.model.imageNameFilters()
        onAccepted: root.model.set(rowId, selectedFile)
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Lumacast.Ui

// Draws a settings panel's sections as its model lists them (title and rows, see
// panel_list_model.h) and hands what the user does back to the model: set(id, value) for a
// control, activate(id) for a row or its button.
Column {
    id: root

    required property QtObject model

    spacing: 14

    Repeater {
        model: root.model.sections

        TavioSection {
            id: section
            required property string title
            // Not "rows": that is the section's own list of row items.
            required property QtObject rowList

            width: root.width
            header: title

            Repeater {
                model: section.rowList

                Loader {
                    id: slot
                    // Updated in place when the row's values change (see panel_list_model.h).
                    required property var row

                    width: section.width
                    objectName: "row-" + row.id
                    // Every kind of row dims itself when disabled (the theme's disabledOpacity).
                    enabled: row.enabled
                    // A text row with a subtitle or an icon reads as a plain row without an action.
                    sourceComponent: ({
                        text: row.subtitle === "" && row.icon === "" ? textRow : actionRow, action: actionRow, "switch": switchRow, slider: sliderRow,
                        dropdown: dropdownRow, choice: choiceRow, value: valueRow, swatches: swatchesRow,
                        chips: chipsRow, removable: removableRow, filePicker: filePickerRow,
                        actionButton: actionButtonRow
                    })[row.kind]

                    Component {
                        id: textRow
                        Text {
                            leftPadding: 16
                            rightPadding: 16
                            topPadding: 8
                            bottomPadding: 8
                            text: slot.row.title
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
                            title: slot.row.title
                            subtitle: slot.row.subtitle
                            icon: slot.row.icon
                            tappable: slot.row.kind === "action" && slot.row.id !== ""
                                      && slot.row.buttonText === ""
                            onTapped: root.model.activate(slot.row.id)
                            trailing: slot.row.buttonText === "" ? null : rowButton

                            Button {
                                id: rowButton
                                objectName: "rowButton"
                                visible: slot.row.buttonText !== ""
                                flat: true
                                // Only the text: the row's line and its right edge are the button's.
                                padding: 0
                                background: null
                                text: slot.row.buttonText
                                onClicked: root.model.activate(slot.row.id)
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
                            label: slot.row.title
                            hint: slot.row.subtitle
                            checked: slot.row.value
                            onToggled: checked => root.model.set(slot.row.id, checked)
                        }
                    }

                    Component {
                        id: sliderRow
                        SliderRow {
                            label: slot.row.title
                            value: slot.row.value
                            from: slot.row.from
                            to: slot.row.to
                            divisions: slot.row.divisions
                            valueText: slot.row.valueText
                            accessibleName: slot.row.accessibleName
                            onMoved: value => root.model.set(slot.row.id, value)
                        }
                    }

                    Component {
                        id: dropdownRow
                        DropdownRow {
                            label: slot.row.title
                            hint: slot.row.subtitle
                            value: slot.row.value
                            options: slot.row.options
                            accessibleName: slot.row.accessibleName
                            onActivated: value => root.model.set(slot.row.id, value)
                        }
                    }

                    Component {
                        id: choiceRow
                        ChoiceRow {
                            label: slot.row.title
                            value: slot.row.value
                            options: slot.row.options
                            onChosen: value => root.model.set(slot.row.id, value)
                        }
                    }

                    Component {
                        id: valueRow
                        TavioRow {
                            title: slot.row.title
                            trailing: Text {
                                text: slot.row.valueText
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
                                text: slot.row.title
                                font: TavioTheme.subhead
                                color: TavioTheme.text
                                visible: text !== ""
                            }
                            Flow {
                                x: 16
                                width: slot.width - 32
                                spacing: 6
                                Repeater {
                                    model: slot.row.options
                                    Rectangle {
                                        id: chip
                                        required property var modelData
                                        readonly property bool chosen: modelData.value === slot.row.value
                                        activeFocusOnTab: true
                                        Keys.onSpacePressed: root.model.set(slot.row.id, modelData.value)
                                        Keys.onReturnPressed: root.model.set(slot.row.id, modelData.value)
                                        Keys.onEnterPressed: root.model.set(slot.row.id, modelData.value)
                                        Accessible.role: Accessible.RadioButton
                                        Accessible.name: modelData.label
                                        Accessible.checkable: true
                                        Accessible.checked: chosen
                                        Accessible.focusable: true
                                        Accessible.onPressAction: root.model.set(slot.row.id, modelData.value)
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
                                            onTapped: root.model.set(slot.row.id, parent.modelData.value)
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
                            title: slot.row.title
                            subtitle: slot.row.subtitle
                            icon: slot.row.icon
                            tappable: true
                            onTapped: root.model.activate(slot.row.id)
                            trailing: TavioGlassButton {
                                icon: "trash"
                                size: 28
                                tooltip: slot.row.buttonText
                                onClicked: root.model.set(slot.row.id, false)
                            }
                        }
                    }

                    Component {
                        id: actionButtonRow
                        TavioRow {
                            title: slot.row.title
                            subtitle: slot.row.subtitle
                            icon: slot.row.icon
                            tappable: slot.row.id !== ""
                            onTapped: root.model.activate(slot.row.id)
                            trailing: TavioGlassButton {
                                icon: slot.row.buttonIcon
                                size: 28
                                tooltip: slot.row.buttonText
                                onClicked: root.model.activate(slot.row.buttonId)
                            }
                        }
                    }

                    Component {
                        id: filePickerRow
                        TavioRow {
                            title: slot.row.title
                            subtitle: slot.row.subtitle
                            icon: slot.row.icon
                            tappable: true
                            onTapped: {
                                fileDialog.rowId = slot.row.id
                                fileDialog.open()
                            }
                        }
                    }

                    Component {
                        id: swatchesRow
                        TavioRow {
                            title: slot.row.title
                            trailing: Row {
                                spacing: 6
                                Repeater {
                                    model: slot.row.options
                                    Rectangle {
                                        id: swatch
                                        required property var modelData
                                        activeFocusOnTab: true
                                        Keys.onSpacePressed: root.model.set(slot.row.id, modelData.value)
                                        Keys.onReturnPressed: root.model.set(slot.row.id, modelData.value)
                                        Keys.onEnterPressed: root.model.set(slot.row.id, modelData.value)
                                        Accessible.role: Accessible.RadioButton
                                        Accessible.name: modelData.label
                                        Accessible.checkable: true
                                        Accessible.checked: modelData.value === slot.row.value
                                        Accessible.focusable: true
                                        Accessible.onPressAction: root.model.set(slot.row.id, modelData.value)
                                        width: 22
                                        height: 22
                                        radius: 11
                                        color: modelData.value
                                        border.width: modelData.value === slot.row.value ? 2 : 0.5
                                        border.color: modelData.value === slot.row.value ? TavioTheme.accent
                                                                                             : TavioTheme.separator
                                        TapHandler {
                                            onTapped: root.model.set(slot.row.id, parent.modelData.value)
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
        nameFilters: root.model.imageNameFilters ? root.model.imageNameFilters() : []
        onAccepted: root.model.set(rowId, selectedFile)
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Lumacast.Ui

// Draws a settings panel's sections as its model lists them ({title, rows}, see panel_rows.h) and
// hands what the user does back to the model: set(id, value) for a control, activate(id) for a
// row or its button.
Column {
    id: root

    required property QtObject model

    spacing: 14

    Repeater {
        model: root.model.sections

        TavioSection {
            id: section
            required property var modelData

            width: root.width
            header: modelData.title

            Repeater {
                model: section.modelData.rows

                Loader {
                    id: slot
                    required property var modelData

                    width: section.width
                    objectName: "row-" + modelData.id
                    enabled: modelData.enabled
                    // A text row with a subtitle or an icon reads as a plain row without an action.
                    sourceComponent: ({
                        text: modelData.subtitle === "" && modelData.icon === "" ? textRow : actionRow, action: actionRow, "switch": switchRow, slider: sliderRow,
                        dropdown: dropdownRow, choice: choiceRow, value: valueRow, swatches: swatchesRow,
                        chips: chipsRow, removable: removableRow, filePicker: filePickerRow,
                        actionButton: actionButtonRow
                    })[modelData.kind]

                    Component {
                        id: textRow
                        Text {
                            leftPadding: 16
                            rightPadding: 16
                            topPadding: 8
                            bottomPadding: 8
                            text: slot.modelData.title
                            font: TavioTheme.footnote
                            color: TavioTheme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }

                    Component {
                        id: actionRow
                        TavioRow {
                            title: slot.modelData.title
                            subtitle: slot.modelData.subtitle
                            icon: slot.modelData.icon
                            tappable: slot.modelData.kind === "action" && slot.modelData.id !== ""
                                      && slot.modelData.buttonText === ""
                            onTapped: root.model.activate(slot.modelData.id)
                            trailing: slot.modelData.buttonText === "" ? null : rowButton

                            Button {
                                id: rowButton
                                objectName: "rowButton"
                                visible: slot.modelData.buttonText !== ""
                                flat: true
                                text: slot.modelData.buttonText
                                onClicked: root.model.activate(slot.modelData.id)
                                contentItem: Text {
                                    text: rowButton.text
                                    font: TavioTheme.body
                                    color: TavioTheme.accent
                                }
                            }
                        }
                    }

                    Component {
                        id: switchRow
                        SwitchRow {
                            label: slot.modelData.title
                            hint: slot.modelData.subtitle
                            checked: slot.modelData.value
                            onToggled: checked => root.model.set(slot.modelData.id, checked)
                        }
                    }

                    Component {
                        id: sliderRow
                        SliderRow {
                            label: slot.modelData.title
                            value: slot.modelData.value
                            from: slot.modelData.from
                            to: slot.modelData.to
                            divisions: slot.modelData.divisions
                            valueText: slot.modelData.valueText
                            onMoved: value => root.model.set(slot.modelData.id, value)
                        }
                    }

                    Component {
                        id: dropdownRow
                        DropdownRow {
                            label: slot.modelData.title
                            hint: slot.modelData.subtitle
                            value: slot.modelData.value
                            options: slot.modelData.options
                            onActivated: value => root.model.set(slot.modelData.id, value)
                        }
                    }

                    Component {
                        id: choiceRow
                        ChoiceRow {
                            label: slot.modelData.title
                            value: slot.modelData.value
                            options: slot.modelData.options
                            onChosen: value => root.model.set(slot.modelData.id, value)
                        }
                    }

                    Component {
                        id: valueRow
                        TavioRow {
                            title: slot.modelData.title
                            trailing: Text {
                                text: slot.modelData.valueText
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
                            Text {
                                leftPadding: 16
                                text: slot.modelData.title
                                font: TavioTheme.subhead
                                color: TavioTheme.text
                                visible: text !== ""
                            }
                            Flow {
                                x: 16
                                width: slot.width - 32
                                spacing: 6
                                Repeater {
                                    model: slot.modelData.options
                                    Rectangle {
                                        required property var modelData
                                        readonly property bool chosen: modelData.value === slot.modelData.value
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
                                            onTapped: root.model.set(slot.modelData.id, parent.modelData.value)
                                        }
                                    }
                                }
                            }
                        }
                    }

                    Component {
                        id: removableRow
                        TavioRow {
                            title: slot.modelData.title
                            subtitle: slot.modelData.subtitle
                            icon: slot.modelData.icon
                            tappable: true
                            onTapped: root.model.activate(slot.modelData.id)
                            trailing: TavioGlassButton {
                                icon: "trash"
                                size: 28
                                tooltip: slot.modelData.buttonText
                                onClicked: root.model.set(slot.modelData.id, false)
                            }
                        }
                    }

                    Component {
                        id: actionButtonRow
                        TavioRow {
                            title: slot.modelData.title
                            subtitle: slot.modelData.subtitle
                            icon: slot.modelData.icon
                            tappable: slot.modelData.id !== ""
                            onTapped: root.model.activate(slot.modelData.id)
                            trailing: TavioGlassButton {
                                icon: slot.modelData.buttonIcon
                                size: 28
                                tooltip: slot.modelData.buttonText
                                onClicked: root.model.activate(slot.modelData.buttonId)
                            }
                        }
                    }

                    Component {
                        id: filePickerRow
                        TavioRow {
                            title: slot.modelData.title
                            subtitle: slot.modelData.subtitle
                            icon: slot.modelData.icon
                            tappable: true
                            onTapped: {
                                fileDialog.rowId = slot.modelData.id
                                fileDialog.open()
                            }
                        }
                    }

                    Component {
                        id: swatchesRow
                        TavioRow {
                            title: slot.modelData.title
                            trailing: Row {
                                spacing: 6
                                Repeater {
                                    model: slot.modelData.options
                                    Rectangle {
                                        required property var modelData
                                        width: 22
                                        height: 22
                                        radius: 11
                                        color: modelData.value
                                        border.width: modelData.value === slot.modelData.value ? 2 : 0.5
                                        border.color: modelData.value === slot.modelData.value ? TavioTheme.accent
                                                                                             : TavioTheme.separator
                                        TapHandler {
                                            onTapped: root.model.set(slot.modelData.id, parent.modelData.value)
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

import QtQuick
import Lumacast.Ui

// Every shared control in its states, on the page background, for the gallery test's screenshot.
Rectangle {
    id: page
    width: 1000
    height: 940
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: TavioTheme.gradient0 }
        GradientStop { position: 0.5; color: TavioTheme.gradient1 }
        GradientStop { position: 1; color: TavioTheme.gradient2 }
    }

    // Something coloured with sharp edges to lie beneath the glass.
    Item {
        id: backdrop
        objectName: "backdrop"
        x: 24; y: 24; width: 440; height: 300
        Row {
            Repeater {
                model: ["#FF9F0A", "#30D158", "#64D2FF", "#BF5AF2", "#FF375F"]
                Rectangle { width: 88; height: 300; color: modelData }
            }
        }
    }

    TavioGlassPanel {
        objectName: "frostedPanel"
        backdrop: backdrop
        x: 48; y: 48; fixedWidth: 180
        PanelTitle { text: "Frosted" }
    }

    TavioGlassPanel {
        objectName: "opaquePanel"
        x: 260; y: 48; fixedWidth: 180
        opaque: true
        PanelTitle { text: "Opaque" }
    }

    TavioGlassBar {
        objectName: "bar"
        backdrop: backdrop
        x: 48; y: 140
        TavioGlassButton { objectName: "selectedButton"; icon: "camera"; selected: true; tooltip: "Camera" }
        TavioGlassButton { objectName: "plainButton"; icon: "sliders" }
        TavioGlassButton { icon: "sparkles" }
        TavioGlassButton { icon: "mic" }
        TavioGlassButton { icon: "wifi" }
        TavioGlassButton { icon: "gear" }
    }

    TavioGlassBar {
        backdrop: backdrop
        x: 48; y: 210
        TavioGlassButton { objectName: "dangerButton"; icon: "record"; selected: true; danger: true; size: 44 }
        TavioGlassButton { objectName: "labelButton"; icon: "video"; label: "Virtual camera"; size: 44 }
        TavioGlassButton { icon: "snapshot"; size: 44 }
    }

    // A bar given less width than its controls need scrolls sideways.
    TavioGlassBar {
        objectName: "narrowBar"
        backdrop: backdrop
        x: 320; y: 210; width: 130
        TavioGlassButton { icon: "pause"; size: 44 }
        TavioGlassButton { icon: "mirror"; size: 44 }
        TavioGlassButton { icon: "rotate"; size: 44 }
        TavioGlassButton { objectName: "hiddenButton"; icon: "torch"; size: 44 }
    }

    // The rail: a vertical bar of round buttons, as the side of the window shows it.
    TavioGlassBar {
        objectName: "rail"
        vertical: true
        x: 920; y: 16
        TavioGlassButton { objectName: "railFirst"; icon: "camera"; selected: true }
        TavioGlassButton { icon: "sliders" }
        TavioGlassButton { icon: "sparkles" }
        TavioGlassButton { icon: "mic" }
        TavioGlassButton { icon: "wifi" }
        TavioGlassButton { objectName: "railLast"; icon: "gear"; opaque: true }
    }

    Column {
        x: 24; y: 420; width: 300
        spacing: 10
        TavioTextField { objectName: "textField"; width: parent.width; text: "Studio Mac" }
        TavioTextField { width: parent.width; placeholderText: "Preset name" }
    }

    // Rows whose texts are longer than one line: they wrap left of the control.
    Rectangle {
        x: 24; y: 520; width: 344; height: 200
        radius: 14
        color: TavioTheme.panelBackdrop

        TavioSection {
            x: 12; y: 12; width: 320
            header: "Wrapping"
            SwitchRow {
                objectName: "switchLongLabel"
                label: "Keep running in the system tray when the window is closed"
                checked: true
            }
            DropdownRow {
                objectName: "dropdownLongHint"
                label: "Preview"
                hint: "Only the in-app preview. The virtual camera always keeps its full quality."
                value: "quality"
                options: [{ value: "quality", label: "Lossless" }, { value: "speed", label: "Fast" }]
            }
            DropdownRow {
                objectName: "dropdownLongLabel"
                label: "Language of the whole window and its menus"
                value: "en"
                options: [{ value: "", label: "System default" }, { value: "en", label: "English" }]
            }
        }
    }

    // Rows that are not enabled: each kind dimmed as a whole (the sliders and choices have theirs
    // in the side panel).
    Rectangle {
        x: 24; y: 732; width: 344; height: 168
        radius: 14
        color: TavioTheme.panelBackdrop

        TavioSection {
            x: 12; y: 12; width: 320
            header: "Disabled"
            TavioRow { objectName: "rowDisabled"; title: "Reset"; icon: "restart"; tappable: true; enabled: false }
            SwitchRow { objectName: "switchDisabled"; label: "Low-light boost"; hint: "Brightens dark rooms"; checked: true; enabled: false }
            DropdownRow {
                objectName: "dropdownDisabled"
                label: "Frame rate"
                value: 30
                enabled: false
                options: [{ value: 24, label: "24 fps" }, { value: 30, label: "30 fps" }]
            }
        }
    }

    Flow {
        objectName: "icons"
        x: 24; y: 340; width: 440
        spacing: 10
        Repeater {
            model: iconNames
            TavioIcon { width: 18; height: 18; name: modelData; color: TavioTheme.text }
        }
    }

    // A side panel's content on its backdrop.
    Rectangle {
        x: 500; y: 16; width: 376; height: 908
        radius: 14
        color: TavioTheme.panelBackdrop

        Column {
            x: 12; y: 12; width: 352
            spacing: 16

            PanelTitle { text: "Image" }

            TavioSection {
                objectName: "switches"
                width: parent.width
                header: "Output"
                SwitchRow { objectName: "switchOn"; label: "Mirror"; checked: true }
                SwitchRow { objectName: "switchOff"; label: "Dim screen"; hint: "Turns the phone's screen dark while streaming"; checked: false }
                TavioRow { objectName: "tappableRow"; title: "Trusted devices"; subtitle: "2 phones"; icon: "wifi"; tappable: true }
                DropdownRow {
                    objectName: "dropdownNone"
                    label: "Frame rate"
                    value: 25
                    options: [{ value: 24, label: "24 fps" }, { value: 30, label: "30 fps" }, { value: 60, label: "60 fps" }]
                }
                DropdownRow {
                    objectName: "dropdownHint"
                    label: "Preview"
                    hint: "Only the in-app preview. Tavio Camera stays full quality."
                    value: "quality"
                    options: [{ value: "quality", label: "Lossless" }, { value: "performance", label: "Performance" }]
                }
                DropdownRow {
                    objectName: "dropdownChosen"
                    label: "Resolution"
                    value: "1080p"
                    options: [{ value: "720p", label: "1280 × 720" }, { value: "1080p", label: "1920 × 1080" }]
                }
            }

            TavioSection {
                width: parent.width
                header: "Adjustments"
                SliderRow { objectName: "sliderInRange"; label: "Brightness"; from: -1; to: 1; value: 0.25 }
                SliderRow { objectName: "sliderAbove"; label: "Zoom"; from: 1; to: 4; value: 9; valueText: "9.0×" }
                SliderRow { objectName: "sliderBelow"; label: "Exposure"; from: -2; to: 2; divisions: 8; value: -5 }
                SliderRow { objectName: "sliderDisabled"; label: "Sharpness"; value: 0.5; enabled: false }
                SliderRow { objectName: "sliderLongText"; label: "Saturation"; value: 0.5; valueText: "a value text far longer than the room the row has for it" }
            }

            TavioSection {
                width: parent.width
                header: "Orientation"
                ChoiceRow {
                    objectName: "choice"
                    label: "Fit"
                    value: "fill"
                    options: [{ value: "fill", label: "Fill" }, { value: "fit", label: "Fit" }, { value: "stretch", label: "Stretch" }]
                }
                ChoiceRow {
                    objectName: "choiceDisabled"
                    label: "Lens (no change action)"
                    enabled: false
                    value: "wide"
                    options: [{ value: "ultra", label: "Ultra wide" }, { value: "wide", label: "Wide" }, { value: "tele", label: "Telephoto" }]
                }
            }
        }
    }
}

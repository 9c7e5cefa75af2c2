import QtQuick
import Lumacast.Ui

// Every shared control in its states, on the page background, for the gallery test's screenshot.
Rectangle {
    id: page
    width: 1000
    height: 700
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

    Flow {
        objectName: "icons"
        x: 24; y: 340; width: 440
        spacing: 10
        Repeater {
            model: iconNames
            TavioIcon { width: 18; height: 18; name: modelData; color: TavioTheme.text }
        }
    }
}

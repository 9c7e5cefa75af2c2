import QtQuick
import QtQuick.Controls
import Lumacast.Ui

// The shown phone's link at a glance: REC while recording, transport, name, latency, bit rate,
// size and frame rate, battery.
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

    padding: 10
    radius: height / 2

    Row {
        spacing: 10

        Label {
            visible: pill.info.recording === true
            text: "REC"
            font: TavioTheme.headline
            color: TavioTheme.danger
        }
        TavioIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: pill.info.transportIcon || "wifi"
            color: TavioTheme.text
        }
        Label {
            text: pill.info.name || ""
            font: TavioTheme.headline
            color: TavioTheme.text
        }
        Label {
            objectName: "pillLatency"
            text: pill.info.latency || ""
            font: TavioTheme.subhead
            color: pill.tones[pill.info.latencyTone || "normal"]
        }
        Label {
            visible: text !== ""
            text: pill.info.bitrate || ""
            font: TavioTheme.subhead
            color: TavioTheme.text
        }
        Label {
            objectName: "pillSize"
            visible: text !== ""
            text: pill.info.size || ""
            font: TavioTheme.subhead
            color: TavioTheme.secondaryText
        }
        Row {
            visible: pill.info.battery !== undefined
            spacing: 4
            TavioIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: pill.info.batteryIcon || "battery-full"
                color: pill.tones[pill.info.batteryTone || "normal"]
            }
            Label {
                text: pill.info.battery || ""
                font: TavioTheme.subhead
                color: pill.tones[pill.info.batteryTone || "normal"]
            }
        }
    }
}

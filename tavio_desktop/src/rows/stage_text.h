// How the stage reads numbers and names: the waiting card's PIN and address lines, the status
// pill's latency, bit rate, frame size and battery items, the transport label and icon, the
// record button's elapsed time, and when the switch-camera button and the frame-tap warning
// show. Plain functions on values; any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "lumacast_protocol/caps.h"
#include "lumacast_protocol/messages.h"
#include "lumacast_protocol/stats.h"
#include "lumacast_ui/tavio_strings.h"
#include "lumacast_webrtc/net.h"

namespace tavio::app {

// The theme colour a text is drawn in: good green, warning yellow, danger red, normal or
// secondary text colour.
enum class TextTone { normal, secondary, good, warning, danger };

struct ToneText {
  QString text;
  TextTone tone = TextTone::normal;

  bool operator==(const ToneText&) const = default;
};

// The table text keyed by the transport's name: "Wi‑Fi", "USB", "Hotspot", "Unknown".
QString transportLabel(const lumacast::TavioStrings& strings, lumacast::LinkTransport transport);

// The pill's transport icon: a lightning bolt for USB, radio waves for the phone's hotspot,
// Wi-Fi for everything else.
enum class TransportIcon { wifi, usb, hotspot };
TransportIcon transportIcon(lumacast::LinkTransport transport);

// The first three characters, one space and the rest: "123456" gives "123 456".
QString pinInGroups(const QString& pin);

// The waiting card's PIN line: the PIN in groups while it is required, else "No PIN needed".
QString waitingPinLine(const lumacast::TavioStrings& strings, const QString& pin, bool requirePin);

// The waiting card's address lines: the first three addresses as "address:port  ·  label".
QStringList waitingAddressLines(const lumacast::TavioStrings& strings,
                                const std::vector<lumacast::LocalAddress>& addresses, int port);

// Estimated glass-to-glass latency: half the round trip plus one frame interval (33 ms when the
// frame rate is unknown), rounded, " ms"; green below 120, yellow below 250, red from 250, judged
// on the estimate before rounding.
// "— ms" in the secondary colour while the round trip is unknown.
ToneText latencyText(const lumacast::LinkStats& stats);

// "4.2 Mb/s"; nothing while the bit rate is unknown.
std::optional<QString> bitrateText(const lumacast::LinkStats& stats);

// "1280×720 · 30", without the rate while it is unknown; nothing while the size is unknown.
// Drawn in the secondary colour.
std::optional<QString> frameSizeText(const lumacast::LinkStats& stats);

enum class BatteryIcon { charging, full, threeQuarters, oneQuarter, empty };
BatteryIcon batteryIcon(int levelPercent, bool charging);

// "15%", red at 15 % and below while not charging.
ToneText batteryText(int levelPercent, bool charging);

// The record button's elapsed time: minutes (at least two digits, never wrapped into hours),
// ":", seconds; 3725 seconds read "62:05".
QString recordingTime(double seconds);

// A phone with exactly one lens has nothing to switch to; one that lists none may still switch.
bool showsSwitchCamera(const lumacast::DeviceCaps& caps);

// The stream has arrived but the pipeline has no frame tap and takes in no frames.
bool showsFrameTapWarning(bool streamArrived, bool frameTap, double inputFps);

}  // namespace tavio::app

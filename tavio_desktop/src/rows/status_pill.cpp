/*
 * Turns a snapshot of the link, recording and battery state into a list of display items, and that
 * list into one spoken line. pillItems takes wording, tones and icon choices from the stage text
 * helpers and maps the icon enums to names through the two switches here. pillText works only on
 * the finished items, so both forms show the same facts in the same order.
 */
#include "rows/status_pill.h"

namespace tavio::app {

namespace {

QString transportIconName(TransportIcon icon) {
  switch (icon) {
    case TransportIcon::usb: return QStringLiteral("bolt");
    case TransportIcon::hotspot: return QStringLiteral("hotspot");
    case TransportIcon::wifi: break;
  }
  // Wi-Fi leaves the switch by break, so a value outside the enumerators also ends up with this
  // name. With no default label, compilers can warn when a new enumerator is not handled.
  return QStringLiteral("wifi");
}

QString batteryIconName(BatteryIcon icon) {
  switch (icon) {
    case BatteryIcon::charging: return QStringLiteral("battery-charging");
    case BatteryIcon::full: return QStringLiteral("battery-full");
    case BatteryIcon::threeQuarters: return QStringLiteral("battery-three-quarters");
    case BatteryIcon::oneQuarter: return QStringLiteral("battery-one-quarter");
    case BatteryIcon::empty: break;
  }
  return QStringLiteral("battery-empty");
}

}  // namespace

std::vector<PillItem> pillItems(const lumacast::TavioStrings& strings, const PillState& state) {
  std::vector<PillItem> items;
  // The record button's filled dot, in red like its text.
  if (state.recording) items.push_back({QStringLiteral("record"), QStringLiteral("REC"), TextTone::danger, {}, true});
  items.push_back({transportIconName(transportIcon(state.stats.transport)), state.name, TextTone::normal, {}, true, true});
  const ToneText latency = latencyText(state.stats);
  items.push_back({{}, latency.text, latency.tone, strings.t(QStringLiteral("latency"))});
  if (const auto bitrate = bitrateText(state.stats))
    items.push_back({{}, *bitrate, TextTone::normal, strings.t(QStringLiteral("bitrate"))});
  // Without a tooltip, pillText reads this item as its bare text.
  if (const auto size = frameSizeText(state.stats)) items.push_back({{}, *size, TextTone::secondary, {}});
  if (state.batteryPercent) {
    const ToneText battery = batteryText(*state.batteryPercent, state.charging);
    items.push_back({batteryIconName(batteryIcon(*state.batteryPercent, state.charging)), battery.text, battery.tone,
                     strings.t(QStringLiteral("battery"))});
  }
  return items;
}

QString pillText(const std::vector<PillItem>& items) {
  QStringList parts;
  for (const PillItem& item : items) {
    // With REC, a phone named Desk and a latency of 83 ms, the result is "REC, Desk, Latency 83
    // ms".
    parts.append(item.tooltip.isEmpty() ? item.text : item.tooltip + QLatin1Char(' ') + item.text);
  }
  return parts.join(QStringLiteral(", "));
}

}  // namespace tavio::app

/*
 * Turns link statistics, addresses and battery levels into the texts, tones and icons of the
 * stage. No state is kept between calls. A measurement that is missing arrives as an empty
 * optional: latencyText then shows a dash, while bitrateText and frameSizeText return nothing, so
 * unknown stays distinct from a measured zero.
 */
#include "rows/stage_text.h"

#include <cmath>

namespace tavio::app {

namespace {

constexpr double kUnknownFrameIntervalMs = 33;
constexpr double kLatencyWarningMs = 120;
constexpr double kLatencyDangerMs = 250;
constexpr int kBatteryLowPercent = 15;
constexpr int kWaitingAddressCount = 3;

}  // namespace

QString transportLabel(const lumacast::TavioStrings& strings, lumacast::LinkTransport transport) {
  return strings.t(QString::fromUtf8(lumacast::name(transport)));
}

TransportIcon transportIcon(lumacast::LinkTransport transport) {
  switch (transport) {
    case lumacast::LinkTransport::usb:
      return TransportIcon::usb;
    case lumacast::LinkTransport::hotspot:
      return TransportIcon::hotspot;
    default:
      return TransportIcon::wifi;
  }
}

QString pinInGroups(const QString& pin) {
  // Returning short PINs as they are avoids a trailing space after a three-character one.
  if (pin.size() <= 3) return pin;
  return pin.left(3) + QLatin1Char(' ') + pin.mid(3);
}

QString waitingPinLine(const lumacast::TavioStrings& strings, const QString& pin, bool requirePin) {
  return requirePin ? pinInGroups(pin) : strings.t(QStringLiteral("pinOff"));
}

QStringList waitingAddressLines(const lumacast::TavioStrings& strings,
                                const std::vector<lumacast::LocalAddress>& addresses, int port) {
  QStringList lines;
  for (const auto& address : addresses) {
    // Checked before appending, so the list's first entries win and an empty list gives no lines.
    if (lines.size() == kWaitingAddressCount) break;
    lines << QString::fromStdString(address.address) + QLatin1Char(':') + QString::number(port) +
                 QStringLiteral("  \u00b7  ") + transportLabel(strings, address.transport);
  }
  return lines;
}

ToneText latencyText(const lumacast::LinkStats& stats) {
  if (!stats.latencyMs) return {QStringLiteral("\u2014 ms"), TextTone::secondary};
  // The test for a rate above zero also prevents a division by zero. With an 80 ms round trip at
  // 50 fps the estimate is 40 + 20 = 60 ms, which is good.
  const double frameIntervalMs = stats.fps && *stats.fps > 0 ? 1000 / *stats.fps : kUnknownFrameIntervalMs;
  // Judged before rounding: 119.6 ms reads "120 ms" but is still below the line, so green.
  const double latencyMs = *stats.latencyMs / 2 + frameIntervalMs;
  const TextTone tone = latencyMs < kLatencyWarningMs  ? TextTone::good
                        : latencyMs < kLatencyDangerMs ? TextTone::warning
                                                       : TextTone::danger;
  return {QString::number(std::lround(latencyMs)) + QStringLiteral(" ms"), tone};
}

std::optional<QString> bitrateText(const lumacast::LinkStats& stats) {
  if (!stats.bitrateKbps) return std::nullopt;
  return QString::number(*stats.bitrateKbps / 1000, 'f', 1) + QStringLiteral(" Mb/s");
}

std::optional<QString> frameSizeText(const lumacast::LinkStats& stats) {
  if (!stats.width || !stats.height) return std::nullopt;
  QString text = QString::number(*stats.width) + QChar(0x00d7) + QString::number(*stats.height);
  // A missing frame rate drops only this suffix; the size is still shown.
  if (stats.fps) text += QStringLiteral(" \u00b7 ") + QString::number(std::lround(*stats.fps));
  return text;
}

BatteryIcon batteryIcon(int levelPercent, bool charging) {
  // Charging hides the level. The thresholds below are tested from the highest down, so 75 gives
  // threeQuarters and 10 gives empty.
  if (charging) return BatteryIcon::charging;
  if (levelPercent >= 76) return BatteryIcon::full;
  if (levelPercent >= 36) return BatteryIcon::threeQuarters;
  if (levelPercent >= 11) return BatteryIcon::oneQuarter;
  return BatteryIcon::empty;
}

ToneText batteryText(int levelPercent, bool charging) {
  const bool low = levelPercent <= kBatteryLowPercent && !charging;
  return {QString::number(levelPercent) + QLatin1Char('%'), low ? TextTone::danger : TextTone::normal};
}

QString recordingTime(double seconds) {
  // Rounded to whole seconds before the split, so 59.6 becomes 60 and reads "01:00" rather than
  // "00:60".
  const long whole = std::lround(seconds);
  return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

bool showsSwitchCamera(const lumacast::DeviceCaps& caps) { return caps.lenses.size() != 1; }

bool showsFrameTapWarning(bool streamArrived, bool frameTap, double inputFps) {
  return streamArrived && !frameTap && inputFps == 0;
}

}  // namespace tavio::app

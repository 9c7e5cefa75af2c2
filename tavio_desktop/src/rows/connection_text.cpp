/*
 * Turns connection values into the text that rows display. Each function works only on its
 * arguments, with the translated strings passed in by the caller. The saved phones depend on one
 * shared rule: trustedDisplayName picks the name, and uniqueTrusted compares those same names, so
 * duplicates are judged by what the user would read.
 */
#include "rows/connection_text.h"

#include <algorithm>
#include <cmath>

#include "rows/stage_text.h"

namespace tavio::app {

namespace {

const QString kEnDash = QStringLiteral("\u2013");

QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

}  // namespace

QString connectionPinLine(const lumacast::TavioStrings& strings, const QString& pin, bool requirePin) {
  if (!requirePin) return strings.t(QStringLiteral("pinOff"));
  return strings.t(QStringLiteral("pin")) + QStringLiteral("  ") + pinInGroups(pin);
}

QString browserCertificateLine(const lumacast::TavioStrings& strings, const QString& fingerprint, bool full) {
  // Counted as two characters per byte plus a separator between bytes: 8 * 3 - 1 = 23 characters,
  // which ends the cut on a whole byte with no trailing separator. A fingerprint of 23 characters
  // or fewer is shown whole, without an ellipsis.
  constexpr qsizetype kShownBytes = 8;
  QString shown = fingerprint;
  if (!full && fingerprint.size() > kShownBytes * 3 - 1) shown = fingerprint.left(kShownBytes * 3 - 1) + QStringLiteral("\u2026");
  return strings.t(QStringLiteral("browserCertificate"), {{QStringLiteral("fingerprint"), shown}});
}

std::optional<QString> renamedReceiver(const QString& dialogText) {
  const QString name = dialogText.trimmed();
  if (name.isEmpty()) return std::nullopt;
  return name;
}

std::vector<TextRow> addressRows(const lumacast::TavioStrings& strings,
                                 const std::vector<lumacast::LocalAddress>& addresses, int port) {
  std::vector<TextRow> rows;
  for (const auto& address : addresses) {
    rows.push_back({QString::fromStdString(address.address) + QLatin1Char(':') + QString::number(port),
                    transportLabel(strings, address.transport) + QStringLiteral(" \u00b7 ") +
                        QString::fromStdString(address.interfaceName)});
  }
  return rows;
}

QString usbStatusLine(const lumacast::TavioStrings& strings, std::optional<int> deviceCount) {
  // Tests for a missing count, so a count of 0 still gives the ready line.
  if (!deviceCount) return strings.t(QStringLiteral("adbMissing"));
  return strings.t(QStringLiteral("usbReady"), {{QStringLiteral("count"), *deviceCount}});
}

QString trustedDisplayName(const std::string& id, const DeviceNames& names) {
  // The first matching entry wins if an id is listed more than once.
  const auto named = std::find_if(names.begin(), names.end(), [&](const auto& entry) { return entry.first == id; });
  return QString::fromStdString(named == names.end() ? id : named->second);
}

std::vector<std::string> uniqueTrusted(const std::vector<std::string>& trusted, const DeviceNames& names) {
  std::vector<std::string> kept;
  QStringList keptNames;
  for (const auto& id : trusted) {
    // A phone without a stored name is compared by its id. With ids a and b named "Pixel" and
    // "pixel", a is kept and b is dropped.
    const QString name = trustedDisplayName(id, names).toLower();
    if (keptNames.contains(name)) continue;
    keptNames << name;
    kept.push_back(id);
  }
  return kept;
}

std::vector<StatRow> statisticsRows(const lumacast::TavioStrings& strings,
                                    const std::optional<lumacast::LinkStats>& activeLink,
                                    const PipelineStats& pipeline) {
  std::vector<StatRow> rows;
  const auto add = [&](const char* key, QString value) { rows.push_back({strings.t(QLatin1String(key)), value}); };
  if (activeLink) {
    add("transport", transportLabel(strings, activeLink->transport));
    // Rounded to whole milliseconds, halves away from zero, so 12.5 reads "13 ms". An unmeasured
    // latency reads as a dash followed by the unit.
    add("latency", (activeLink->latencyMs ? QString::number(std::lround(*activeLink->latencyMs)) : kEnDash) +
                       QStringLiteral(" ms"));
    // A missing bit rate reads "0.0 Mbps", unlike latency and codec, which show a dash.
    add("bitrate", oneDecimal(activeLink->bitrateKbps.value_or(0) / 1000) + QStringLiteral(" Mbps"));
    add("codec", activeLink->codec ? QString::fromStdString(*activeLink->codec) : kEnDash);
  }
  add("inputFps", oneDecimal(pipeline.inFps()));
  add("outputFps", oneDecimal(pipeline.outFps()));
  add("processing", oneDecimal(pipeline.processMs()) + QStringLiteral(" ms"));
  add("resolution",
      QString::number(pipeline.sourceWidth()) + QStringLiteral(" \u00d7 ") + QString::number(pipeline.sourceHeight()));
  return rows;
}

}  // namespace tavio::app

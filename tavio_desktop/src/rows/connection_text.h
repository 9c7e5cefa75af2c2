// How the connection panel reads: the PIN line, the rename rule, the address rows, the USB status
// line, the saved phones without look-alike names, and the statistics rows. Plain functions on
// values; any thread.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "lumacast_protocol/stats.h"
#include "lumacast_ui/tavio_strings.h"
#include "lumacast_webrtc/net.h"
#include "store.h"
#include "tavio_native/tavio_native.h"

namespace tavio::app {

// "PIN  123 456" while the PIN is required, else "No PIN needed".
QString connectionPinLine(const lumacast::TavioStrings& strings, const QString& pin, bool requirePin);

// The certificate line of the browser mode: "Your browser will warn … Its fingerprint: " and the
// fingerprint, shortened to its first 8 bytes and an ellipsis unless `full`.
QString browserCertificateLine(const lumacast::TavioStrings& strings, const QString& fingerprint, bool full);

// The name a closed rename dialog gives the receiver: its text trimmed, or nothing when only
// spaces are left (the name stays as it was).
std::optional<QString> renamedReceiver(const QString& dialogText);

struct TextRow {
  QString title;
  QString subtitle;

  bool operator==(const TextRow&) const = default;
};

// One row per address, in order: "address:port" over "transport label · interface".
std::vector<TextRow> addressRows(const lumacast::TavioStrings& strings,
                                 const std::vector<lumacast::LocalAddress>& addresses, int port);

// `deviceCount` is the number of devices the USB bridge sees, or nothing when there is no bridge
// or it found no adb tool; then the line says adb is missing and never gives a count.
QString usbStatusLine(const lumacast::TavioStrings& strings, std::optional<int> deviceCount);

// The stored name for the device, or its id when none is stored.
QString trustedDisplayName(const std::string& id, const DeviceNames& names);

// The trusted ids in order, each dropped when an earlier kept one has the same display name
// ignoring case.
std::vector<std::string> uniqueTrusted(const std::vector<std::string>& trusted, const DeviceNames& names);

struct StatRow {
  QString label;
  QString value;

  bool operator==(const StatRow&) const = default;
};

// The statistics section: link, latency, bit rate and codec of the active phone when there is
// one, then the pipeline's input and output rates, processing time and source resolution.
std::vector<StatRow> statisticsRows(const lumacast::TavioStrings& strings,
                                    const std::optional<lumacast::LinkStats>& activeLink,
                                    const PipelineStats& pipeline);

}  // namespace tavio::app

// The connection panel's rows: the receiver name, the addresses, the PIN switches, the hotspot
// hint, the USB bridge, the saved phones and the live statistics, from plain values. Any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lumacast_protocol/stats.h"
#include "lumacast_ui/tavio_strings.h"
#include "lumacast_webrtc/net.h"
#include "rows/panel_rows.h"
#include "store.h"
#include "tavio_native/tavio_native.h"

namespace tavio::app {

struct ConnectionPanelInput {
  QString receiverName;
  std::vector<lumacast::LocalAddress> addresses;
  int port = 0;
  bool requirePin = true;
  std::optional<int> usbDevices;  // none: no USB bridge, or it found no adb tool
  std::vector<std::string> trusted;
  DeviceNames deviceNames;
  std::optional<lumacast::LinkStats> activeLink;  // none while no phone is active
  PipelineStats pipeline;
};

// Row ids the panel acts on. A saved phone's row is kForgetPrefix + its device id.
inline const QString kRenameRow = QStringLiteral("receiverName");
inline const QString kRefreshRow = QStringLiteral("refresh");
inline const QString kRequirePinRow = QStringLiteral("requirePin");
inline const QString kNewPinRow = QStringLiteral("newPin");
inline const QString kForgetPrefix = QStringLiteral("forget:");

std::vector<PanelSection> connectionPanelSections(const lumacast::TavioStrings& strings,
                                                  const ConnectionPanelInput& input);

}  // namespace tavio::app

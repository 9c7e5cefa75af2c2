/*
 * Builds the connection panel as an ordered list of sections, computing nothing that outlives the
 * call. Values are turned into wording by the helpers in connection_text, and this code decides
 * which rows exist, in what order and with which ids. The sections for connection, USB and
 * statistics are present on each call, while the saved phones appear only when there are some.
 */
#include "rows/connection_panel.h"

#include "rows/connection_text.h"

namespace tavio::app {

namespace {

PanelRow textRow(const QString& title) { return {.kind = RowKind::Text, .title = title}; }

}  // namespace

std::vector<PanelSection> connectionPanelSections(const lumacast::TavioStrings& strings,
                                                  const ConnectionPanelInput& input) {
  const auto t = [&](const char* key) { return strings.t(QLatin1String(key)); };
  std::vector<PanelSection> sections;

  // The reference points into the vector, and a later emplace_back may reallocate it. Finish
  // filling each section before adding the next one.
  PanelSection& connection = sections.emplace_back(PanelSection{t("connection"), {}});
  connection.rows.push_back(
      {.kind = RowKind::Action, .id = kRenameRow, .title = t("computerName"), .subtitle = input.receiverName, .icon = "computer"});
  for (const TextRow& address : addressRows(strings, input.addresses, input.port)) {
    // Address rows carry no id, so nothing identifies them to a handler.
    connection.rows.push_back({.kind = RowKind::Action, .title = address.title, .subtitle = address.subtitle});
  }
  connection.rows.push_back({.kind = RowKind::Action, .id = kRefreshRow, .title = t("refresh"), .icon = "refresh"});
  connection.rows.push_back({.kind = RowKind::Switch,
                             .id = kRequirePinRow,
                             .title = t("requirePin"),
                             .subtitle = t("requirePinHint"),
                             .value = input.requirePin});
  if (input.requirePin) {
    connection.rows.push_back({.kind = RowKind::Action, .id = kNewPinRow, .title = t("newPin"), .icon = "key"});
  }
  connection.rows.push_back(
      {.kind = RowKind::Action, .title = t("hotspot"), .subtitle = t("hotspotHint"), .icon = "hotspot"});

  PanelSection& usb = sections.emplace_back(PanelSection{t("usb"), {}});
  // The icon tests whether a count exists, not its size: zero devices still shows "usb", and only
  // an absent count shows "usb-off".
  usb.rows.push_back({.kind = RowKind::Action,
                      .title = usbStatusLine(strings, input.usbDevices),
                      .icon = input.usbDevices ? "usb" : "usb-off"});
  usb.rows.push_back(textRow(t("usbHint")));
  usb.rows.push_back(textRow(t("iosUsbHint")));

  if (!input.trusted.empty()) {
    PanelSection& saved = sections.emplace_back(PanelSection{t("trustedDevices"), {}});
    // The first id is always kept, so a non-empty trusted list never yields an empty section.
    for (const std::string& id : uniqueTrusted(input.trusted, input.deviceNames)) {
      saved.rows.push_back({.kind = RowKind::Action,
                            .id = kForgetPrefix + QString::fromStdString(id),
                            .title = trustedDisplayName(id, input.deviceNames),
                            .icon = "phone-android",
                            .buttonText = t("forget")});
    }
  }

  PanelSection& stats = sections.emplace_back(PanelSection{t("stats"), {}});
  for (const StatRow& row : statisticsRows(strings, input.activeLink, input.pipeline)) {
    stats.rows.push_back({.kind = RowKind::Value, .title = row.label, .valueText = row.value});
  }
  return sections;
}

}  // namespace tavio::app

#include "models/general_panel.h"

namespace tavio::app {

namespace {

QString text(const lumacast::TavioStrings& strings, const char* key) { return strings.t(QString::fromLatin1(key)); }

PanelRow row(RowKind kind, const char* id, const QString& title) {
  PanelRow row;
  row.kind = kind;
  row.id = QString::fromLatin1(id);
  row.title = title;
  return row;
}

PanelRow actionRow(const char* id, const QString& title, const QString& subtitle, const char* icon) {
  PanelRow action = row(RowKind::Action, id, title);
  action.subtitle = subtitle;
  action.icon = QString::fromLatin1(icon);
  return action;
}

PanelSection cameraSection(const lumacast::TavioStrings& strings, const GeneralPanelInput& input) {
  PanelSection section{text(strings, "virtualCamera"), {}};
  PanelRow camera = row(RowKind::Switch, general_row::virtualCamera, text(strings, "tavioCamera"));
  camera.subtitle = virtualCameraStatusLine(strings, input.vcam);
  camera.value = input.vcam.running;
  section.rows.push_back(camera);
  PanelRow autoStart = row(RowKind::Switch, general_row::vcamAutoStart, text(strings, "vcamAutoStart"));
  autoStart.value = input.vcamAutoStart;
  section.rows.push_back(autoStart);
  if (input.vcam.awaitingApproval) {
    section.rows.push_back(actionRow(general_row::approveDriver, text(strings, "openSystemSettings"),
                                     text(strings, "vcamAwaitingApproval"), "gear"));
  } else if (input.vcam.registered) {
    section.rows.push_back(actionRow(general_row::uninstallCamera, text(strings, "vcamUninstall"), QString(), "trash"));
  } else {
    section.rows.push_back(actionRow(general_row::installCamera, text(strings, "vcamInstall"), QString(), "download"));
  }
  return section;
}

PanelSection generalSection(const lumacast::TavioStrings& strings, const GeneralPanelInput& input) {
  PanelSection section{text(strings, "general"), {}};
  PanelRow tray = row(RowKind::Switch, general_row::closeToTray, text(strings, "closeToTray"));
  tray.value = input.closeToTray;
  section.rows.push_back(tray);
  PanelRow preview = row(RowKind::Dropdown, general_row::previewMode, text(strings, "previewMode"));
  preview.subtitle = text(strings, "previewModeHint");
  preview.value = QString::fromLatin1(input.previewLossless ? "quality" : "performance");
  preview.options = {{QStringLiteral("quality"), text(strings, "previewQuality")},
                     {QStringLiteral("performance"), text(strings, "previewPerformance")}};
  section.rows.push_back(preview);
  PanelRow language = row(RowKind::Dropdown, general_row::language, text(strings, "language"));
  language.value = input.language.value_or(QString());
  language.options = {{QString(), text(strings, "systemDefault")},
                      {QStringLiteral("tr"), text(strings, "turkish")},
                      {QStringLiteral("en"), text(strings, "english")}};
  section.rows.push_back(language);
  return section;
}

}  // namespace

QString virtualCameraStatusLine(const lumacast::TavioStrings& strings, const VirtualCameraStatus& vcam) {
  if (vcam.awaitingApproval) return text(strings, "vcamAwaitingApproval");
  if (vcam.registered && vcam.connected) return text(strings, "vcamInUse");
  if (vcam.registered && vcam.running) return text(strings, "vcamIdle");
  if (vcam.registered) return text(strings, "virtualCameraOff");
  return text(strings, "vcamNotInstalled");
}

std::vector<PanelSection> generalPanelSections(const lumacast::TavioStrings& strings, const GeneralPanelInput& input) {
  PanelSection recordings{text(strings, "recordings"),
                          {actionRow(general_row::openRecordings, text(strings, "record"), QString(), "film"),
                           actionRow(general_row::openSnapshots, text(strings, "snapshot"), QString(), "photo")}};
  PanelRow version = row(RowKind::Text, general_row::about, QStringLiteral("Tavio ") + input.version);
  version.subtitle = text(strings, "aboutDetail");
  PanelSection about{text(strings, "about"), {version}};
  return {cameraSection(strings, input), generalSection(strings, input), recordings, about};
}

}  // namespace tavio::app

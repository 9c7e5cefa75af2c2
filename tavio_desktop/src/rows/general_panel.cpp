/*
 * Builds the whole general panel as plain rows from one snapshot of settings and camera status.
 * The entry point assembles five sections, two of them in helpers, and every text goes through the
 * string table apart from the product name and the version. Nothing is kept between calls, so a
 * changed setting shows only once the sections are built again from a new input. The camera's
 * status line is a function of its own, which the camera section uses as the subtitle of its
 * switch.
 */
#include "rows/general_panel.h"

#include "rows/row_makers.h"
#include "rows/shortcuts.h"

namespace tavio::app {

namespace {

PanelSection cameraSection(const lumacast::TavioStrings& strings, const GeneralPanelInput& input) {
  PanelSection section{strings.t(QStringLiteral("virtualCamera")), {}};
  PanelRow camera = makeRow(RowKind::Switch, general_row::virtualCamera, strings.t(QStringLiteral("tavioCamera")),
                            input.vcam.running);
  camera.subtitle = virtualCameraStatusLine(strings, input.vcam);
  section.rows.push_back(camera);
  section.rows.push_back(makeRow(RowKind::Switch, general_row::vcamAutoStart,
                                 strings.t(QStringLiteral("vcamAutoStart")), input.vcamAutoStart));
  // Just one driver row is added, and waiting for approval wins: a camera that is registered and
  // still awaiting approval offers the system settings, not the uninstall. Each branch has its own
  // id, so activate() can tell the three steps apart.
  if (input.vcam.awaitingApproval) {
    section.rows.push_back(makeAction(general_row::approveDriver, strings.t(QStringLiteral("openSystemSettings")),
                                      QStringLiteral("gear"), strings.t(QStringLiteral("vcamAwaitingApproval"))));
  } else if (input.vcam.registered) {
    section.rows.push_back(
        makeAction(general_row::uninstallCamera, strings.t(QStringLiteral("vcamUninstall")), QStringLiteral("trash")));
  } else {
    section.rows.push_back(
        makeAction(general_row::installCamera, strings.t(QStringLiteral("vcamInstall")), QStringLiteral("download")));
  }
  return section;
}

PanelSection generalSection(const lumacast::TavioStrings& strings, const GeneralPanelInput& input) {
  PanelSection section{strings.t(QStringLiteral("general")), {}};
  section.rows.push_back(
      makeRow(RowKind::Switch, general_row::closeToTray, strings.t(QStringLiteral("closeToTray")), input.closeToTray));
  section.rows.push_back(makeRow(RowKind::Switch, general_row::notifications,
                                 strings.t(QStringLiteral("desktopNotifications")), input.notifications));
  section.rows.push_back(makeRow(RowKind::Switch, general_row::startAtLogin, strings.t(QStringLiteral("startAtLogin")),
                                 input.startAtLogin));
  // The value has to be spelled exactly like one of the option values below, or the dropdown has
  // no matching entry to show as chosen.
  PanelRow preview = makeRow(RowKind::Dropdown, general_row::previewMode, strings.t(QStringLiteral("previewMode")),
                             QString::fromLatin1(input.previewLossless ? "quality" : "performance"));
  preview.subtitle = strings.t(QStringLiteral("previewModeHint"));
  preview.options = {{QStringLiteral("quality"), strings.t(QStringLiteral("previewQuality"))},
                     {QStringLiteral("performance"), strings.t(QStringLiteral("previewPerformance"))}};
  section.rows.push_back(preview);
  // No stored language becomes an empty string, which is also the value of the first option, so
  // "system default" shows as chosen.
  PanelRow language = makeRow(RowKind::Dropdown, general_row::language, strings.t(QStringLiteral("language")),
                              input.language.value_or(QString()));
  language.options = {{QString(), strings.t(QStringLiteral("systemDefault"))},
                      {QStringLiteral("tr"), strings.t(QStringLiteral("turkish"))},
                      {QStringLiteral("en"), strings.t(QStringLiteral("english"))}};
  section.rows.push_back(language);
  return section;
}

}  // namespace

QString virtualCameraStatusLine(const lumacast::TavioStrings& strings, const VirtualCameraStatus& vcam) {
  if (vcam.awaitingApproval) return strings.t(QStringLiteral("vcamAwaitingApproval"));
  // Being connected is tested before running, so a registered camera with both reads as in use.
  // The order matters: the plain registered test further down would hide both if it came first,
  // and a camera that is not registered falls through to "not installed" even when running is set.
  if (vcam.registered && vcam.connected) return strings.t(QStringLiteral("vcamInUse"));
  if (vcam.registered && vcam.running) return strings.t(QStringLiteral("vcamIdle"));
  if (vcam.registered) return strings.t(QStringLiteral("virtualCameraOff"));
  return strings.t(QStringLiteral("vcamNotInstalled"));
}

std::vector<PanelSection> generalPanelSections(const lumacast::TavioStrings& strings, const GeneralPanelInput& input) {
  PanelSection recordings{strings.t(QStringLiteral("recordings")),
                          {makeAction(general_row::openRecordings, strings.t(QStringLiteral("record")),
                                      QStringLiteral("film")),
                           makeAction(general_row::openSnapshots, strings.t(QStringLiteral("snapshot")),
                                      QStringLiteral("photo"))}};
  PanelRow version = makeRow(RowKind::Text, general_row::about, QStringLiteral("Tavio ") + input.version);
  version.subtitle = strings.t(QStringLiteral("aboutDetail"));
  PanelSection about{strings.t(QStringLiteral("about")), {version}};
  PanelSection shortcuts{strings.t(QStringLiteral("keyboardShortcuts")),
                         {makeRow(RowKind::Text, general_row::shortcuts, shortcutHelp(strings))}};
  // This list sets the order on screen, which differs from the order in which the sections are
  // built above.
  return {cameraSection(strings, input), generalSection(strings, input), shortcuts, recordings, about};
}

}  // namespace tavio::app

/*
 * Collects the system camera's status, the stored preferences, the login start and the preview
 * mode into one panel, and routes each row by its id. Changes handed to the camera or the output
 * come back through their changed signals, connected in the constructor. The store and the login
 * start have no such connection, so set calls refresh itself after changing them. The folder rows
 * bypass the controller and go to the file manager.
 */
#include "models/general_panel_model.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "autostart.h"
#include "log.h"
#include "lumacast_ui/ui_strings.h"
#include "media_files.h"
#include "rows/general_panel.h"
#include "receiver_controller.h"
#include "tavio_version.h"
#include "toolkit/detached.h"

namespace tavio::app {

namespace {

// Made when missing, then shown in the file manager.
void openFolder(QStandardPaths::StandardLocation location) {
  const QString folder = mediaFolder(location);
  // mkpath makes missing parent folders too and accepts a folder that already exists, so no check
  // is needed before it.
  QDir().mkpath(folder);
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace

GeneralPanelModel::GeneralPanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent)
    : PanelModel(controller, strings, parent) {
  connect(&controller_.camera(), &ReceiverCamera::changed, this, &GeneralPanelModel::refresh);
  connect(&controller_.output(), &ReceiverOutput::changed, this, &GeneralPanelModel::refresh);
  refresh();
}

std::vector<PanelSection> GeneralPanelModel::build(const lumacast::TavioStrings& texts) const {
  const Store& store = controller_.store();
  GeneralPanelInput input;
  input.vcam = controller_.camera().status();
  input.previewLossless = controller_.output().previewLossless();
  input.vcamAutoStart = store.vcamAutoStart();
  input.closeToTray = store.closeToTray();
  input.notifications = store.desktopNotifications();
  // Asked of the autostart code and not of the store, so the switch shows the state actually
  // found.
  input.startAtLogin = autostartEnabled();
  // Without a stored code input.language keeps its initial value; set leads back to that state
  // when the drop-down gives an empty code.
  if (const auto code = store.language()) input.language = QString::fromStdString(*code);
  input.version = QLatin1String(kVersion);
  return generalPanelSections(texts, input);
}

void GeneralPanelModel::set(const QString& id, const QVariant& value) {
  if (id == QLatin1String(general_row::virtualCamera)) {
    toolkit::detached(&controller_.camera(), &ReceiverCamera::setRunning, value.toBool(), false);
  } else if (id == QLatin1String(general_row::vcamAutoStart)) {
    controller_.store().setVcamAutoStart(value.toBool());
    // Rebuilds the rows from the value just stored; without this the panel would keep the old one
    // until some other change. The two switches below need it for the same reason.
    refresh();
  } else if (id == QLatin1String(general_row::closeToTray)) {
    controller_.store().setCloseToTray(value.toBool());
    refresh();
  } else if (id == QLatin1String(general_row::notifications)) {
    controller_.store().setDesktopNotifications(value.toBool());
    refresh();
  } else if (id == QLatin1String(general_row::startAtLogin)) {
    // This very program starts at login, wherever it is installed.
    QString error;
    // A failure is only logged. The refresh that follows in either case reads autostartEnabled
    // again, so a switch that could not be changed returns to its real position.
    if (!setAutostart(value.toBool(), QCoreApplication::applicationFilePath(), &error)) {
      logLine(QStringLiteral("start at login: ") + error);
    }
    refresh();
  } else if (id == QLatin1String(general_row::previewMode)) {
    toolkit::detached(&controller_.output(), &ReceiverOutput::setPreviewMode, value.toString());
  } else if (id == QLatin1String(general_row::language)) {
    const QString code = value.toString();
    // An empty code clears the choice: "de" is passed on as "de", but "" becomes nullopt.
    toolkit::detached(&controller_.output(), &ReceiverOutput::setLanguage,
                      code.isEmpty() ? std::nullopt : std::optional<QString>(code));
  }
}

void GeneralPanelModel::activate(const QString& id) {
  if (id == QLatin1String(general_row::approveDriver)) {
    toolkit::detached(&controller_.camera(), &ReceiverCamera::loadDriver, true);
  } else if (id == QLatin1String(general_row::uninstallCamera)) {
    toolkit::detached(&controller_.camera(), &ReceiverCamera::unregister);
  } else if (id == QLatin1String(general_row::installCamera)) {
    toolkit::detached(&controller_.camera(), &ReceiverCamera::install, true);
  } else if (id == QLatin1String(general_row::openRecordings)) {
    // Recordings are looked up under the movies location and snapshots under the pictures
    // location, each resolved by mediaFolder.
    openFolder(QStandardPaths::MoviesLocation);
  } else if (id == QLatin1String(general_row::openSnapshots)) {
    openFolder(QStandardPaths::PicturesLocation);
  }
}

}  // namespace tavio::app

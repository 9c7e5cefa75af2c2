/*
 * Serves a panel in two parts: header properties, whose getters read the phones and the store anew
 * each time, and rows that build makes from a snapshot. Statistics refresh the rows alone, while a
 * change of the phones also announces the header. Edits go to the phones, except the pairing mode,
 * which is written straight to the store. Renaming takes two steps: activate asks the view for a
 * name, and the answer comes back through rename.
 */
#include "models/connection_panel_model.h"

#include <QClipboard>
#include <QGuiApplication>

#include "lumacast_ui/ui_strings.h"
#include "rows/connection_panel.h"
#include "rows/connection_text.h"
#include "receiver_controller.h"
#include "toolkit/detached.h"

namespace tavio::app {

ConnectionPanelModel::ConnectionPanelModel(ReceiverController& controller, lumacast::UiStrings& strings,
                                           QObject* parent)
    : PanelModel(controller, strings, parent) {
  // The rows show the active phone's link and the pipeline's statistics; the header does not.
  connect(&controller_.phones(), &ReceiverPhones::changed, this, &ConnectionPanelModel::refresh);
  connect(&controller_.phones(), &ReceiverPhones::linkStatsChanged, this, &ConnectionPanelModel::refresh);
  connect(&controller_.poll(), &ReceiverPoll::changed, this, &ConnectionPanelModel::refresh);
  connect(&controller_.phones(), &ReceiverPhones::changed, this, &ConnectionPanelModel::headerChanged);
  // The certificate and PIN lines are worded from texts(), so a new language has to make QML read
  // them again.
  connect(&strings_, &lumacast::UiStrings::changed, this, &ConnectionPanelModel::headerChanged);
  refresh();
}

QString ConnectionPanelModel::pairingUri() const {
  // Any stored mode other than "browser" gives the app's link.
  return pairingMode() == QLatin1String("browser") ? controller_.phones().browserUri()
                                                   : controller_.phones().pairingUri();
}

QString ConnectionPanelModel::pairingMode() const { return QString::fromStdString(controller_.store().pairingMode()); }

QString ConnectionPanelModel::certificateLine() const {
  // The last argument picks the form of the fingerprint: false here for the shortened one, true
  // below for the whole.
  return browserCertificateLine(texts(), controller_.phones().certificateFingerprint(), false);
}

QString ConnectionPanelModel::certificateLineFull() const {
  return browserCertificateLine(texts(), controller_.phones().certificateFingerprint(), true);
}

void ConnectionPanelModel::setPairingMode(const QString& mode) {
  // Choosing the current mode again neither writes the store nor makes the bindings read the
  // header again.
  if (mode == pairingMode()) return;
  controller_.store().setPairingMode(mode.toStdString());
  // No signal of the store is connected here, so the new link has to be announced by hand.
  Q_EMIT headerChanged();
}

void ConnectionPanelModel::copyLink() const { QGuiApplication::clipboard()->setText(pairingUri()); }

void ConnectionPanelModel::copyFingerprint() const {
  // The bare fingerprint is copied, without the warning text that certificateLineFull puts around
  // it.
  QGuiApplication::clipboard()->setText(controller_.phones().certificateFingerprint());
}

QString ConnectionPanelModel::pinLine() const {
  return connectionPinLine(texts(), controller_.phones().pin(), pinRequired());
}

bool ConnectionPanelModel::pinRequired() const { return controller_.store().requirePin(); }

QString ConnectionPanelModel::receiverName() const {
  return QString::fromStdString(controller_.store().receiverName());
}

std::vector<PanelSection> ConnectionPanelModel::build(const lumacast::TavioStrings& texts) const {
  const Store& store = controller_.store();
  ConnectionPanelInput input;
  input.receiverName = receiverName();
  input.addresses = controller_.phones().addresses();
  input.port = controller_.phones().port();
  input.requirePin = store.requirePin();
  // There may be no bridge, or a bridge without an adb path. In both cases usbDevices keeps its
  // initial value; a count, which can be 0, is set only when adb was found.
  if (const AdbBridge* adb = controller_.phones().adb(); adb && adb->adbPath()) {
    input.usbDevices = static_cast<int>(adb->devices().size());
  }
  input.trusted = store.trusted();
  input.deviceNames = store.deviceNames();
  // Stays unset without an active phone; the pipeline's statistics below are filled in either way.
  if (const auto active = controller_.phones().active()) input.activeLink = active->stats();
  input.pipeline = controller_.poll().stats();
  return connectionPanelSections(texts, input);
}

void ConnectionPanelModel::set(const QString& id, const QVariant& value) {
  if (id == kRequirePinRow) toolkit::detached(&controller_.phones(), &ReceiverPhones::setRequirePin, value.toBool());
}

void ConnectionPanelModel::activate(const QString& id) {
  if (id == kRenameRow) {
    Q_EMIT renameRequested();
  } else if (id == kRefreshRow) {
    toolkit::detached(&controller_.phones(), &ReceiverPhones::refreshAddresses);
  } else if (id == kNewPinRow) {
    toolkit::detached(&controller_.phones(), &ReceiverPhones::rotatePin);
  } else if (id.startsWith(kForgetPrefix)) {
    // The rest of the id after the prefix names the device: for a prefix of 7 characters, mid(7)
    // drops exactly those and keeps what follows.
    toolkit::detached(&controller_.phones(), &ReceiverPhones::forgetDevice, id.mid(kForgetPrefix.size()));
  }
}

void ConnectionPanelModel::rename(const QString& text) {
  if (const auto name = renamedReceiver(text)) toolkit::detached(&controller_.phones(), &ReceiverPhones::rename, *name);
}

}  // namespace tavio::app

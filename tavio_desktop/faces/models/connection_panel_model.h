// The connection panel in front of the controller: the pairing code and PIN line on top (following
// the phones' changes), then the rows of connectionPanelSections, rebuilt on every change of the
// phones, of their link statistics, of the pipeline's statistics and of the language. QML binds to
// it. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include "models/panel_model.h"

namespace lumacast {
class UiStrings;
}

namespace tavio::app {

class ReceiverController;

class ConnectionPanelModel : public tavio::app::PanelModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window's")
  // What the QR code and the copy button give: the app's pairing link, or in browser mode the
  // browser link.
  Q_PROPERTY(QString pairingUri READ pairingUri NOTIFY headerChanged)
  // "app" or "browser", as stored.
  Q_PROPERTY(QString pairingMode READ pairingMode NOTIFY headerChanged)
  // In browser mode: the certificate warning with the shortened fingerprint, and in full.
  Q_PROPERTY(QString certificateLine READ certificateLine NOTIFY headerChanged)
  Q_PROPERTY(QString certificateLineFull READ certificateLineFull NOTIFY headerChanged)
  // "PIN  123 456" while a PIN is required, else "No PIN needed".
  Q_PROPERTY(QString pinLine READ pinLine NOTIFY headerChanged)
  Q_PROPERTY(bool pinRequired READ pinRequired NOTIFY headerChanged)
  Q_PROPERTY(QString receiverName READ receiverName NOTIFY headerChanged)

 public:
  ConnectionPanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  QString pairingUri() const;
  QString pairingMode() const;
  QString certificateLine() const;
  QString certificateLineFull() const;
  QString pinLine() const;
  bool pinRequired() const;
  QString receiverName() const;

  // A switch of the panel changed.
  void set(const QString& id, const QVariant& value) override;
  // A row or its button was pressed. The name row asks the view for the rename dialog.
  void activate(const QString& id) override;
  // The rename dialog was saved with this text: a name left after trimming renames the receiver
  // (and restarts its server); only spaces change nothing.
  Q_INVOKABLE void rename(const QString& text);
  // The choice above the QR code ("app" or "browser"); stored.
  Q_INVOKABLE void setPairingMode(const QString& mode);
  // Puts the shown link, or the full fingerprint, on the clipboard.
  Q_INVOKABLE void copyLink() const;
  Q_INVOKABLE void copyFingerprint() const;

 Q_SIGNALS:
  // The QR code, PIN line or name may have changed.
  void headerChanged();
  void renameRequested();

 private:
  std::vector<PanelSection> build(const lumacast::TavioStrings& texts) const override;
};

}  // namespace tavio::app

// The connection panel in front of the controller: the pairing code and PIN line on top, then the
// rows of connectionPanelSections; rebuilt on every change of the controller or the language.
// QML binds to it. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace lumacast {
class UiStrings;
}

namespace tavio::app {

class ReceiverController;

class ConnectionPanelModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString pairingUri READ pairingUri NOTIFY changed)
  // "PIN  123 456" while a PIN is required, else "No PIN needed".
  Q_PROPERTY(QString pinLine READ pinLine NOTIFY changed)
  Q_PROPERTY(bool pinRequired READ pinRequired NOTIFY changed)
  Q_PROPERTY(QString receiverName READ receiverName NOTIFY changed)
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

 public:
  ConnectionPanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  QString pairingUri() const;
  QString pinLine() const;
  bool pinRequired() const;
  QString receiverName() const;
  QVariantList sections() const;

  // A switch of the panel changed.
  Q_INVOKABLE void set(const QString& id, const QVariant& value);
  // A row or its button was pressed. The name row asks the view for the rename dialog.
  Q_INVOKABLE void activate(const QString& id);
  // The rename dialog was saved with this text: a name left after trimming renames the receiver
  // (and restarts its server); only spaces change nothing.
  Q_INVOKABLE void rename(const QString& text);

 Q_SIGNALS:
  void changed();
  void renameRequested();

 private:
  ReceiverController& controller_;
  lumacast::UiStrings& strings_;
};

}  // namespace tavio::app

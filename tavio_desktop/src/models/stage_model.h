// What the stage shows, in front of the controller. So far the waiting card: shown while no phone
// is connected, with the pairing link (drawn as a QR code by QrImageProvider), the PIN line and
// the first three address lines. QML binds to it. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace lumacast {
class UiStrings;
}

namespace tavio::app {

class ReceiverController;

class StageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
  Q_PROPERTY(QString pairingUri READ pairingUri NOTIFY changed)
  // The grouped PIN while one is required (drawn large), else "No PIN needed".
  Q_PROPERTY(QString pinLine READ pinLine NOTIFY changed)
  Q_PROPERTY(bool pinRequired READ pinRequired NOTIFY changed)
  Q_PROPERTY(QStringList addressLines READ addressLines NOTIFY changed)

 public:
  StageModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  bool waiting() const;
  QString pairingUri() const;
  QString pinLine() const;
  bool pinRequired() const;
  QStringList addressLines() const;

 Q_SIGNALS:
  void changed();

 private:
  ReceiverController& controller_;
  lumacast::UiStrings& strings_;
};

}  // namespace tavio::app

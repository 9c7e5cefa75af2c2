// What the stage shows, in front of the controller: the waiting card while no phone is connected
// (the pairing link, drawn as a QR code by QrImageProvider, the PIN line and the first three
// address lines), else the live picture: the processed preview texture with the output's aspect,
// or, while there is none, the shown phone's own renderer. QML binds to it. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

#include "models/status_pill_model.h"
#include "models/value_list_model.h"

namespace lumacast {
class UiStrings;
}

namespace tavio::app {

class PhoneSlot;
class ReceiverController;

class StageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window's")
  Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
  Q_PROPERTY(QString pairingUri READ pairingUri NOTIFY changed)
  // The grouped PIN while one is required (drawn large), else "No PIN needed".
  Q_PROPERTY(QString pinLine READ pinLine NOTIFY changed)
  Q_PROPERTY(bool pinRequired READ pinRequired NOTIFY changed)
  // The first three address lines, one line each.
  Q_PROPERTY(QString addressText READ addressText NOTIFY changed)
  // Texture ids as numbers (QML has no 64-bit integers); -1 when there is none.
  Q_PROPERTY(double previewTextureId READ previewTextureId NOTIFY changed)
  Q_PROPERTY(double phoneTextureId READ phoneTextureId NOTIFY changed)
  // Output width / height: the picture's shape.
  Q_PROPERTY(double outputAspect READ outputAspect NOTIFY changed)
  // High-quality scaling of the preview unless the preview mode is "performance".
  Q_PROPERTY(bool smoothPreview READ smoothPreview NOTIFY changed)
  // Applied to the phone's own renderer only (the preview has them already).
  Q_PROPERTY(bool mirror READ mirror NOTIFY changed)
  Q_PROPERTY(bool flip READ flip NOTIFY changed)
  // The control bar's buttons in order; roles key, icon, tooltip, selected, danger, label, busy,
  // accessibleName.
  Q_PROPERTY(tavio::app::ValueListModel* controlBar READ controlBar CONSTANT)
  // The shown phone's status pill.
  Q_PROPERTY(tavio::app::StatusPillModel* pill READ pill CONSTANT)
  // The frame tap is missing while the shown phone's stream has arrived and no frame comes in.
  Q_PROPERTY(bool frameTapWarning READ frameTapWarning NOTIFY changed)
  // With more than one phone, a button each in slot order: {name, icon, selected}; else empty.
  Q_PROPERTY(QVariantList phoneButtons READ phoneButtons NOTIFY changed)

 public:
  StageModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  bool waiting() const;
  QString pairingUri() const;
  QString pinLine() const;
  bool pinRequired() const;
  QStringList addressLines() const;
  QString addressText() const { return addressLines().join(QLatin1Char('\n')); }
  double previewTextureId() const;
  double phoneTextureId() const;
  double outputAspect() const;
  bool smoothPreview() const;
  bool mirror() const;
  bool flip() const;
  ValueListModel* controlBar() { return &controlBar_; }
  StatusPillModel* pill() { return &pill_; }
  QVariantList phoneButtons() const;
  bool frameTapWarning() const;

  // A control bar button by its key, as in controlBar.
  Q_INVOKABLE void press(const QString& key);
  // A click at (x, y) on the picture of the given size: the shown phone focuses and exposes
  // there when it offers a focus or exposure point (one patch), else nothing is sent.
  Q_INVOKABLE void focusAt(double x, double y, double width, double height);
  // The phone button at `index` of phoneButtons: that phone becomes the active one.
  Q_INVOKABLE void choosePhone(int index);

 Q_SIGNALS:
  void changed();

 private:
  // The active phone, or the first while none is.
  std::shared_ptr<PhoneSlot> shown() const;
  // The control bar's buttons and the pill as the shown phone has them now.
  void updateControlBar();
  void updatePill();

  ReceiverController& controller_;
  lumacast::UiStrings& strings_;
  ValueListModel controlBar_;
  StatusPillModel pill_;
};

}  // namespace tavio::app

// The camera panel in front of the controller: its sections (camera_panel.h) for QML, rebuilt when
// the controller or the language changes, and what the user does with them: choosing the active
// phone, disconnecting one, the picture-in-picture source, and the active phone's controls, each
// sent to the phone as a one-key settings patch. Main thread.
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
struct CameraPanelInput;

class CameraPanelModel : public QObject {
  Q_OBJECT
  // sectionsToVariant of cameraPanelSections; changed() only when they differ.
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

 public:
  CameraPanelModel(ReceiverController& controller, lumacast::UiStrings& strings, QObject* parent = nullptr);

  const QVariantList& sections() const { return sections_; }

  // "pipSource" updates the requested output; any other id is a phone control of the active phone.
  Q_INVOKABLE void set(const QString& id, const QVariant& value);
  // A phone row makes that phone active; its button disconnects it.
  Q_INVOKABLE void activate(const QString& id);

 Q_SIGNALS:
  void changed();

 private:
  CameraPanelInput input() const;
  void rebuild();

  ReceiverController& controller_;
  lumacast::UiStrings& strings_;
  QVariantList sections_;
};

}  // namespace tavio::app

// The string table as QML sees it: one object the app registers, whose `texts` map holds every
// key's text in the current language, so bindings such as `Strings.texts.camera` follow a
// language change. Lives on the main (GUI) thread.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include "lumacast_ui/tavio_strings.h"

namespace lumacast {

class UiStrings : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the app's")
  Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
  // A plain variant to QML (the same object as the map): the tools that check bindings would
  // look each key up among QVariantMap's own members.
  Q_PROPERTY(QVariant texts READ textTable NOTIFY changed)

 public:
  explicit UiStrings(const QString& language, QObject* parent = nullptr);

  QString language() const { return strings_.language(); }
  // Emits changed() only when the code differs.
  void setLanguage(const QString& language);

  const QVariantMap& texts() const { return texts_; }
  QVariant textTable() const { return texts_; }
  Q_INVOKABLE QString t(const QString& key, const QVariantMap& args = {}) const;

 Q_SIGNALS:
  void changed();

 private:
  TavioStrings strings_;
  QVariantMap texts_;
};

}  // namespace lumacast

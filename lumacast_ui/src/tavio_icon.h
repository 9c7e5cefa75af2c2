// TavioIcon: one of this package's monochrome icons (icons/<name>.svg), drawn in one colour at the
// item's size. Painted on the CPU so it looks the same under every scene graph backend, the
// software one included. Main thread (QML); paint() runs where the scene graph asks for it.
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QSvgRenderer>

namespace lumacast {

class TavioIcon : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

 public:
  explicit TavioIcon(QQuickItem* parent = nullptr);

  // Where the icon called name is stored in the module's resources.
  static QString pathOf(const QString& name);

  QString name() const { return name_; }
  void setName(const QString& name);
  QColor color() const { return color_; }
  void setColor(const QColor& color);

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void nameChanged();
  void colorChanged();

 private:
  QString name_;
  QColor color_ = Qt::white;
  QSvgRenderer renderer_;
};

}  // namespace lumacast

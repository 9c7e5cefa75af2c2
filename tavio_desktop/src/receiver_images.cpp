// The output's pictures: the replacement background, the overlay, the placeholder the system
// camera shows while no phone sends, and the language its caption is drawn in.
#include "receiver_output.h"

#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>

#include "images.h"
#include "lumacast_ui/tavio_strings.h"

namespace tavio::app {

namespace {

std::optional<std::string> toStd(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return text->toStdString();
}

}  // namespace

QCoro::Task<> ReceiverOutput::setBackgroundImage(const QString& path, bool save) {
  QPointer<ReceiverOutput> self(this);
  if (save) store_.setBackgroundImagePath(path.toStdString());
  // When the file cannot be loaded nothing is sent to the native side, but changed() still
  // follows.
  if (std::optional<RgbaImage> image = loadRgba(path)) {
    co_await native_.setBackgroundImage(image->rgba, image->width, image->height);
    if (!self) co_return;
  }
  Q_EMIT changed();
}

QCoro::Task<> ReceiverOutput::setOverlayImage(const std::optional<QString>& path, bool save) {
  QPointer<ReceiverOutput> self(this);
  if (save) store_.setOverlayImagePath(toStd(path));
  if (!path) {
    co_await native_.setOverlay(std::nullopt);
    if (!self) co_return;
    Q_EMIT changed();
    co_return;
  }
  // The overlay is sized and placed for the output it goes on.
  const int height = effective().height;
  // Both sizes follow the effective height, so a 4320-line request is treated as 2160. At 1080
  // lines the size passed here is 432 and the margin below is 32 (32.4 rounded).
  std::optional<RgbaImage> image = loadRgba(*path, static_cast<int>(std::lround(0.4 * height)));
  if (!image) co_return;
  const int margin = static_cast<int>(std::lround(0.03 * height));
  OutputBitmap overlay{image->rgba, image->width, image->height, margin, margin, 1.0};
  co_await native_.setOverlay(std::move(overlay));
  if (!self) co_return;
  Q_EMIT changed();
}

// Passes save = false because the paths have just come from the store. The second wait needs no
// check, as nothing after it touches this object.
QCoro::Task<> ReceiverOutput::loadStoredImages() {
  QPointer<ReceiverOutput> self(this);
  if (const auto background = store_.backgroundImagePath()) {
    co_await setBackgroundImage(QString::fromStdString(*background), false);
    if (!self) co_return;
  }
  if (const auto overlay = store_.overlayImagePath()) {
    co_await setOverlayImage(QString::fromStdString(*overlay), false);
  }
}

QString ReceiverOutput::language() const {
  if (const auto stored = store_.language()) return QString::fromStdString(*stored);
  // Only the system's name is cut, at the first underscore or hyphen; a stored code is returned
  // whole. "pt_BR" gives "pt", and a name with neither, such as "C", stays as it is.
  return QLocale::system().name().section(QRegularExpression(QStringLiteral("[_-]")), 0, 0);
}

QCoro::Task<> ReceiverOutput::setLanguage(const std::optional<QString>& code) {
  QPointer<ReceiverOutput> self(this);
  // Stored before the placeholder is drawn, because sendPlaceholder() takes its language from the
  // store through language().
  store_.setLanguage(toStd(code));
  co_await sendPlaceholder();
  if (!self) co_return;
  Q_EMIT changed();
}

// Does not emit changed(); start() and setLanguage() do that once their own work is done.
QCoro::Task<> ReceiverOutput::sendPlaceholder() {
  RgbaImage placeholder = renderPlaceholder(lumacast::TavioStrings(language()).t(QStringLiteral("vcamWaiting")));
  co_await native_.setPlaceholder(placeholder.rgba, placeholder.width, placeholder.height);
}

}  // namespace tavio::app

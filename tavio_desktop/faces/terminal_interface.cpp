/*
 * Prints the pairing details and the notices of a receiver as text. Change signals from the phones
 * and the output lead to onChanged(), which stays silent until begin() has run, then builds the
 * details in the current language and compares them with shown_ before printing. Notices go
 * straight to write() and do not wait for begin().
 */
#include "terminal_interface.h"

#include <unistd.h>

#include "lumacast_ui/tavio_strings.h"
#include "rows/notice_text.h"
#include "rows/stage_text.h"
#include "qr_code.h"
#include "receiver_controller.h"

namespace tavio::app {

// A file or pipe is not a terminal, so colour_ is then false and the output gets no escape
// sequences.
TerminalInterface::TerminalInterface(ReceiverController& controller, std::FILE* out)
    : controller_(controller), out_(out), colour_(isatty(fileno(out))) {
  connect(&controller_.phones(), &ReceiverPhones::changed, this, &TerminalInterface::onChanged);
  connect(&controller_.output(), &ReceiverOutput::changed, this, &TerminalInterface::onChanged);
  connect(&controller_, &ReceiverController::notices, this, &TerminalInterface::onNotice);
}

void TerminalInterface::begin() {
  begun_ = true;
  onChanged();
}

void TerminalInterface::onChanged() {
  if (!begun_) return;
  const lumacast::TavioStrings strings(controller_.output().language());
  const QString uri = controller_.phones().pairingUri();
  const QString pin = controller_.store().requirePin() ? strings.t(QStringLiteral("pin")) + QStringLiteral(": ") +
                                                             pinInGroups(controller_.phones().pin())
                                                       : strings.t(QStringLiteral("pinOff"));
  // The browser links and the certificate a browser will ask about, for phones without the app.
  const QString browser =
      strings.t(QStringLiteral("browserLinkLine"), {{QStringLiteral("link"), controller_.phones().browserUri()}}) +
      QLatin1Char('\n') +
      strings.t(QStringLiteral("usbBrowserLinkLine"),
                {{QStringLiteral("link"), controller_.phones().usbBrowserUri()}}) +
      QLatin1Char('\n') +
      strings.t(QStringLiteral("fingerprintLine"),
                {{QStringLiteral("fingerprint"), controller_.phones().certificateFingerprint()}}) +
      QLatin1Char('\n');
  const QString details = uri + QLatin1Char('\n') + pin + QLatin1Char('\n') + browser;
  // The labels are part of the comparison, so a change of language that alters them prints
  // everything again, while a signal that alters none of this text prints nothing.
  if (details == shown_) return;
  shown_ = details;
  QString text = QLatin1Char('\n') + uri + QLatin1Char('\n');
  // When no QR code can be made, the link, the PIN and the browser lines are still printed.
  if (const auto qr = encodeQr(uri)) {
    QString code = qrHalfBlocks(*qr);
    // Light modules are drawn as text, so the code needs light text on a dark background.
    if (colour_) code.replace(QLatin1Char('\n'), QStringLiteral("\x1b[0m\n\x1b[97;40m")).prepend(QStringLiteral("\x1b[97;40m"));
    // The replacement also opened the colours after the last newline, where they would tint the
    // PIN below; cutting those 8 characters relies on the code ending in a newline.
    if (colour_) code.chop(QStringLiteral("\x1b[97;40m").size());
    text += code;
  }
  text += pin + QLatin1Char('\n') + browser;
  write(text);
}

void TerminalInterface::onNotice(const Notice& notice) {
  write(noticeText(lumacast::TavioStrings(controller_.output().language()), notice) + QLatin1Char('\n'));
}

void TerminalInterface::write(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out_);
  std::fflush(out_);
}

}  // namespace tavio::app

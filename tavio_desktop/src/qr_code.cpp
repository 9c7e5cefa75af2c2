/*
 * Encodes a text with libqrencode into a plain matrix, and draws such a matrix as lines of block
 * characters.
 */
#include "qr_code.h"

#include <qrencode.h>

#include <memory>

namespace tavio::app {

std::optional<QrMatrix> encodeQr(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // Version 0 leaves the choice of size to the library, and the final 1 keeps upper and lower case
  // apart.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
  if (!code) return std::nullopt;
  QrMatrix qr;
  qr.size = code->width;
  qr.dark.resize(static_cast<size_t>(qr.size) * qr.size);
  // Bit 0 of each byte is the module's colour; the other bits describe its role.
  for (size_t i = 0; i < qr.dark.size(); ++i) qr.dark[i] = code->data[i] & 1;
  return qr;
}

QString qrHalfBlocks(const QrMatrix& qr, int quiet) {
  const int first = -quiet;
  const int end = qr.size + quiet;
  QString out;
  // With size 21 and quiet 2, y runs from -2 to 22: 25 rows in 13 lines. The last line has no
  // second row, so its lower half counts as light.
  for (int y = first; y < end; y += 2) {
    for (int x = first; x < end; ++x) {
      const bool topLight = !qr.at(x, y);
      const bool bottomLight = y + 1 >= end || !qr.at(x, y + 1);
      if (topLight && bottomLight) {
        out += QChar(0x2588);  // full block
      } else if (topLight) {
        out += QChar(0x2580);  // upper half
      } else if (bottomLight) {
        out += QChar(0x2584);  // lower half
      } else {
        out += QLatin1Char(' ');
      }
    }
    out += QLatin1Char('\n');
  }
  return out;
}

}  // namespace tavio::app

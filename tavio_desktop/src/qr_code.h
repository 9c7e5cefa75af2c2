// QR codes of the pairing link: the module matrix (error correction level L, the smallest version
// that holds the text) and its drawing for a terminal. Any thread.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tavio::app {

struct QrMatrix {
  int size = 0;            // modules per side
  std::vector<bool> dark;  // size * size, row by row

  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < size && y < size && dark[y * size + x]; }
};

// None when the text does not fit any version.
std::optional<QrMatrix> encodeQr(const QString& text);

// The code drawn with Unicode half blocks, two module rows per line, light modules as blocks
// (terminals draw text light on dark), inside a light quiet zone of `quiet` modules.
QString qrHalfBlocks(const QrMatrix& qr, int quiet = 2);

}  // namespace tavio::app

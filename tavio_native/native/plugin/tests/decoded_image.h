// Decodes a picture file with an independent decoder (PIL from Debian's Python) for comparison.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace testframes {

struct Decoded {
  bool ok = false;
  std::string format;  // "JPEG", "PNG", ...
  std::string mode;    // "RGB", "RGBA", ...
  int width = 0;
  int height = 0;
  bool transparency = false;   // an alpha channel or a transparent colour
  std::vector<uint8_t> rgb;    // R, G, B, rows packed
};

inline Decoded Decode(const std::string& path) {
  Decoded decoded;
  const std::string raw = path + ".rgb";
  const std::string command = std::string(TAVIO_PYTHON) +
                              " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                              "print(im.format, im.mode, im.width, im.height, "
                              "int('A' in im.getbands() or 'transparency' in im.info)); "
                              "open(sys.argv[2], 'wb').write(im.convert('RGB').tobytes())\" '" +
                              path + "' '" + raw + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return decoded;
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  if (pclose(pipe) != 0 || !got) return decoded;
  std::istringstream fields(line);
  int transparency = 0;
  fields >> decoded.format >> decoded.mode >> decoded.width >> decoded.height >> transparency;
  decoded.transparency = transparency != 0;
  std::ifstream in(raw, std::ios::binary);
  decoded.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(raw.c_str());
  decoded.ok = decoded.rgb.size() == static_cast<size_t>(decoded.width) * decoded.height * 3;
  return decoded;
}

// Largest difference of any R, G or B value between a decoded picture and a B, G, R, A frame.
inline int MaxDifference(const Decoded& decoded, const std::vector<uint8_t>& bgra) {
  int worst = 0;
  for (size_t i = 0; i * 3 < decoded.rgb.size() && i * 4 < bgra.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      const int diff = std::abs(static_cast<int>(decoded.rgb[i * 3 + c]) - static_cast<int>(bgra[i * 4 + 2 - c]));
      worst = std::max(worst, diff);
    }
  }
  return worst;
}

// Mean difference of the R, G and B values, for lossy pictures with sharp edges.
inline double MeanDifference(const Decoded& decoded, const std::vector<uint8_t>& bgra) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = 0; i * 3 < decoded.rgb.size() && i * 4 < bgra.size(); ++i) {
    for (int c = 0; c < 3; ++c, ++count) {
      sum += std::abs(static_cast<int>(decoded.rgb[i * 3 + c]) - static_cast<int>(bgra[i * 4 + 2 - c]));
    }
  }
  return count == 0 ? 255 : sum / static_cast<double>(count);
}

}  // namespace testframes

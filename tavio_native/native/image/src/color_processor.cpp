/*
 * Turns a set of colour adjustments into three byte tables and one fixed-point 3 x 4 matrix, then
 * runs frames through them. Configure does the floating-point work up front: exposure, contrast,
 * brightness, temperature, tint and gamma go into the tables, saturation, hue and the look into
 * the matrix. Apply then needs only lookups and integer sums per pixel, tables first, and skips a
 * stage that would change nothing. Configure must not run alongside Apply, because the workers
 * read the members it writes.
 */
#include "tavio/image/color_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "tavio/image/parallel_for.h"
#include "vector_clones.h"

namespace tavio {
namespace {

using Mat3 = std::array<std::array<float, 3>, 3>;  // R, G, B order

constexpr float kLumaWeights[3] = {0.2126f, 0.7152f, 0.0722f};
constexpr float kMatrixEpsilon = 0.0001f;

Mat3 Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

// With colours as column vectors the product applies b first, then a.
Mat3 Multiply(const Mat3& a, const Mat3& b) {
  Mat3 m{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  }
  return m;
}

// Mixes each channel with the luma: s = 0 gives grey, 1 the unchanged colour, more than 1 stronger
// colour. The weights add up to 1, so each row adds up to `scale` and greys stay grey.
Mat3 Saturation(float s, float scale = 1) {
  Mat3 m{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      m[i][j] = (1 - s) * kLumaWeights[j];
      if (i == j) m[i][j] += s;
      m[i][j] *= scale;
    }
  }
  return m;
}

Mat3 LumaRows(float scale) {
  Mat3 m{};
  for (auto& row : m) {
    for (int j = 0; j < 3; ++j) row[j] = scale * kLumaWeights[j];
  }
  return m;
}

Mat3 Diagonal(float r, float g, float b) { return {{{r, 0, 0}, {0, g, 0}, {0, 0, b}}}; }

// The W3C Filter Effects hueRotate matrix.
Mat3 HueRotation(float degrees) {
  // Exactly the identity at 0. At other angles the cosine and sine terms cancel within each row,
  // which still adds up to 1, so greys keep their value.
  if (degrees == 0) return Identity();
  const float radians = degrees * std::numbers::pi_v<float> / 180;
  const float c = std::cos(radians);
  const float n = std::sin(radians);
  return {{{0.213f + 0.787f * c - 0.213f * n, 0.715f - 0.715f * c - 0.715f * n,
            0.072f - 0.072f * c + 0.928f * n},
           {0.213f - 0.213f * c + 0.143f * n, 0.715f + 0.285f * c + 0.140f * n,
            0.072f - 0.072f * c - 0.283f * n},
           {0.213f - 0.213f * c - 0.787f * n, 0.715f - 0.715f * c + 0.715f * n,
            0.072f + 0.928f * c + 0.072f * n}}};
}

// Look matrix and offset by index; false for "none" and unknown indexes.
bool Look(int32_t index, Mat3& m, float& offset) {
  // In units of the 0..1 channel range. When the result is false, m is not written and must not be
  // read.
  offset = 0;
  switch (index) {
    case 1: m = LumaRows(1); return true;
    case 2:
      m = {{{0.393f, 0.769f, 0.189f}, {0.349f, 0.686f, 0.168f}, {0.272f, 0.534f, 0.131f}}};
      return true;
    case 3: m = Saturation(1.4f); return true;
    case 4: m = Diagonal(1.1f, 1.02f, 0.88f); return true;
    case 5: m = Diagonal(0.9f, 1.0f, 1.12f); return true;
    case 6: m = Saturation(0.75f, 0.85f); offset = 0.08f; return true;
    case 7: m = LumaRows(1.3f); offset = -0.12f; return true;
    case 8: m = Saturation(1.2f, 1.08f); offset = -0.03f; return true;
    case 9: m = Diagonal(-1, -1, -1); offset = 1; return true;
    default: return false;
  }
}

int32_t Fixed(float v) { return static_cast<int32_t>(std::round(v)); }

TAVIO_VECTOR_CLONES
void LookupRow(uint8_t* p, int count, const uint8_t* tb, const uint8_t* tg, const uint8_t* tr) {
  for (int x = 0; x < count; ++x, p += 4) {
    p[0] = tb[p[0]];
    p[1] = tg[p[1]];
    p[2] = tr[p[2]];
  }
}

inline uint32_t ClampUnit(int32_t x) {
  // From 12-bit fixed point to a byte, rounding down. Sums below 4096, negative ones included,
  // give 0.
  const int32_t v = x >> 12;
  return static_cast<uint32_t>(x > 4095 ? (v < 255 ? v : 255) : 0);
}

TAVIO_VECTOR_CLONES
void MatrixRow(uint8_t* row, int count, const ColorProcessor::Matrix& m) {
  const int32_t m00 = m[0][0], m01 = m[0][1], m02 = m[0][2], o0 = m[0][3];
  const int32_t m10 = m[1][0], m11 = m[1][1], m12 = m[1][2], o1 = m[1][3];
  const int32_t m20 = m[2][0], m21 = m[2][1], m22 = m[2][2], o2 = m[2][3];
  for (int x = 0; x < count; ++x) {
    uint32_t px;
    std::memcpy(&px, row + static_cast<size_t>(x) * 4, 4);
    const int32_t b = static_cast<int32_t>(px & 255);
    const int32_t g = static_cast<int32_t>((px >> 8) & 255);
    const int32_t r = static_cast<int32_t>((px >> 16) & 255);
    const uint32_t nb = ClampUnit(m00 * b + m01 * g + m02 * r + o0);
    const uint32_t ng = ClampUnit(m10 * b + m11 * g + m12 * r + o1);
    const uint32_t nr = ClampUnit(m20 * b + m21 * g + m22 * r + o2);
    px = (px & 0xff000000u) | nb | (ng << 8) | (nr << 16);
    std::memcpy(row + static_cast<size_t>(x) * 4, &px, 4);
  }
}

}  // namespace

void ColorProcessor::Configure(const Adjustments& adj) {
  adjustments_ = adj;
  identity_ = adj.IsIdentity();
  // The tables, the matrix and their flags keep the values of the previous call here, so they mean
  // nothing while identity_ is set.
  if (identity_) return;

  const float e = std::exp2(adj.exposure);
  // The slope around mid grey: contrast 1 gives 2.5, -1 gives 0, which flattens the channel.
  const float t = adj.contrast >= 0 ? 1.5f * adj.contrast + 1 : adj.contrast + 1;
  const float p = 1 / std::max(adj.gamma, 0.1f);
  // In B, G, R order, like the tables: a positive temperature lowers blue and raises red.
  const float scale[3] = {1 - 0.12f * adj.temperature, 1 - 0.1f * adj.tint,
                          1 + 0.12f * adj.temperature};
  tables_identity_ = true;
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 256; ++i) {
      // Brightness is added after the contrast slope and so is not scaled by it. With contrast 0.5
      // and the rest neutral, 64 becomes (0.251 - 0.5) * 1.75 + 0.5 = 0.064, stored as 16.
      float v = (adj.brightness * 0.4f +
                 ((static_cast<float>(i) / 255 * e - 0.5f) * t + 0.5f)) * scale[k];
      // Clamped before the power, since a negative base with a fractional exponent gives NaN.
      v = std::pow(std::clamp(v, 0.0f, 1.0f), p);
      tables_[k][i] = static_cast<uint8_t>(std::round(std::clamp(v, 0.0f, 1.0f) * 255));
      tables_identity_ = tables_identity_ && tables_[k][i] == i;
    }
  }

  const Mat3 s = Saturation(adj.saturation + 1);
  const Mat3 h = HueRotation(adj.hue);
  Mat3 look = Identity();
  float offset = 0;
  Mat3 lk;
  float lo = 0;
  if (Look(adj.filter, lk, lo)) {
    const float d = std::clamp(adj.filterStrength, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) look[i][j] = d * lk[i][j] + (1 - d) * (i == j ? 1.0f : 0.0f);
    }
    // To byte values in 12-bit fixed point. Look 9 at full strength gives 1044480, so 200 becomes
    // (1044480 - 4096 * 200) >> 12 = 55.
    offset = lo * d * 255 * 4096;
  }
  // Saturation acts first, then hue, then the look.
  const Mat3 m = Multiply(Multiply(look, h), s);

  const int32_t fixed_offset = Fixed(offset);
  matrix_active_ = fixed_offset != 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const float deviation = i == j ? m[i][j] - 1 : m[i][j];
      // A deviation of 0.0001 is 0.41 of a fixed-point step, so smaller ones would round to the
      // identity anyway.
      matrix_active_ = matrix_active_ || std::fabs(deviation) > kMatrixEpsilon;
      // Stored in blue, green, red order.
      matrix_[2 - i][2 - j] = Fixed(4096 * m[i][j]);
    }
    matrix_[2 - i][3] = fixed_offset;
  }
}

void ColorProcessor::Apply(Image& image) const {
  if (changes_nothing() || image.width <= 0 || image.height <= 0) return;
  ParallelFor(image.height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      uint8_t* row = image.row(y);
      if (!tables_identity_) {
        LookupRow(row, image.width, tables_[0].data(), tables_[1].data(), tables_[2].data());
      }
      if (matrix_active_) MatrixRow(row, image.width, matrix_);
    }
  });
}

}  // namespace tavio

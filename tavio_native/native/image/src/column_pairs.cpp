#include "column_pairs.h"

#include <immintrin.h>

#include <cstddef>
#include <cstring>

namespace tavio {
namespace {

// One destination pixel from its column's two sums (left and right, side by side) and the
// column's weights (256 - w, w), alpha 255. The sums carry -32768 each; weighed by
// (256 - w) + w == 256 that is -(128 << 16), so the arithmetic >> 16 of the weighed sum is the
// pixel less 128. No term leaves the range of 2^23.
inline void BlendColumnPair(const int16_t* pair, const int16_t* weights, uint8_t* out) {
  for (int c = 0; c < 3; ++c) {
    out[c] = static_cast<uint8_t>(((pair[c] * weights[0] + pair[4 + c] * weights[1]) >> 16) + 128);
  }
  out[3] = 255;
}

// Column k as four 32-bit results less 128: its pair interleaved l0 r0 l1 r1 ... for the
// multiply-add (SSE2, which every x86-64 processor has).
inline __m128i BlendColumn(const int16_t* sums, const int32_t* offsets, const int16_t* pair_weights, int k) {
  const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + offsets[k]));
  const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pair_weights + static_cast<size_t>(k) * 8));
  return _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8)), w), 16);
}

// Four columns at a time.
__attribute__((target("default")))
void BlendColumns(const int16_t* sums, const int32_t* offsets, const int16_t* pair_weights, int count,
                  uint8_t* out) {
  const __m128i unbias = _mm_set1_epi32(0x00808080);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m128i low =
        _mm_packs_epi32(BlendColumn(sums, offsets, pair_weights, k), BlendColumn(sums, offsets, pair_weights, k + 1));
    const __m128i high =
        _mm_packs_epi32(BlendColumn(sums, offsets, pair_weights, k + 2), BlendColumn(sums, offsets, pair_weights, k + 3));
    const __m128i px = _mm_or_si128(_mm_xor_si128(_mm_packs_epi16(low, high), unbias), opaque);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<size_t>(k) * 4), px);
  }
  for (; k < count; ++k) {
    BlendColumnPair(sums + offsets[k], pair_weights + static_cast<size_t>(k) * 8,
                    out + static_cast<size_t>(k) * 4);
  }
}

// Columns k and k + 1 as eight 32-bit results less 128, as above. Their offsets come in one load:
// loads, not arithmetic, bound this loop.
__attribute__((target("avx2")))
inline __m256i BlendTwoColumns(const int16_t* sums, const int32_t* offsets, const int16_t* pair_weights, int k) {
  const __m256i interleave = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3,
                                              10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  uint64_t both;
  std::memcpy(&both, offsets + k, 8);
  const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + static_cast<uint32_t>(both)));
  const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + (both >> 32)));
  const __m256i pairs = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(left), right, 1), interleave);
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pair_weights + static_cast<size_t>(k) * 8));
  return _mm256_srai_epi32(_mm256_madd_epi16(pairs, w), 16);
}

// Eight columns at a time; the packs leave the pixels (less 128, as signed bytes) in the order
// 0 2 4 6 | 1 3 5 7.
__attribute__((target("avx2")))
void BlendColumns(const int16_t* sums, const int32_t* offsets, const int16_t* pair_weights, int count,
                  uint8_t* out) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i unbias = _mm256_set1_epi32(0x00808080);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i low = _mm256_packs_epi32(BlendTwoColumns(sums, offsets, pair_weights, k),
                                           BlendTwoColumns(sums, offsets, pair_weights, k + 2));
    const __m256i high = _mm256_packs_epi32(BlendTwoColumns(sums, offsets, pair_weights, k + 4),
                                            BlendTwoColumns(sums, offsets, pair_weights, k + 6));
    __m256i px = _mm256_permutevar8x32_epi32(_mm256_packs_epi16(low, high), order);
    px = _mm256_or_si256(_mm256_xor_si256(px, unbias), opaque);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + static_cast<size_t>(k) * 4), px);
  }
  for (; k < count; ++k) {
    BlendColumnPair(sums + offsets[k], pair_weights + static_cast<size_t>(k) * 8,
                    out + static_cast<size_t>(k) * 4);
  }
}

}  // namespace

void BlendColumnPairs(const int16_t* sums, const int32_t* offsets, const int16_t* pair_weights, int count,
                      uint8_t* out) {
  BlendColumns(sums, offsets, pair_weights, count, out);
}

}  // namespace tavio

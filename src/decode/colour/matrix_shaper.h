// The fast form of a plain matrix-and-curves profile to sRGB, beside lcms2's
// transform of the same profile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <lcms2.h>

// A matrix-and-curves profile to sRGB without lcms2's per-pixel machinery
// (which converts some 50 megapixels a second here): each sample to linear
// light by table, one matrix into sRGB's primaries, back by a table. Fixed
// point (linear light in 1/32768, the matrix in 1/16384, the table indexed
// in 1/16384) runs nearly twice as fast as floats. It is used only where it
// agrees with lcms2's transform within 1.
struct MatrixShaper {
  static constexpr int32_t kLinearOne = 1 << 15, kMatrixOne = 1 << 14, kEncodeOne = 1 << 14;
  int32_t linear[3][256];
  int32_t matrix[3][3];
  uint8_t encode[kEncodeOne + 1];

  template <int channels, bool bgr>
  void ConvertAs(uint8_t* p, size_t count) const {
    const int r = bgr ? 2 : 0, b = bgr ? 0 : 2;
    // Locals: the pixels are bytes, which the compiler must assume alias the tables.
    const int32_t m00 = matrix[0][0], m01 = matrix[0][1], m02 = matrix[0][2], m10 = matrix[1][0],
                  m11 = matrix[1][1], m12 = matrix[1][2], m20 = matrix[2][0], m21 = matrix[2][1], m22 = matrix[2][2];
    const int32_t *l0 = linear[0], *l1 = linear[1], *l2 = linear[2];
    const uint8_t* e = encode;
    const auto index = [](int32_t v) {
      v = (v + (1 << 14)) >> 15;
      return v < 0 ? 0 : v > kEncodeOne ? kEncodeOne : v;
    };
    for (size_t i = 0; i < count; ++i, p += channels) {
      const int32_t x = l0[p[r]], y = l1[p[1]], z = l2[p[b]];
      const uint8_t o0 = e[index(m00 * x + m01 * y + m02 * z)], o1 = e[index(m10 * x + m11 * y + m12 * z)],
                    o2 = e[index(m20 * x + m21 * y + m22 * z)];
      p[r] = o0, p[1] = o1, p[b] = o2;
    }
  }

  void Convert(uint8_t* p, size_t count, int channels, bool bgr) const {
    if (channels == 4)
      bgr ? ConvertAs<4, true>(p, count) : ConvertAs<4, false>(p, count);
    else
      bgr ? ConvertAs<3, true>(p, count) : ConvertAs<3, false>(p, count);
  }
};

// The table-and-matrix form of a plain matrix-shaper profile to sRGB; null
// when the profile has LUTs (which lcms2 then uses) or no usable matrix.
std::shared_ptr<MatrixShaper> FastForm(cmsHPROFILE in, cmsHPROFILE srgb);
// True when the fast form gives what lcms2's transform gives, within 1, for
// every level of each channel (the others at 0, 128 and 255) and over a grid
// of the whole cube.
bool Agrees(const MatrixShaper& fast, cmsHTRANSFORM t, int channels, bool bgr);

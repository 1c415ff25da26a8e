// The fast form of a matrix-shaper profile; see matrix_shaper.h.
#include "decode/colour/matrix_shaper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

bool Colorants(cmsHPROFILE profile, double m[3][3]) {
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  for (int c = 0; c < 3; ++c) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
    if (!xyz) return false;
    m[0][c] = xyz->X, m[1][c] = xyz->Y, m[2][c] = xyz->Z;
  }
  return true;
}

bool Invert(const double a[3][3], double out[3][3]) {
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  if (std::abs(det) < 1e-9) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      out[i][j] = (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) / det;
    }
  return true;
}

// Linear light to sRGB's curve, the same for every profile: made once.
const std::vector<uint8_t>& SrgbEncodeTable() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(MatrixShaper::kEncodeOne + 1);
    for (int i = 0; i <= MatrixShaper::kEncodeOne; ++i) {
      const double v = static_cast<double>(i) / MatrixShaper::kEncodeOne;
      const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
      t[i] = static_cast<uint8_t>(std::lround(std::clamp(e, 0.0, 1.0) * 255));
    }
    return t;
  }();
  return table;
}

// The colours the fast form is checked on: every level of each channel with
// the other two at 0, 128 and 255 (so that every entry of every curve table
// is tried), and a grid of every fifteenth level of all three (where the
// matrix leaves the gamut and both forms clip). Opaque where there is alpha;
// made once for each pixel size.
const std::vector<uint8_t>& CheckedColours(int channels) {
  auto make = [](int n) {
    std::vector<uint8_t> in;
    auto add = [&](int r, int g, int b) {
      in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
      if (n == 4) in.push_back(255);
    };
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < 256; ++v)
        for (int p : {0, 128, 255})
          for (int q : {0, 128, 255}) {
            const int rgb[3] = {c == 0 ? v : p, c == 1 ? v : (c == 0 ? p : q), c == 2 ? v : q};
            add(rgb[0], rgb[1], rgb[2]);
          }
    for (int r = 0; r < 256; r += 15)
      for (int g = 0; g < 256; g += 15)
        for (int b = 0; b < 256; b += 15) add(r, g, b);
    return in;
  };
  static const std::vector<uint8_t> three = make(3), four = make(4);
  return channels == 4 ? four : three;
}

}  // namespace

std::shared_ptr<MatrixShaper> FastForm(cmsHPROFILE in, cmsHPROFILE srgb) {
  if (!cmsIsMatrixShaper(in) || cmsIsCLUT(in, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT)) return nullptr;
  for (cmsTagSignature lut : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigDToB0Tag})
    if (cmsIsTag(in, lut)) return nullptr;
  double from[3][3], to[3][3], toInverse[3][3];
  if (!Colorants(in, from) || !Colorants(srgb, to) || !Invert(to, toInverse)) return nullptr;
  auto fast = std::make_shared<MatrixShaper>();
  const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  for (int c = 0; c < 3; ++c) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(in, curves[c]));
    if (!curve) return nullptr;
    for (int v = 0; v < 256; ++v) {
      const double l = cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(v / 255.0));
      fast->linear[c][v] = static_cast<int32_t>(std::lround(std::clamp(l, 0.0, 1.0) * MatrixShaper::kLinearOne));
    }
  }
  // Rows whose sum could overflow 32 bits are left to lcms2.
  for (int i = 0; i < 3; ++i) {
    double row = 0;
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += toInverse[i][k] * from[k][j];
      if (!(std::abs(sum) < 8)) return nullptr;
      row += std::abs(sum);
      fast->matrix[i][j] = static_cast<int32_t>(std::lround(sum * MatrixShaper::kMatrixOne));
    }
    if (row >= 3.9) return nullptr;
  }
  const std::vector<uint8_t>& encode = SrgbEncodeTable();
  std::copy(encode.begin(), encode.end(), fast->encode);
  return fast;
}

bool Agrees(const MatrixShaper& fast, cmsHTRANSFORM t, int channels, bool bgr) {
  const std::vector<uint8_t>& in = CheckedColours(channels);
  std::vector<uint8_t> mine = in, theirs(in.size());
  cmsDoTransform(t, in.data(), theirs.data(), static_cast<cmsUInt32Number>(in.size() / channels));
  fast.Convert(mine.data(), in.size() / channels, channels, bgr);
  for (size_t i = 0; i < in.size(); i += static_cast<size_t>(channels))
    for (int k = 0; k < 3; ++k)
      if (std::abs(mine[i + k] - theirs[i + k]) > 1) return false;
  return true;
}

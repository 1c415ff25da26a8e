// CICP code points and the HDR curve; see source.h.
#include "decode/colour/source.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kReferenceWhite = 203.0;  // cd/m2, the SDR white of HDR video

double PqToNits(double e) {
  const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32,
               c3 = 2392.0 / 4096 * 32;
  const double p = std::pow(std::max(e, 0.0), 1 / m2);
  return 10000.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

// HLG's inverse OETF times its nominal 1000 cd/m2 peak; the system gamma is
// left out, so a colour keeps its hue.
double HlgToNits(double e) {
  const double a = 0.17883277, b = 1 - 4 * a, c = 0.5 - a * std::log(4 * a);
  e = std::max(e, 0.0);
  const double scene = e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
  return 1000.0 * scene;
}

}  // namespace

ColourSource ColourFromCicp(int primaries, int transfer) {
  ColourSource s;
  switch (transfer) {
    case 1: case 6: case 14: case 15: s.transfer = ColourSource::kRec709; break;
    case 4: s.transfer = ColourSource::kGamma, s.gamma = 2.2; break;
    case 5: s.transfer = ColourSource::kGamma, s.gamma = 2.8; break;
    case 8: s.transfer = ColourSource::kLinear; break;
    case 13: s.transfer = ColourSource::kSrgb; break;
    case 16: s.transfer = ColourSource::kPq; break;
    case 18: s.transfer = ColourSource::kHlg; break;
    default: s.transfer = ColourSource::kUnknown; break;  // 2 (unspecified) among them
  }
  struct Gamut { int code; double r[2], g[2], b[2], w[2]; };
  static const Gamut kGamuts[] = {
      {4, {0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}, {0.310, 0.316}},      // BT.470 M
      {5, {0.64, 0.33}, {0.29, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}},    // BT.601 625
      {6, {0.630, 0.340}, {0.310, 0.595}, {0.155, 0.070}, {0.3127, 0.3290}},  // BT.601 525
      {7, {0.630, 0.340}, {0.310, 0.595}, {0.155, 0.070}, {0.3127, 0.3290}},
      {9, {0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, {0.3127, 0.3290}},  // BT.2020
      {11, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.314, 0.351}},   // DCI-P3
      {12, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.3127, 0.3290}},  // Display P3
  };
  for (const Gamut& g : kGamuts) {
    if (g.code != primaries) continue;
    s.hasPrimaries = true;
    s.primaries[0][0] = g.r[0], s.primaries[0][1] = g.r[1];
    s.primaries[1][0] = g.g[0], s.primaries[1][1] = g.g[1];
    s.primaries[2][0] = g.b[0], s.primaries[2][1] = g.b[1];
    s.white[0] = g.w[0], s.white[1] = g.w[1];
  }
  // Video pictures in BT.709 primaries with the BT.709 curve are shown as
  // sRGB by every viewer (and by the format's own tools): left untouched, as
  // is anything that names no primaries and no curve of its own.
  const bool srgbLike = s.transfer == ColourSource::kSrgb || s.transfer == ColourSource::kRec709 ||
                        s.transfer == ColourSource::kUnknown;
  if (!s.hasPrimaries && srgbLike) return ColourSource{};
  if (s.transfer == ColourSource::kRec709 || s.transfer == ColourSource::kUnknown) s.transfer = ColourSource::kSrgb;
  return s;
}

double HdrToSdrLinear(double sample, ColourSource::Transfer transfer) {
  const double nits = transfer == ColourSource::kPq ? PqToNits(sample) : HlgToNits(sample);
  const double peak = (transfer == ColourSource::kPq ? 10000.0 : 1000.0) / kReferenceWhite;
  const double x = nits / kReferenceWhite;
  return std::min(1.0, x * (1 + x / (peak * peak)) / (1 + x));
}

// What a file says about its colours, as every reader hands it on to the
// conversion: an ICC profile, or primaries and a transfer.
#pragma once

#include <cstdint>
#include <vector>

// The colour description read from a file: an ICC profile, or primaries and
// a transfer (PNG cHRM/gAMA, HEIF nclx, the JPEG XL colour encoding).
struct ColourSource {
  enum Transfer { kUnknown, kSrgb, kGamma, kLinear, kPq, kHlg, kRec709 };
  std::vector<uint8_t> icc;
  bool hasPrimaries = false;
  double white[2] = {0.3127, 0.3290};  // x, y
  double primaries[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};  // red, green, blue
  Transfer transfer = kUnknown;
  double gamma = 0;  // the decoding exponent of kGamma (2.2 for a gAMA of 45455)

  bool Empty() const { return icc.empty() && !hasPrimaries && transfer == kUnknown; }
  bool Hdr() const { return transfer == kPq || transfer == kHlg; }
};

// nclx / CICP code points (ITU-T H.273) as a ColourSource; an unknown or
// sRGB-equal set gives an empty one.
ColourSource ColourFromCicp(int primaries, int transfer);

// HDR samples (PQ or HLG, 0..1) to SDR light in the same primaries, 0..1.
// The curve: absolute light over the 203 cd/m2 reference white, then the
// extended Reinhard curve x (1 + x / p^2) / (1 + x), p the format's peak
// (10000 cd/m2 for PQ, 1000 for HLG) over the same white, so that the
// reference white lands at about half light and the peak at full: highlights
// are compressed, never clipped.
double HdrToSdrLinear(double sample, ColourSource::Transfer transfer);

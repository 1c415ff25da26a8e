// Colour profiles: what a file says about its colours, and the conversion of
// its pixels to sRGB through lcms2 (perceptual intent) before they reach the
// store. A picture that says nothing, or says sRGB, is left as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// One picture's conversion. The transforms are cached by profile, so a folder
// of photos in one profile builds one.
class ColourConversion {
 public:
  // For pictures of 8-bit RGB (3) or RGBA (4) samples; grey pictures (R = G
  // = B) take a grey profile. False: nothing to convert, the pixels stay as
  // they are (no profile, sRGB, or a profile that cannot be used, which gets
  // one line on stderr naming the file).
  // wide: the samples come in 16 bits (0..65535), so deep pictures are
  // converted before they lose their precision.
  // bgr: three-byte pixels in blue, green, red order (the JPEG reader's rows).
  bool Prepare(const ColourSource& source, int channels, bool grey, const char* path, bool wide = false,
               bool bgr = false);
  // Converts count pixels in place (alpha untouched).
  void Convert(uint8_t* pixels, size_t count) const;
  // The wide form: 16-bit samples in, 8-bit pixels out (alpha rounded).
  void ConvertWide(const uint16_t* in, uint8_t* out, size_t count) const;
  // A grey profile: one sample converted, which the pixel's three then take.
  bool GreyProfile() const { return transform_ && grey_; }

 private:
  std::shared_ptr<const void> entry_;  // the cache's entry, kept while in use
  void* transform_ = nullptr;  // cmsHTRANSFORM, owned by the entry
  const struct MatrixShaper* fast_ = nullptr;  // the same conversion by table and matrix, owned by the cache
  bool bgr_ = false;
  int channels_ = 3;
  bool grey_ = false;
  bool wide_ = false;
};

// The conversion of a picture's pixels to sRGB through lcms2 (perceptual
// intent) before they reach the store. A picture that says nothing, or says
// sRGB, is left as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "decode/colour/source.h"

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

// The CMYK profile of pictures that bring none: Ghostscript's "Artifex CMYK
// SWOP Profile" (Debian's libgs-common), coated offset printing to the SWOP
// standard, which is also what desktop publishing in North America sets by
// default, and so what most CMYK files without a profile were made for.
constexpr const char* kStandardCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// CMYK pictures (8-bit samples as the JPEG library gives them; inverted, as
// files with Adobe's marker keep them) to sRGB in blue, green, red order,
// through the picture's own CMYK profile (perceptual intent), else the
// standard one, else, when that is not installed, by the plain formula
// R = (255 - C)(255 - K) / 255.
class CmykConversion {
 public:
  // A profile that is not CMYK, or damaged, gets one line on stderr naming
  // the file, and the standard profile converts the picture.
  void Prepare(const ColourSource& source, bool inverted, const char* path);
  void Convert(const uint8_t* cmyk, uint8_t* bgr, size_t count) const;

 private:
  std::shared_ptr<const void> entry_;
  void* transform_ = nullptr;  // cmsHTRANSFORM, owned by the entry
  bool inverted_ = false;
};

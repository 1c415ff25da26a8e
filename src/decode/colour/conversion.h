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

// Fuzz target of the colour-profile conversion: the input is an ICC profile
// as a file would embed it. It is prepared for 8-bit RGB and for one more
// pixel form (RGBA, grey, 16-bit RGBA, 16-bit grey, blue-green-red), which
// the input's length picks, and a ramp of pixels goes through; a profile of
// grey must keep a grey picture grey. Each preparation builds an lcms2
// transform, most of an input's time: all six forms for every input ran at
// a third of the speed, and the corpus reaches every form either way. The
// first two bytes also go through the nclx code points as primaries and
// transfer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "decode/colour/conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ColourSource source;
  source.icc.assign(data, data + size);
  uint8_t pixels[4 * 256];
  uint16_t wide[4 * 256];
  for (int i = 0; i < 4 * 256; ++i) {
    pixels[i] = static_cast<uint8_t>(i * 7);
    wide[i] = static_cast<uint16_t>(i * 1031);
  }
  struct Form {
    int channels;
    bool grey, wide, bgr;
  } forms[] = {{3, false, false, false}, {4, false, false, false}, {3, true, false, false},
               {4, false, true, false},  {3, true, true, false},   {3, false, false, true}};
  const Form* const chosen[2] = {&forms[0], &forms[1 + size % 5]};
  for (const Form* form : chosen) {
    const Form& f = *form;
    ColourConversion conversion;
    if (!conversion.Prepare(source, f.channels, f.grey, "fuzz.icc", f.wide, f.bgr)) continue;
    if (f.grey) {
      for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) pixels[i * f.channels + k] = static_cast<uint8_t>(i);
        for (int k = 0; k < 3; ++k) wide[i * f.channels + k] = static_cast<uint16_t>(i * 257);
      }
    }
    if (f.wide)
      conversion.ConvertWide(wide, pixels, 256);
    else
      conversion.Convert(pixels, 256);
    if (!conversion.GreyProfile()) continue;
    for (int i = 0; i < 256; ++i) {
      const uint8_t* p = pixels + i * f.channels;
      if (p[0] != p[1] || p[0] != p[2]) __builtin_trap();  // grey must stay grey
    }
  }
  if (size >= 2) {
    ColourSource cicp = ColourFromCicp(data[0], data[1]);
    ColourConversion conversion;
    if (conversion.Prepare(cicp, 3, false, "fuzz.nclx")) conversion.Convert(pixels, 256);
    (void)HdrToSdrLinear(data[1] / 255.0, cicp.transfer == ColourSource::kHlg ? ColourSource::kHlg : ColourSource::kPq);
  }
  return 0;
}

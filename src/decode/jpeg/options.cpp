// Decompression options from the settings. Order matters: the output colour
// space decides whether colour mapping and two-pass quantization may apply.
#include "decode/jpeg/options.h"

bool JpegSetOptions(j_decompress_ptr cinfo, const Settings& s, bool copyOpen) {
  if (cinfo->jpeg_color_space == JCS_GRAYSCALE)
    cinfo->out_color_space = JCS_GRAYSCALE;
  else if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK)
    cinfo->out_color_space = JCS_CMYK;  // YCCK is how most CMYK files are coded; shown as CMYK
  else
    cinfo->out_color_space = JCS_RGB;
  if (s.JPEGUseGreyScale) cinfo->out_color_space = JCS_GRAYSCALE;

  const bool grey = cinfo->out_color_space == JCS_GRAYSCALE;
  const bool cmyk = cinfo->out_color_space == JCS_CMYK;
  cinfo->quantize_colors = (!s.JPEGMaximizeColors || s.PaletteDisplay) ? TRUE : FALSE;
  // With ColorProfiles, CMYK goes to true colour through its profile wherever
  // RGB would; without, it keeps the colour map of old.
  if (grey || (cmyk && !s.ColorProfiles) || copyOpen) cinfo->quantize_colors = TRUE;

  // Two passes only for YCbCr files decoded to colour; RGB-coded files too are
  // quantized in one pass.
  const bool ycc = cinfo->jpeg_color_space == JCS_YCbCr;
  cinfo->two_pass_quantize = (s.JPEGTwoPass && !grey && !cmyk && ycc) ? TRUE : FALSE;
  cinfo->dither_mode = s.JPEGUseDithering ? JDITHER_FS : JDITHER_NONE;
  cinfo->desired_number_of_colors = (s.JPEGMaximizeColors || copyOpen) ? 256 : 236;
  cinfo->do_block_smoothing = s.JPEGBlockSmoothing ? TRUE : FALSE;
  cinfo->do_fancy_upsampling = TRUE;
  return !cinfo->quantize_colors;
}

// Preloaded into the show by xvfb_held_decode.sh: libheif's decode call
// first leaves a mark file (the decode is under way inside the library),
// then holds for a minute, as the decode of a huge or hostile picture does,
// before it decodes.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <libheif/heif.h>

extern "C" heif_error heif_decode_image(const heif_image_handle* handle, heif_image** out, heif_colorspace colorspace,
                                        heif_chroma chroma, const heif_decoding_options* options) {
  if (const char* mark = std::getenv("PIVORA_TEST_DECODE_MARK")) {
    if (FILE* f = std::fopen(mark, "w")) std::fclose(f);
  }
  sleep(60);
  using Decode = heif_error (*)(const heif_image_handle*, heif_image**, heif_colorspace, heif_chroma,
                                const heif_decoding_options*);
  const auto real = reinterpret_cast<Decode>(dlsym(RTLD_NEXT, "heif_decode_image"));
  return real(handle, out, colorspace, chroma, options);
}

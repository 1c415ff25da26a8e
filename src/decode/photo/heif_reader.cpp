// DecodeHeif: HEIC, HEIF and AVIF, on a worker thread. The primary image is
// shown, with the turns and mirrorings of its irot and imir boxes (an EXIF
// orientation is not read, so nothing is turned twice) and its colour
// profile (ICC or nclx). libheif reads the boxes and weighs the picture; an
// AVIF that one of its plain colour formulas would convert comes straight
// from libavif's planes (avif_reader.h), one libheif refuses from libavif
// whole; the rest libheif decodes.
#include <algorithm>
#include <vector>

#include <libheif/heif.h>

#include "decode/decode.h"
#include "decode/limits.h"
#include "decode/photo/avif_reader.h"
#include "decode/notes.h"
#include "decode/photo/heif_items.h"
#include "decode/photo/job.h"
#include "platform/system.h"

namespace {

struct HeifJob : PhotoJob {
  bool Decode() override;
};

// The one place the picture's size is weighed: the finished pixels, the
// library's planes and its converted copy.
bool SizeFits(int width, int height, int bytesPerPixel, const char* path) {
  if (width <= 0 || height <= 0) return false;
  // The work bound counts 8-bit samples, as for the other readers.
  const int channels = bytesPerPixel > 4 ? bytesPerPixel / 2 : bytesPerPixel;
  const int libraryBytes = 2 * 3 * (bytesPerPixel > 4 ? 2 : 1);  // planes up to 4:4:4, deep samples in two bytes
  return PictureFits(static_cast<uint64_t>(width), static_cast<uint64_t>(height), static_cast<uint64_t>(channels),
                     static_cast<uint64_t>(bytesPerPixel + libraryBytes), path);
}

ColourSource ColourOf(const heif_image_handle* handle) {
  ColourSource colour;
  const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
  if (iccSize > 0) {
    colour.icc.resize(iccSize);
    if (heif_image_handle_get_raw_color_profile(handle, colour.icc.data()).code == heif_error_Ok) return colour;
    colour.icc.clear();
  }
  // The library may hand out a profile along with an error: it is freed either way.
  heif_color_profile_nclx* nclx = nullptr;
  const bool found = heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok;
  if (found && nclx) colour = ColourFromCicp(nclx->color_primaries, nclx->transfer_characteristics);
  if (nclx) heif_nclx_color_profile_free(nclx);
  return colour;
}

// The nclx box as libheif read it, when there is one.
AvifColourBox NclxBoxOf(const heif_image_handle* handle) {
  AvifColourBox box;
  heif_color_profile_nclx* nclx = nullptr;
  const bool found = heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok;
  if (found && nclx) {
    box.present = true;
    box.primaries = nclx->color_primaries;
    box.matrix = nclx->matrix_coefficients;
    box.fullRange = nclx->full_range_flag != 0;
  }
  if (nclx) heif_nclx_color_profile_free(nclx);
  return box;
}

bool HeifJob::Decode() {
  HeifWork work;
  if (const char* problem = HeifItemsProblem(bytes.data(), bytes.size(), &work)) {
    SayAboutPicture(path.c_str(), problem);
    return false;
  }
  const bool avif = IsAvifFile(bytes.data(), bytes.size());
  std::shared_ptr<heif_context> ctx(heif_context_alloc(), heif_context_free);
  if (!ctx) return false;
  heif_context_set_maximum_image_size_limit(ctx.get(), static_cast<int>(kMaxSide));
  heif_context_set_max_decoding_threads(ctx.get(), static_cast<int>(DecodeThreads()));
  if (heif_context_read_from_memory_without_copy(ctx.get(), bytes.data(), bytes.size(), nullptr).code != heif_error_Ok) {
    ctx.reset();
    return avif && DecodeAvifWhole(&bytes, &picture, path.c_str());
  }
  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_primary_image_handle(ctx.get(), &rawHandle).code != heif_error_Ok || !rawHandle) return false;
  std::shared_ptr<heif_image_handle> handle(rawHandle, heif_image_handle_release);

  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const int luma = heif_image_handle_get_luma_bits_per_pixel(handle.get());
  const int chromaBits = heif_image_handle_get_chroma_bits_per_pixel(handle.get());
  const int bits = std::max(luma, chromaBits) > 8 ? std::max(luma, chromaBits) : 8;
  picture.channels = alpha ? 4 : 3;
  picture.bits = std::min(bits, 16);
  // Weighed at the largest picture the library makes on the way when that
  // is more than the shown one (a cut picture, a composition's canvas,
  // parts and planes).
  int weighedWidth = heif_image_handle_get_width(handle.get());
  int weighedHeight = heif_image_handle_get_height(handle.get());
  if (weighedWidth > 0 && weighedHeight > 0 &&
      work.width * work.height > static_cast<uint64_t>(weighedWidth) * static_cast<uint64_t>(weighedHeight)) {
    weighedWidth = static_cast<int>(std::min<uint64_t>(work.width, kMaxSide));
    weighedHeight = static_cast<int>(std::min<uint64_t>(work.height, kMaxSide));
  }
  if (!SizeFits(weighedWidth, weighedHeight, picture.channels * static_cast<int>(picture.SampleBytes()), path.c_str())) return false;

  if (avif && !alpha &&
      DecodeAvifRows(bytes, NclxBoxOf(handle.get()), static_cast<uint32_t>(heif_image_handle_get_width(handle.get())),
                     static_cast<uint32_t>(heif_image_handle_get_height(handle.get())), &picture)) {
    picture.colour = ColourOf(handle.get());
    return true;
  }
  const heif_chroma chroma = picture.bits > 8 ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                              : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(heif_decoding_options_alloc(),
                                                                                  heif_decoding_options_free);
  heif_image* rawImage = nullptr;
  if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, options.get()).code != heif_error_Ok ||
      !rawImage) {
    if (!avif) return false;
    handle.reset();
    ctx.reset();
    picture = DecodedPicture{};
    return DecodeAvifWhole(&bytes, &picture, path.c_str());
  }
  std::shared_ptr<heif_image> image(rawImage, heif_image_release);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int width = heif_image_get_primary_width(image.get());
  const int height = heif_image_get_primary_height(image.get());
  if (!plane || width <= 0 || height <= 0 || width > static_cast<int>(kMaxSide) || height > static_cast<int>(kMaxSide)) return false;
  if (picture.bits > 8) {
    const int range = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
    picture.bits = range > 8 && range <= 16 ? range : 16;
  }
  picture.width = static_cast<uint32_t>(width);
  picture.height = static_cast<uint32_t>(height);
  if (static_cast<size_t>(stride) < picture.RowBytes()) return false;
  picture.pixels = plane;
  picture.stride = static_cast<size_t>(stride);
  picture.owner = image;
  picture.colour = ColourOf(handle.get());
  return true;
}

}  // namespace

int DecodeHeif(FILE* file, PictureStore* store, HWND window, const Settings* settings, const char* path) {
  return DecodeOnWorker(std::make_shared<HeifJob>(), file, store, window, settings, path);
}

// DecodeJxl: JPEG XL through libjxl and its thread runner, on a worker
// thread. The first frame is shown, turned by the codestream's orientation
// field (which the library applies), in the colours of the file's colour
// encoding or ICC profile.
#include <cstring>
#include <vector>

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include "decode/decode.h"
#include "decode/limits.h"
#include "decode/photo/job.h"
#include "platform/system.h"

namespace {

struct JxlJob : PhotoJob {
  bool Decode() override;
};

// The one place the picture's size is weighed: the finished pixels and the
// library's frame (three float planes, and alpha's).
bool SizeFits(uint32_t width, uint32_t height, int bytesPerPixel, bool alpha, const char* path) {
  // The work bound counts 8-bit samples, as for the other readers.
  return PictureFits(width, height, alpha ? 4 : 3, static_cast<uint64_t>(bytesPerPixel + 4 * (alpha ? 4 : 3)), path);
}

void SetWhite(ColourSource* s, const JxlColorEncoding& e) {
  switch (e.white_point) {
    case JXL_WHITE_POINT_D65: s->white[0] = 0.3127, s->white[1] = 0.3290; break;
    case JXL_WHITE_POINT_E: s->white[0] = s->white[1] = 1.0 / 3; break;
    case JXL_WHITE_POINT_DCI: s->white[0] = 0.314, s->white[1] = 0.351; break;
    default: s->white[0] = e.white_point_xy[0], s->white[1] = e.white_point_xy[1]; break;
  }
}

void SetPrimaries(ColourSource* s, const JxlColorEncoding& e) {
  static const double kBt2020[3][2] = {{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}};
  static const double kP3[3][2] = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
  const double custom[3][2] = {{e.primaries_red_xy[0], e.primaries_red_xy[1]},
                               {e.primaries_green_xy[0], e.primaries_green_xy[1]},
                               {e.primaries_blue_xy[0], e.primaries_blue_xy[1]}};
  const double(*p)[2] = e.primaries == JXL_PRIMARIES_2100 ? kBt2020
                        : e.primaries == JXL_PRIMARIES_P3 ? kP3
                        : e.primaries == JXL_PRIMARIES_CUSTOM ? custom
                                                              : nullptr;
  if (p) std::memcpy(s->primaries, p, sizeof s->primaries);
}

// The encoded colour description as a ColourSource; sRGB gives an empty one.
ColourSource ColourOfEncoding(const JxlColorEncoding& e) {
  ColourSource s;
  if (e.color_space != JXL_COLOR_SPACE_RGB && e.color_space != JXL_COLOR_SPACE_GRAY) return s;
  SetWhite(&s, e);
  if (e.color_space == JXL_COLOR_SPACE_RGB) SetPrimaries(&s, e);
  const bool srgbGamut = e.white_point == JXL_WHITE_POINT_D65 &&
                         (e.color_space == JXL_COLOR_SPACE_GRAY || e.primaries == JXL_PRIMARIES_SRGB);
  s.hasPrimaries = !srgbGamut;
  switch (e.transfer_function) {
    case JXL_TRANSFER_FUNCTION_709: s.transfer = ColourSource::kRec709; break;
    case JXL_TRANSFER_FUNCTION_LINEAR: s.transfer = ColourSource::kLinear; break;
    case JXL_TRANSFER_FUNCTION_PQ: s.transfer = ColourSource::kPq; break;
    case JXL_TRANSFER_FUNCTION_HLG: s.transfer = ColourSource::kHlg; break;
    case JXL_TRANSFER_FUNCTION_DCI: s.transfer = ColourSource::kGamma, s.gamma = 2.6; break;
    case JXL_TRANSFER_FUNCTION_GAMMA:
      s.transfer = e.gamma > 0 ? ColourSource::kGamma : ColourSource::kSrgb;
      s.gamma = e.gamma > 0 ? 1 / e.gamma : 0;
      break;
    default: s.transfer = ColourSource::kSrgb; break;
  }
  if (!s.hasPrimaries && s.transfer == ColourSource::kSrgb) return ColourSource{};
  return s;
}

ColourSource ColourOf(JxlDecoder* dec) {
  JxlColorEncoding encoding;
  if (JxlDecoderGetColorAsEncodedProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) == JXL_DEC_SUCCESS)
    return ColourOfEncoding(encoding);
  ColourSource s;
  size_t size = 0;
  if (JxlDecoderGetICCProfileSize(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS || size == 0)
    return s;
  s.icc.resize(size);
  if (JxlDecoderGetColorAsICCProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, s.icc.data(), size) != JXL_DEC_SUCCESS)
    s.icc.clear();
  return s;
}

bool JxlJob::Decode() {
  std::unique_ptr<JxlDecoder, void (*)(JxlDecoder*)> dec(JxlDecoderCreate(nullptr), JxlDecoderDestroy);
  // One thread: the decoder's own, without a runner's pool.
  const unsigned threads = DecodeThreads();
  std::unique_ptr<void, void (*)(void*)> runner(threads > 1 ? JxlThreadParallelRunnerCreate(nullptr, threads) : nullptr,
                                                JxlThreadParallelRunnerDestroy);
  if (!dec || (threads > 1 && !runner)) return false;
  if ((runner && JxlDecoderSetParallelRunner(dec.get(), JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS) ||
      JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) !=
          JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(dec.get(), bytes.data(), bytes.size()) != JXL_DEC_SUCCESS)
    return false;
  JxlDecoderCloseInput(dec.get());
  JxlDecoderSetUnpremultiplyAlpha(dec.get(), JXL_TRUE);  // alpha goes over the border as PNG's does
  JxlBasicInfo info{};
  JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
    if (status == JXL_DEC_BASIC_INFO) {
      if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) return false;
      const bool turned = info.orientation > JXL_ORIENT_ROTATE_180;  // 5 to 8 swap the sides
      picture.width = turned ? info.ysize : info.xsize;
      picture.height = turned ? info.xsize : info.ysize;
      picture.channels = info.alpha_bits > 0 ? 4 : 3;
      picture.bits = info.bits_per_sample > 8 ? 16 : 8;
      picture.grey = info.num_color_channels == 1;
      format.num_channels = static_cast<uint32_t>(picture.channels);
      format.data_type = picture.bits > 8 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8;
      if (!SizeFits(picture.width, picture.height, picture.channels * static_cast<int>(picture.SampleBytes()),
                    info.alpha_bits > 0, path.c_str()))
        return false;
    } else if (status == JXL_DEC_COLOR_ENCODING) {
      picture.colour = ColourOf(dec.get());
    } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      size_t size = 0;
      if (JxlDecoderImageOutBufferSize(dec.get(), &format, &size) != JXL_DEC_SUCCESS) return false;
      if (size != picture.RowBytes() * picture.height) return false;
      uint8_t* pixels = picture.Allocate();
      if (!pixels || JxlDecoderSetImageOutBuffer(dec.get(), &format, pixels, size) != JXL_DEC_SUCCESS) return false;
    } else if (status == JXL_DEC_FULL_IMAGE) {
      return picture.pixels != nullptr;  // the first frame is all that is shown
    } else {
      return false;  // an error, or input that ends too soon
    }
  }
}

}  // namespace

int DecodeJxl(FILE* file, PictureStore* store, HWND window, const Settings* settings, const char* path) {
  return DecodeOnWorker(std::make_shared<JxlJob>(), file, store, window, settings, path);
}

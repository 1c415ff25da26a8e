// AVIF through libavif; see avif_reader.h. The plain formula is that of the
// libheif path the rows stand in for: single-precision floats in the same
// order, nearest chroma, limited range stretched first, rounded by adding
// one half and truncating.
#include "decode/photo/avif_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <avif/avif.h>

#include "decode/exif.h"
#include "decode/limits.h"
#include "platform/shared_library.h"
#include "platform/system.h"

// The per-pixel conversion has no branch an input can steer beyond clipping:
// fuzzing builds leave it uninstrumented for coverage, which would otherwise
// take most of each input's time.
#if defined(__clang__)
#define PIVORA_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define PIVORA_NO_COVERAGE
#endif

namespace {

// libavif's entry points, from the library opened at the first AVIF (it and
// the AV1 libraries beneath it stay out of a show that has none).
struct Avif {
  decltype(&avifDecoderCreate) decoderCreate = nullptr;
  decltype(&avifDecoderDestroy) decoderDestroy = nullptr;
  decltype(&avifDecoderSetIOMemory) setIOMemory = nullptr;
  decltype(&avifDecoderParse) parse = nullptr;
  decltype(&avifDecoderNextImage) nextImage = nullptr;
  decltype(&avifRGBImageSetDefaults) rgbDefaults = nullptr;
  decltype(&avifRGBImageAllocatePixels) rgbAllocate = nullptr;
  decltype(&avifRGBImageFreePixels) rgbFree = nullptr;
  decltype(&avifImageYUVToRGB) yuvToRgb = nullptr;

  bool Complete() const {
    return decoderCreate && decoderDestroy && setIOMemory && parse && nextImage && rgbDefaults && rgbAllocate &&
           rgbFree && yuvToRgb;
  }
};

template <class F>
void Bind(HMODULE module, const char* name, F* entry) {
  *entry = reinterpret_cast<F>(GetProcAddress(module, name));
}

// Null when the library or one of its entry points is missing: AVIF then
// stays with libheif.
const Avif* Library() {
  static const Avif avif = [] {
    Avif a;
    HMODULE module = LoadLibrary(PIVORA_AVIF_LIBRARY);
    if (!module) return a;
    Bind(module, "avifDecoderCreate", &a.decoderCreate);
    Bind(module, "avifDecoderDestroy", &a.decoderDestroy);
    Bind(module, "avifDecoderSetIOMemory", &a.setIOMemory);
    Bind(module, "avifDecoderParse", &a.parse);
    Bind(module, "avifDecoderNextImage", &a.nextImage);
    Bind(module, "avifRGBImageSetDefaults", &a.rgbDefaults);
    Bind(module, "avifRGBImageAllocatePixels", &a.rgbAllocate);
    Bind(module, "avifRGBImageFreePixels", &a.rgbFree);
    Bind(module, "avifImageYUVToRGB", &a.yuvToRgb);
    return a;
  }();
  return avif.Complete() ? &avif : nullptr;
}

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct Coefficients {
  float rCr = 1.402f, gCb = -0.344136f, gCr = -0.714136f, bCb = 1.772f;
};

// Kr and Kb of the matrices the formulas take; false for the rest (identity,
// YCgCo, those derived from primaries), which stay with libheif.
bool CoefficientsOf(int matrix, Coefficients* c) {
  float kr = 0, kb = 0;
  switch (matrix) {
    case 1: kr = 0.2126f, kb = 0.0722f; break;
    case 2: return true;  // unspecified: the defaults
    case 4: kr = 0.30f, kb = 0.11f; break;
    case 5:
    case 6: kr = 0.299f, kb = 0.114f; break;
    case 7: kr = 0.212f, kb = 0.087f; break;
    case 9:
    case 10: kr = 0.2627f, kb = 0.0593f; break;
    default: return false;
  }
  c->rCr = 2 * (-kr + 1);
  c->gCb = 2 * kb * (-kb + 1) / (kb + kr - 1);
  c->gCr = 2 * kr * (-kr + 1) / (kb + kr - 1);
  c->bCb = 2 * (-kb + 1);
  return true;
}

PIVORA_NO_COVERAGE inline uint16_t ClipFloat(float f, long top) {
  const long x = static_cast<long>(f + 0.5f);
  return uint16_t(x < 0 ? 0 : x > top ? top : x);
}

// The decoded planes and what turns one row of them into RGB.
struct AvifRows {
  std::shared_ptr<avifDecoder> decoder;
  Coefficients c;
  bool fullRange = true;
  int shiftX = 0, shiftY = 0;
  std::vector<uint8_t> row;

  const uint8_t* Row(uint32_t y) {
    if (decoder->image->depth > 8) return Convert<uint16_t>(y);
    return Convert<uint8_t>(y);
  }

  // Samples of the planes' own depth in, the same depth out (deep ones as
  // native 16-bit samples, as the library's RGB had them).
  template <class Sample>
  PIVORA_NO_COVERAGE const uint8_t* Convert(uint32_t y) {
    const avifImage* image = decoder->image;
    auto plane = [image](int p, uint32_t row) {
      return reinterpret_cast<const Sample*>(image->yuvPlanes[p] + size_t(image->yuvRowBytes[p]) * row);
    };
    const Sample* luma = plane(0, y);
    const Sample* cb = plane(1, y >> shiftY);
    const Sample* cr = plane(2, y >> shiftY);
    const int depth = int(image->depth);
    const int half = 1 << (depth - 1);
    const long top = (1L << depth) - 1;
    const float offset = static_cast<float>(16 << (depth - 8));
    Sample* out = reinterpret_cast<Sample*>(row.data());
    for (uint32_t x = 0; x < image->width; ++x, out += 3) {
      float yv = static_cast<float>(luma[x]);
      float u = static_cast<float>(cb[x >> shiftX] - half), v = static_cast<float>(cr[x >> shiftX] - half);
      if (!fullRange) {
        yv = (yv - offset) * 1.1689f;
        u = u * 1.1429f;
        v = v * 1.1429f;
      }
      out[0] = Sample(ClipFloat(yv + c.rCr * v, top));
      out[1] = Sample(ClipFloat(yv + c.gCb * u + c.gCr * v, top));
      out[2] = Sample(ClipFloat(yv + c.bCb * u, top));
    }
    return row.data();
  }
};

// The AV1 stream's own frame size bounds what the decoder allocates, before
// any box is weighed against it: at most maxPixels, and never more than the
// decode budget holds at three bytes a pixel.
std::shared_ptr<avifDecoder> NewDecoder(const Avif& avif, const uint8_t* data, size_t size, uint64_t maxPixels) {
  std::shared_ptr<avifDecoder> decoder(avif.decoderCreate(), avif.decoderDestroy);
  if (!decoder) return nullptr;
  decoder->maxThreads = static_cast<int>(DecodeThreads());
  decoder->imageDimensionLimit = kMaxSide;
  decoder->imageSizeLimit = uint32_t(std::max<uint64_t>(
      1, std::min({maxPixels, DecodeBudgetBytes() / 3, uint64_t(AVIF_DEFAULT_IMAGE_SIZE_LIMIT)})));
  decoder->requestedSource = AVIF_DECODER_SOURCE_PRIMARY_ITEM;  // a sequence shows its still picture, as before
  decoder->ignoreExif = decoder->ignoreXMP = AVIF_TRUE;
  if (avif.setIOMemory(decoder.get(), data, size) != AVIF_RESULT_OK) return nullptr;
  return decoder;
}

// The EXIF orientation of rotating anti-clockwise by angle x 90 degrees, then
// mirroring (mode 0: top and bottom exchanged, 1: left and right).
int OrientationOf(const avifImage* image) {
  static const int kTurned[4] = {1, 8, 3, 6};
  static const int kTurnedThenFlipped[2][4] = {{4, 5, 2, 7}, {2, 7, 4, 5}};
  const int angle = (image->transformFlags & AVIF_TRANSFORM_IROT) ? image->irot.angle & 3 : 0;
  if (!(image->transformFlags & AVIF_TRANSFORM_IMIR)) return kTurned[angle];
  return kTurnedThenFlipped[image->imir.mode ? 1 : 0][angle];
}

// A top-level box of size 0 runs to the end of the file; libavif wants its
// length written out.
void WriteOutOpenBoxes(std::vector<uint8_t>* bytes) {
  size_t at = 0;
  while (at + 8 <= bytes->size()) {
    uint64_t length = Be32(bytes->data() + at);
    if (length == 0) {
      const uint64_t rest = bytes->size() - at;
      if (rest > 0xFFFFFFFFu) return;
      for (int i = 0; i < 4; ++i) (*bytes)[at + i] = uint8_t(rest >> (24 - 8 * i));
      return;
    }
    if (length == 1) {
      if (at + 16 > bytes->size()) return;
      length = uint64_t(Be32(bytes->data() + at + 8)) << 32 | Be32(bytes->data() + at + 12);
    }
    if (length < 8 || length > bytes->size() - at) return;
    at += size_t(length);
  }
}

// The boxes of bytes [from, to): type, body and end, each within its parent.
struct BoxAt {
  uint32_t type = 0;
  size_t body = 0, end = 0;
};
std::vector<BoxAt> BoxesIn(const uint8_t* data, size_t from, size_t to) {
  std::vector<BoxAt> boxes;
  for (size_t at = from; at + 8 <= to;) {
    const uint64_t length = Be32(data + at);
    if (length < 8 || length > to - at) break;  // the open and 64-bit forms do not hold a meta's items
    boxes.push_back({Be32(data + at + 4), at + 8, at + size_t(length)});
    at += size_t(length);
  }
  return boxes;
}
constexpr uint32_t Type(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// The item type of each infe entry (versions 2 and 3) of an iinf box.
void ItemTypes(const uint8_t* data, const BoxAt& iinf, std::vector<std::pair<uint32_t, uint32_t>>* types) {
  const size_t entries = iinf.body + 4 + (data[iinf.body] == 0 ? 2 : 4);
  for (const BoxAt& infe : BoxesIn(data, std::min(entries, iinf.end), iinf.end)) {
    if (infe.type != Type("infe") || infe.body + 4 > infe.end) continue;
    const uint8_t version = data[infe.body];
    const size_t id = infe.body + 4, type = id + (version == 2 ? 2 : 4) + 2;
    if (version < 2 || type + 4 > infe.end) continue;
    types->emplace_back(version == 2 ? uint32_t(data[id]) << 8 | data[id + 1] : Be32(data + id), Be32(data + type));
  }
}

// True when the primary item is a coded AV1 picture, not one put together
// from others (grid, overlay, identity), which libheif assembles its own way.
bool PrimaryIsCoded(const uint8_t* data, size_t size) {
  for (const BoxAt& meta : BoxesIn(data, 0, size)) {
    if (meta.type != Type("meta") || meta.body + 4 > meta.end) continue;
    uint32_t primary = 0;
    bool found = false;
    std::vector<std::pair<uint32_t, uint32_t>> types;  // item id, type
    for (const BoxAt& b : BoxesIn(data, meta.body + 4, meta.end)) {
      if (b.body + 4 > b.end) continue;
      const size_t at = b.body + 4;
      if (b.type == Type("pitm") && at + (data[b.body] == 0 ? 2 : 4) <= b.end) {
        primary = data[b.body] == 0 ? uint32_t(data[at]) << 8 | data[at + 1] : Be32(data + at);
        found = true;
      } else if (b.type == Type("iinf")) {
        ItemTypes(data, b, &types);
      }
    }
    for (const auto& [id, type] : types)
      if (found && id == primary) return type == Type("av01");
    return false;
  }
  return false;
}

}  // namespace

bool IsAvifFile(const uint8_t* data, size_t size) {
  if (size < 16 || std::memcmp(data + 4, "ftyp", 4) != 0) return false;
  const size_t end = std::min<size_t>(Be32(data), size);
  for (size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4)  // the major brand, then the compatible ones
    if (std::memcmp(data + at, "avif", 4) == 0 || std::memcmp(data + at, "avis", 4) == 0) return true;
  return false;
}

bool DecodeAvifRows(const std::vector<uint8_t>& bytes, const AvifColourBox& box, uint32_t width, uint32_t height,
                    DecodedPicture* picture) {
  const Avif* avif = Library();
  if (!avif || !PrimaryIsCoded(bytes.data(), bytes.size())) return false;
  auto rows = std::make_shared<AvifRows>();
  rows->decoder = NewDecoder(*avif, bytes.data(), bytes.size(), uint64_t(width) * height);
  avifDecoder* decoder = rows->decoder.get();
  if (!decoder || avif->parse(decoder) != AVIF_RESULT_OK) return false;
  const avifImage* image = decoder->image;
  // Deep 4:2:0 pictures libheif converts by a path of its own.
  const bool deep = image->depth > 8;
  if (image->width != width || image->height != height || (deep && image->yuvFormat == AVIF_PIXEL_FORMAT_YUV420) ||
      image->depth > 16 || decoder->alphaPresent ||
      (image->transformFlags & (AVIF_TRANSFORM_IROT | AVIF_TRANSFORM_IMIR | AVIF_TRANSFORM_CLAP)) ||
      decoder->progressiveState != AVIF_PROGRESSIVE_STATE_UNAVAILABLE)
    return false;
  if (avif->nextImage(decoder) != AVIF_RESULT_OK) return false;
  image = decoder->image;
  if (image->width != width || image->height != height || (image->depth > 8) != deep || !image->yuvPlanes[0] ||
      !image->yuvPlanes[1] || !image->yuvPlanes[2])
    return false;
  // The colr box rules where there is one; else what the AV1 stream says.
  const int matrix = box.present ? box.matrix : int(image->matrixCoefficients);
  const bool fullRange = box.present ? box.fullRange : image->yuvRange == AVIF_RANGE_FULL;
  if (!CoefficientsOf(matrix, &rows->c)) return false;
  switch (image->yuvFormat) {
    case AVIF_PIXEL_FORMAT_YUV444: break;
    case AVIF_PIXEL_FORMAT_YUV422: rows->shiftX = 1; break;
    case AVIF_PIXEL_FORMAT_YUV420: rows->shiftX = rows->shiftY = 1; break;
    default: return false;  // grey pictures take libheif's own path
  }
  rows->fullRange = fullRange;
  try {
    rows->row.resize(size_t(width) * 3 * (deep ? 2 : 1));
  } catch (const std::bad_alloc&) {
    return false;
  }
  picture->width = width;
  picture->height = height;
  picture->channels = 3;
  picture->bits = int(image->depth);
  picture->pixels = nullptr;
  picture->stride = 0;
  picture->owner = rows;
  picture->rowAt = [rows](uint32_t y) { return rows->Row(y); };
  return true;
}

bool DecodeAvifWhole(std::vector<uint8_t>* bytes, DecodedPicture* picture, const char* path) {
  const Avif* avif = Library();
  if (!avif) return false;
  WriteOutOpenBoxes(bytes);
  std::shared_ptr<avifDecoder> decoder =
      NewDecoder(*avif, bytes->data(), bytes->size(), uint64_t(kMaxSide) * kMaxSide);
  if (!decoder || avif->parse(decoder.get()) != AVIF_RESULT_OK) return false;
  const avifImage* image = decoder->image;
  const bool alpha = decoder->alphaPresent != 0;
  const int channels = alpha ? 4 : 3;
  const int sampleBytes = image->depth > 8 ? 2 : 1;
  // The picture, the library's planes (up to 4:4:4 with alpha) and its RGB.
  if (image->width == 0 || image->height == 0 ||
      !PictureFits(image->width, image->height, uint64_t(channels), uint64_t(channels * sampleBytes * 2 + 4 * sampleBytes), path))
    return false;
  if (avif->nextImage(decoder.get()) != AVIF_RESULT_OK) return false;
  image = decoder->image;
  auto rgb = std::shared_ptr<avifRGBImage>(new avifRGBImage, [avif](avifRGBImage* p) {
    avif->rgbFree(p);
    delete p;
  });
  avif->rgbDefaults(rgb.get(), image);
  rgb->format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  rgb->depth = image->depth > 8 ? 16 : 8;
  rgb->pixels = nullptr;
  avif->rgbAllocate(rgb.get());
  if (!rgb->pixels || avif->yuvToRgb(image, rgb.get()) != AVIF_RESULT_OK) return false;
  picture->width = rgb->width;
  picture->height = rgb->height;
  picture->channels = channels;
  picture->bits = rgb->depth;
  picture->pixels = rgb->pixels;
  picture->stride = rgb->rowBytes;
  picture->owner = rgb;
  picture->upright = RotateForExifOrientation(OrientationOf(image));
  if (image->icc.size > 0) picture->colour.icc.assign(image->icc.data, image->icc.data + image->icc.size);
  else picture->colour = ColourFromCicp(int(image->colorPrimaries), int(image->transferCharacteristics));
  return true;
}

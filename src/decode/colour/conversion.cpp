// The sRGB conversion of pictures with a colour profile, through lcms2.
#include "decode/colour/conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <lcms2.h>

#include "decode/colour/matrix_shaper.h"
#include "decode/notes.h"
#include "platform/dos.h"

namespace {

struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(static_cast<cmsHPROFILE>(p)); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct CurveFree {
  void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveFree>;

Curve SrgbCurve() {
  // Parameters in the order exponent, a, b, c, d: (a x + b) to the exponent from d upwards, c x
  // below it. The two pieces meet at d: 0.04045 / 12.92 and the power branch both give about
  // 0.0031.
  const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  return Curve(cmsBuildParametricToneCurve(nullptr, 4, p));
}

Curve CurveOf(const ColourSource& s) {
  switch (s.transfer) {
    case ColourSource::kGamma:
      return Curve(cmsBuildGamma(nullptr, s.gamma));
    case ColourSource::kLinear:
      return Curve(cmsBuildGamma(nullptr, 1.0));
    case ColourSource::kRec709: {
      const cmsFloat64Number p[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
      return Curve(cmsBuildParametricToneCurve(nullptr, 4, p));
    }
    default:  // sRGB, unknown, and HDR, which the readers map to SDR in the sRGB curve
      return SrgbCurve();
  }
}

// A matrix profile from primaries and a transfer.
Profile DescribedProfile(const ColourSource& s, bool grey) {
  // The curve can go when this returns, since lcms2 stores its own copy in the profile. A curve
  // that cannot be built gives a null profile, and Build then returns an entry without a
  // transform.
  Curve curve = CurveOf(s);
  if (!curve) return nullptr;
  const cmsCIExyY white = {s.white[0], s.white[1], 1.0};
  if (grey) return Profile(cmsCreateGrayProfile(&white, curve.get()));
  const cmsCIExyYTRIPLE primaries = {{s.primaries[0][0], s.primaries[0][1], 1.0},
                                     {s.primaries[1][0], s.primaries[1][1], 1.0},
                                     {s.primaries[2][0], s.primaries[2][1], 1.0}};
  cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
  return Profile(cmsCreateRGBProfile(&white, &primaries, curves));
}

// The layout comes first because a transform is tied to its pixel format: an 8-bit RGB colour
// picture starts with 3cnr. An embedded profile then adds its whole bytes, so the same profile in
// two files finds one entry. Without one, the numbers are written to six decimals, and sources
// that differ by less may share a transform.
std::string KeyOf(const ColourSource& s, int channels, bool grey, bool wide, bool bgr) {
  std::string key = std::to_string(channels) + (grey ? "g" : "c") + (wide ? "w" : "n") + (bgr ? "b" : "r");
  if (!s.icc.empty()) return key + "icc" + std::string(s.icc.begin(), s.icc.end());
  char text[256];
  std::snprintf(text, sizeof text, "%d %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f", static_cast<int>(s.transfer),
                s.gamma, s.white[0], s.white[1], s.primaries[0][0], s.primaries[0][1], s.primaries[1][0],
                s.primaries[1][1], s.primaries[2][0], s.primaries[2][1], s.hasPrimaries ? 1.0 : 0.0);
  return key + text;
}

// A cached transform; null when the picture stays as it is.
}  // namespace

namespace {

// The sRGB profiles every conversion goes to (grey: D50 white, sRGB's curve),
// made once: each making evaluates its curves anew. The conversions run on
// the show's thread only.
cmsHPROFILE SrgbProfile(bool grey) {
  static const cmsHPROFILE colour = cmsCreate_sRGBProfile();
  static const cmsHPROFILE greyOut = [] {
    Curve curve = SrgbCurve();
    return curve ? cmsCreateGrayProfile(cmsD50_xyY(), curve.get()) : nullptr;
  }();
  return grey ? greyOut : colour;
}

// Shared with each conversion that uses it, so a cache that starts over
// frees no transform still in use.
struct CacheEntry {
  // Null for a source that failed or needs no conversion; ColourConversion then leaves the pixels
  // alone and CmykConversion falls back to arithmetic.
  cmsHTRANSFORM transform = nullptr;
  std::shared_ptr<MatrixShaper> fast;
  const char* problem = nullptr;  // why a profile was not used
  CacheEntry() = default;
  CacheEntry(const CacheEntry&) = delete;
  CacheEntry& operator=(const CacheEntry&) = delete;
  ~CacheEntry() {
    if (transform) cmsDeleteTransform(transform);
  }
};

class TransformCache {
 public:
  ~TransformCache() { Clear(); }
  // Keys from KeyOf start with a digit, so the cmyk prefix lets both kinds share one map without
  // clashing. inverted is part of the key because it selects the transform's input format.
  std::shared_ptr<CacheEntry> FindCmyk(const ColourSource& s, bool inverted) {
    return Take(std::string("cmyk") + (inverted ? "i" : "n") + std::string(s.icc.begin(), s.icc.end()),
                [&] { return BuildCmyk(s, inverted); });
  }
  std::shared_ptr<CacheEntry> Find(const ColourSource& s, int channels, bool grey, bool wide, bool bgr) {
    return Take(KeyOf(s, channels, grey, wide, bgr), [&] { return Build(s, channels, grey, wide, bgr); });
  }

 private:
  void Clear() { entries_.clear(); }
  // A folder rarely holds more than a few profiles; a stream of distinct
  // ones (a fuzzer's) must not grow without end.
  template <typename Make>
  std::shared_ptr<CacheEntry> Take(const std::string& key, Make make) {
    // Failed and identity entries are found here too, so a damaged profile is parsed again only
    // after the cache has been emptied, not for each picture that carries it.
    auto it = entries_.find(key);
    if (it != entries_.end()) return it->second;
    if (entries_.size() >= 32) Clear();
    return entries_[key] = make();
  }
  static std::shared_ptr<CacheEntry> Build(const ColourSource& s, int channels, bool grey, bool wide, bool bgr);
  static std::shared_ptr<CacheEntry> BuildCmyk(const ColourSource& s, bool inverted);
  // The fast form of a profile, checked against lcms2 once for all its pixel
  // layouts: they share its tables and matrix, and the checked colours are
  // every combination of levels, so a layout's order changes none of them.
  static std::shared_ptr<MatrixShaper> FastFormOf(const ColourSource& s, cmsHPROFILE in, cmsHPROFILE out,
                                                  cmsHTRANSFORM t, int channels, bool bgr);
  std::map<std::string, std::shared_ptr<CacheEntry>> entries_;
};

// True when the transform returns every input as it was: an sRGB profile in
// other words, and the picture is left untouched. wide: it takes 16-bit
// samples (v * 257 for each level v) to 8 bits.
bool IsIdentity(cmsHTRANSFORM t, bool greyData, int channels, bool wide) {
  // Grey is tried at all 256 levels. Colour is sampled at 18 levels a channel, 0, 15 and so on up
  // to 255, which is 5832 colours, so a profile counts as sRGB when no sampled colour moves by
  // even one step.
  std::vector<uint8_t> in;
  if (greyData) {
    for (int i = 0; i < 256; ++i) in.push_back(static_cast<uint8_t>(i));
    channels = 1;
  } else {
    for (int r = 0; r < 256; r += 15)
      for (int g = 0; g < 256; g += 15)
        for (int b = 0; b < 256; b += 15) {
          in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
          if (channels == 4) in.push_back(255);
        }
  }
  const auto count = static_cast<cmsUInt32Number>(in.size() / channels);
  std::vector<uint8_t> out(in.size());
  if (wide) {
    std::vector<uint16_t> deep(in.begin(), in.end());
    for (uint16_t& v : deep) v = static_cast<uint16_t>(v * 257);
    cmsDoTransform(t, deep.data(), out.data(), count);
  } else {
    cmsDoTransform(t, in.data(), out.data(), count);
  }
  // Alpha is left out of the comparison: the 8-bit transform does not write it, so out still holds
  // 0 there while in holds 255.
  for (size_t i = 0; i < in.size(); i += channels)
    if (std::memcmp(&in[i], &out[i], greyData ? 1 : 3) != 0) return false;
  return true;
}

std::shared_ptr<CacheEntry> TransformCache::Build(const ColourSource& s, int channels, bool grey, bool wide,
                                                  bool bgr) {
  auto made = std::make_shared<CacheEntry>();
  CacheEntry& entry = *made;
  // Closed on return; an lcms2 transform works on without the profiles it was made from.
  Profile in;
  if (!s.icc.empty()) {
    in.reset(cmsOpenProfileFromMem(s.icc.data(), static_cast<cmsUInt32Number>(s.icc.size())));
    if (!in) {
      entry.problem = "damaged colour profile ignored; shown unconverted";
      return made;
    }
  } else {
    in = DescribedProfile(s, grey);
    if (!in) return made;
  }
  // A damaged header may hold any number here, not only a named space.
  const cmsUInt32Number space = cmsGetColorSpace(in.get());
  const bool greyProfile = space == cmsSigGrayData;
  // An RGB profile is accepted for a grey picture too, whose pixels then go through as colour. A
  // grey profile on a colour picture is refused, as it converts one sample and would lose the
  // other two.
  if ((space != cmsSigRgbData && !greyProfile) || (greyProfile && !grey)) {
    entry.problem = "colour profile does not fit the picture; shown unconverted";
    return made;
  }
  const cmsHPROFILE out = SrgbProfile(greyProfile);
  if (!out) return made;
  // Grey profiles convert one sample, which the pixel's three then take.
  const cmsUInt32Number format = greyProfile ? TYPE_GRAY_8 : channels == 4 ? TYPE_RGBA_8 : bgr ? TYPE_BGR_8 : TYPE_RGB_8;
  const cmsUInt32Number in16 = greyProfile ? TYPE_GRAY_16 : channels == 4 ? TYPE_RGBA_16 : TYPE_RGB_16;
  // Alpha must be carried over only in the wide case, where input and output are separate buffers.
  // The 8-bit conversion writes over its own input, so alpha is already in place.
  cmsHTRANSFORM t = wide ? cmsCreateTransform(in.get(), in16, out, format, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA)
                         : cmsCreateTransform(in.get(), format, out, format, INTENT_PERCEPTUAL, 0);
  if (!t) {
    entry.problem = "damaged colour profile ignored; shown unconverted";
    return made;
  }
  if (IsIdentity(t, greyProfile, channels, wide)) {
    cmsDeleteTransform(t);
    return made;
  }
  entry.transform = t;
  // Grey and 16-bit transforms get no fast form: Convert tests fast_ before grey_, and ConvertWide
  // does not look at it.
  if (!wide && !greyProfile) entry.fast = FastFormOf(s, in.get(), out, t, channels, bgr);
  return made;
}

// The standard CMYK profile's bytes, read once; empty when not installed.
const std::vector<uint8_t>& StandardCmykProfile() {
  // A failed read is remembered as well: the empty vector stays until the process ends, and later
  // pictures do not try the file again.
  static const std::vector<uint8_t> bytes = [] {
    std::string text;
    if (ReadWholeFile(kStandardCmykProfile, &text) != ReadResult::Read) return std::vector<uint8_t>();
    return std::vector<uint8_t>(text.begin(), text.end());
  }();
  return bytes;
}

// A CMYK profile from bytes; null when they are none.
Profile CmykProfileOf(const std::vector<uint8_t>& icc) {
  if (icc.empty()) return nullptr;
  Profile p(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
  if (p && cmsGetColorSpace(p.get()) != cmsSigCmykData) p.reset();
  return p;
}

std::shared_ptr<CacheEntry> TransformCache::BuildCmyk(const ColourSource& s, bool inverted) {
  auto made = std::make_shared<CacheEntry>();
  Profile in = CmykProfileOf(s.icc);
  // Only a profile that was there and refused is reported; a picture without one takes the
  // standard profile silently.
  if (!in && !s.icc.empty()) made->problem = "colour profile does not fit the picture; the standard CMYK profile used";
  if (!in) in = CmykProfileOf(StandardCmykProfile());
  const cmsHPROFILE out = SrgbProfile(false);
  if (!in || !out) return made;
  made->transform = cmsCreateTransform(in.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, out, TYPE_BGR_8,
                                       INTENT_PERCEPTUAL, 0);
  if (!made->transform && !made->problem) made->problem = "damaged colour profile ignored; shown unconverted";
  return made;
}

std::shared_ptr<MatrixShaper> TransformCache::FastFormOf(const ColourSource& s, cmsHPROFILE in, cmsHPROFILE out,
                                                        cmsHTRANSFORM t, int channels, bool bgr) {
  // Keyed with fixed layout arguments, so RGB, BGR and RGBA pictures with one profile share a
  // single check. A null result is stored too, and a form that failed is not built again for the
  // next layout.
  static std::map<std::string, std::shared_ptr<MatrixShaper>> checked;
  const std::string key = KeyOf(s, 3, false, false, false);
  const auto it = checked.find(key);
  if (it != checked.end()) return it->second;
  std::shared_ptr<MatrixShaper> fast = FastForm(in, out);
  if (fast && !Agrees(*fast, t, channels, bgr)) fast.reset();
  if (checked.size() >= 32) checked.clear();
  return checked[key] = fast;
}

TransformCache& Cache() {
  static TransformCache cache;
  return cache;
}

}  // namespace

bool ColourConversion::Prepare(const ColourSource& source, int channels, bool grey, const char* path, bool wide,
                               bool bgr) {
  // transform_ and fast_ are plain pointers into entry_, so they are cleared before it is
  // released. An object used again for an empty source thus converts nothing.
  transform_ = nullptr;
  fast_ = nullptr;
  entry_.reset();
  channels_ = channels;
  grey_ = grey;
  wide_ = wide;
  if (source.Empty()) return false;
  const std::shared_ptr<CacheEntry> entry = Cache().Find(source, channels, grey, wide, bgr);
  if (entry->problem) SayAboutPicture(path, entry->problem);
  // Holding the entry keeps both pointers below valid even after the cache has been emptied.
  entry_ = entry;
  transform_ = entry->transform;
  fast_ = entry->fast.get();
  bgr_ = bgr;
  // The profile decides here, not the picture: a grey picture with an RGB profile gets grey_ false
  // and is converted as colour.
  if (transform_) grey_ = T_COLORSPACE(cmsGetTransformInputFormat(static_cast<cmsHTRANSFORM>(transform_))) == PT_GRAY;
  return transform_ != nullptr;
}

// Works in place on count pixels of channels_ bytes each. It needs a Prepare with wide false,
// since the transform's sample size is fixed there.
void ColourConversion::Convert(uint8_t* pixels, size_t count) const {
  if (!transform_) return;
  if (fast_) {
    fast_->Convert(pixels, count, channels_, bgr_);
    return;
  }
  auto t = static_cast<cmsHTRANSFORM>(transform_);
  enum : size_t { kBatch = 1024 };
  uint8_t in[kBatch * 4], out[kBatch * 4];
  for (size_t done = 0; done < count; done += kBatch) {
    const size_t n = std::min<size_t>(kBatch, count - done);
    uint8_t* p = pixels + done * channels_;
    if (grey_) {
      // Only the first sample of each pixel is read, and the result goes to the first three; a
      // fourth, alpha, is not touched.
      for (size_t i = 0; i < n; ++i) in[i] = p[i * channels_];
      cmsDoTransform(t, in, out, static_cast<cmsUInt32Number>(n));
      for (size_t i = 0; i < n; ++i) p[i * channels_] = p[i * channels_ + 1] = p[i * channels_ + 2] = out[i];
      continue;
    }
    cmsDoTransform(t, p, p, static_cast<cmsUInt32Number>(n));  // alpha stays where it is
  }
}

// Without a transform out is not written at all, so the result of Prepare must be checked first.
// Prepare must also have been given wide true, or the transform would read the samples as bytes.
void ColourConversion::ConvertWide(const uint16_t* in, uint8_t* out, size_t count) const {
  if (!transform_) return;
  auto t = static_cast<cmsHTRANSFORM>(transform_);
  if (!grey_) {
    cmsDoTransform(t, in, out, static_cast<cmsUInt32Number>(count));
    return;
  }
  enum : size_t { kBatch = 1024 };
  uint16_t grey[kBatch];
  uint8_t result[kBatch];
  for (size_t done = 0; done < count; done += kBatch) {
    const size_t n = std::min<size_t>(kBatch, count - done);
    const uint16_t* p = in + done * channels_;
    uint8_t* q = out + done * channels_;
    for (size_t i = 0; i < n; ++i) grey[i] = p[i * channels_];
    cmsDoTransform(t, grey, result, static_cast<cmsUInt32Number>(n));
    for (size_t i = 0; i < n; ++i) {
      q[i * channels_] = q[i * channels_ + 1] = q[i * channels_ + 2] = result[i];
      // Grey transforms see no alpha, so it is brought to 8 bits here with rounding: 65535 gives
      // 255 and 32768 gives 128.
      if (channels_ == 4) q[i * channels_ + 3] = static_cast<uint8_t>((p[i * 4 + 3] * 255u + 32767) / 65535);
    }
  }
}

void CmykConversion::Prepare(const ColourSource& source, bool inverted, const char* path) {
  const std::shared_ptr<CacheEntry> entry = Cache().FindCmyk(source, inverted);
  if (entry->problem) SayAboutPicture(path, entry->problem);
  entry_ = entry;
  transform_ = entry->transform;
  inverted_ = inverted;
}

void CmykConversion::Convert(const uint8_t* cmyk, uint8_t* bgr, size_t count) const {
  if (transform_) {
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), cmyk, bgr, static_cast<cmsUInt32Number>(count));
    return;
  }
  // XOR with 255 equals 255 - v for a byte, so inverted inks are turned round and plain ones pass
  // unchanged.
  const unsigned flip = inverted_ ? 255 : 0;
  for (size_t i = 0; i < count; ++i, cmyk += 4, bgr += 3) {
    const unsigned white = 255 - (cmyk[3] ^ flip);
    // Each ink removes its opposite: cyan sets red at index 2, magenta green, yellow blue, all
    // dimmed by black. Inks 0, 128, 255 with black 0 give red 255, green 127, blue 0; black 128
    // lowers that red to 127.
    for (int k = 0; k < 3; ++k) bgr[2 - k] = static_cast<uint8_t>((255 - (cmyk[k] ^ flip)) * white / 255);
  }
}

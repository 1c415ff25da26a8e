// The sRGB conversion of pictures with a colour profile, through lcms2.
#include "decode/colour_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <lcms2.h>

#include "decode/picture_notes.h"

namespace {

constexpr double kReferenceWhite = 203.0;  // cd/m2, the SDR white of HDR video

struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(static_cast<cmsHPROFILE>(p)); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct CurveFree {
  void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveFree>;

Curve SrgbCurve() {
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

// A matrix-and-curves profile to sRGB without lcms2's per-pixel machinery
// (which converts some 50 megapixels a second here): each sample to linear
// light by table, one matrix into sRGB's primaries, back by a table. Fixed
// point (linear light in 1/32768, the matrix in 1/16384, the table indexed
// in 1/16384) runs nearly twice as fast as floats. It is used only where it
// agrees with lcms2's transform within 1.
struct MatrixShaper {
  static constexpr int32_t kLinearOne = 1 << 15, kMatrixOne = 1 << 14, kEncodeOne = 1 << 14;
  int32_t linear[3][256];
  int32_t matrix[3][3];
  uint8_t encode[kEncodeOne + 1];

  template <int channels, bool bgr>
  void ConvertAs(uint8_t* p, size_t count) const {
    const int r = bgr ? 2 : 0, b = bgr ? 0 : 2;
    // Locals: the pixels are bytes, which the compiler must assume alias the tables.
    const int32_t m00 = matrix[0][0], m01 = matrix[0][1], m02 = matrix[0][2], m10 = matrix[1][0],
                  m11 = matrix[1][1], m12 = matrix[1][2], m20 = matrix[2][0], m21 = matrix[2][1], m22 = matrix[2][2];
    const int32_t *l0 = linear[0], *l1 = linear[1], *l2 = linear[2];
    const uint8_t* e = encode;
    const auto index = [](int32_t v) {
      v = (v + (1 << 14)) >> 15;
      return v < 0 ? 0 : v > kEncodeOne ? kEncodeOne : v;
    };
    for (size_t i = 0; i < count; ++i, p += channels) {
      const int32_t x = l0[p[r]], y = l1[p[1]], z = l2[p[b]];
      const uint8_t o0 = e[index(m00 * x + m01 * y + m02 * z)], o1 = e[index(m10 * x + m11 * y + m12 * z)],
                    o2 = e[index(m20 * x + m21 * y + m22 * z)];
      p[r] = o0, p[1] = o1, p[b] = o2;
    }
  }

  void Convert(uint8_t* p, size_t count, int channels, bool bgr) const {
    if (channels == 4)
      bgr ? ConvertAs<4, true>(p, count) : ConvertAs<4, false>(p, count);
    else
      bgr ? ConvertAs<3, true>(p, count) : ConvertAs<3, false>(p, count);
  }
};

namespace {

// Shared with each conversion that uses it, so a cache that starts over
// frees no transform still in use.
struct CacheEntry {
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

bool Colorants(cmsHPROFILE profile, double m[3][3]) {
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  for (int c = 0; c < 3; ++c) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
    if (!xyz) return false;
    m[0][c] = xyz->X, m[1][c] = xyz->Y, m[2][c] = xyz->Z;
  }
  return true;
}

bool Invert(const double a[3][3], double out[3][3]) {
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  if (std::abs(det) < 1e-9) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      out[i][j] = (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) / det;
    }
  return true;
}

// The table-and-matrix form of a plain matrix-shaper profile to sRGB; null
// when the profile has LUTs (which lcms2 then uses) or no usable matrix.
std::shared_ptr<MatrixShaper> FastForm(cmsHPROFILE in, cmsHPROFILE srgb) {
  if (!cmsIsMatrixShaper(in) || cmsIsCLUT(in, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT)) return nullptr;
  for (cmsTagSignature lut : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigDToB0Tag})
    if (cmsIsTag(in, lut)) return nullptr;
  double from[3][3], to[3][3], toInverse[3][3];
  if (!Colorants(in, from) || !Colorants(srgb, to) || !Invert(to, toInverse)) return nullptr;
  auto fast = std::make_shared<MatrixShaper>();
  const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  for (int c = 0; c < 3; ++c) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(in, curves[c]));
    if (!curve) return nullptr;
    for (int v = 0; v < 256; ++v) {
      const double l = cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(v / 255.0));
      fast->linear[c][v] = static_cast<int32_t>(std::lround(std::clamp(l, 0.0, 1.0) * MatrixShaper::kLinearOne));
    }
  }
  // Rows whose sum could overflow 32 bits are left to lcms2.
  for (int i = 0; i < 3; ++i) {
    double row = 0;
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += toInverse[i][k] * from[k][j];
      if (!(std::abs(sum) < 8)) return nullptr;
      row += std::abs(sum);
      fast->matrix[i][j] = static_cast<int32_t>(std::lround(sum * MatrixShaper::kMatrixOne));
    }
    if (row >= 3.9) return nullptr;
  }
  for (int i = 0; i <= MatrixShaper::kEncodeOne; ++i) {
    const double v = static_cast<double>(i) / MatrixShaper::kEncodeOne;
    const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    fast->encode[i] = static_cast<uint8_t>(std::lround(std::clamp(e, 0.0, 1.0) * 255));
  }
  return fast;
}

// True when the fast form gives what lcms2's transform gives, within 1, over
// a grid of the whole cube.
bool Agrees(const MatrixShaper& fast, cmsHTRANSFORM t, int channels, bool bgr) {
  std::vector<uint8_t> in;
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 5) {
        in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
        if (channels == 4) in.push_back(255);
      }
  std::vector<uint8_t> mine = in, theirs(in.size());
  cmsDoTransform(t, in.data(), theirs.data(), static_cast<cmsUInt32Number>(in.size() / channels));
  fast.Convert(mine.data(), in.size() / channels, channels, bgr);
  for (size_t i = 0; i < in.size(); ++i)
    if ((i % channels) < 3 && std::abs(mine[i] - theirs[i]) > 1) return false;
  return true;
}

class TransformCache {
 public:
  ~TransformCache() { Clear(); }
  std::shared_ptr<CacheEntry> Find(const ColourSource& s, int channels, bool grey, bool wide, bool bgr) {
    std::string key = KeyOf(s, channels, grey, wide, bgr);
    auto it = entries_.find(key);
    if (it != entries_.end()) return it->second;
    // A folder rarely holds more than a few profiles; a stream of distinct
    // ones (a fuzzer's) must not grow without end.
    if (entries_.size() >= 32) Clear();
    return entries_[key] = Build(s, channels, grey, wide, bgr);
  }

 private:
  void Clear() { entries_.clear(); }
  static std::shared_ptr<CacheEntry> Build(const ColourSource& s, int channels, bool grey, bool wide, bool bgr);
  std::map<std::string, std::shared_ptr<CacheEntry>> entries_;
};

// True when the transform returns every input as it was: an sRGB profile in
// other words, and the picture is left untouched.
bool IsIdentity(cmsHTRANSFORM t, bool greyData, int channels) {
  if (greyData) {
    uint8_t in[256], out[256];
    for (int i = 0; i < 256; ++i) in[i] = static_cast<uint8_t>(i);
    cmsDoTransform(t, in, out, 256);
    return std::memcmp(in, out, 256) == 0;
  }
  std::vector<uint8_t> in, out;
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
        if (channels == 4) in.push_back(255);
      }
  out.resize(in.size());
  cmsDoTransform(t, in.data(), out.data(), static_cast<cmsUInt32Number>(in.size() / channels));
  for (size_t i = 0; i < in.size(); i += channels)
    if (std::memcmp(&in[i], &out[i], 3) != 0) return false;
  return true;
}

std::shared_ptr<CacheEntry> TransformCache::Build(const ColourSource& s, int channels, bool grey, bool wide,
                                                  bool bgr) {
  auto made = std::make_shared<CacheEntry>();
  CacheEntry& entry = *made;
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
  if ((space != cmsSigRgbData && !greyProfile) || (greyProfile && !grey)) {
    entry.problem = "colour profile does not fit the picture; shown unconverted";
    return made;
  }
  Profile out;
  if (greyProfile) {
    Curve curve = SrgbCurve();
    out.reset(curve ? cmsCreateGrayProfile(cmsD50_xyY(), curve.get()) : nullptr);
  } else {
    out.reset(cmsCreate_sRGBProfile());
  }
  if (!out) return made;
  // Grey profiles convert one sample, which the pixel's three then take.
  const cmsUInt32Number format = greyProfile ? TYPE_GRAY_8 : channels == 4 ? TYPE_RGBA_8 : bgr ? TYPE_BGR_8 : TYPE_RGB_8;
  cmsHTRANSFORM t = cmsCreateTransform(in.get(), format, out.get(), format, INTENT_PERCEPTUAL, 0);
  if (!t) {
    entry.problem = "damaged colour profile ignored; shown unconverted";
    return made;
  }
  const bool identity = IsIdentity(t, greyProfile, channels);
  if (identity || wide) cmsDeleteTransform(t);
  if (identity) return made;
  if (wide) {
    const cmsUInt32Number in16 = greyProfile ? TYPE_GRAY_16 : channels == 4 ? TYPE_RGBA_16 : TYPE_RGB_16;
    t = cmsCreateTransform(in.get(), in16, out.get(), format, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
    if (!t) return made;
  }
  entry.transform = t;
  if (!wide && !greyProfile) {
    entry.fast = FastForm(in.get(), out.get());
    if (entry.fast && !Agrees(*entry.fast, t, channels, bgr)) entry.fast.reset();
  }
  return made;
}

TransformCache& Cache() {
  static TransformCache cache;
  return cache;
}

double PqToNits(double e) {
  const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32,
               c3 = 2392.0 / 4096 * 32;
  const double p = std::pow(std::max(e, 0.0), 1 / m2);
  return 10000.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

// HLG's inverse OETF times its nominal 1000 cd/m2 peak; the system gamma is
// left out, so a colour keeps its hue.
double HlgToNits(double e) {
  const double a = 0.17883277, b = 1 - 4 * a, c = 0.5 - a * std::log(4 * a);
  e = std::max(e, 0.0);
  const double scene = e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
  return 1000.0 * scene;
}

}  // namespace

ColourSource ColourFromCicp(int primaries, int transfer) {
  ColourSource s;
  switch (transfer) {
    case 1: case 6: case 14: case 15: s.transfer = ColourSource::kRec709; break;
    case 4: s.transfer = ColourSource::kGamma, s.gamma = 2.2; break;
    case 5: s.transfer = ColourSource::kGamma, s.gamma = 2.8; break;
    case 8: s.transfer = ColourSource::kLinear; break;
    case 13: s.transfer = ColourSource::kSrgb; break;
    case 16: s.transfer = ColourSource::kPq; break;
    case 18: s.transfer = ColourSource::kHlg; break;
    default: s.transfer = ColourSource::kUnknown; break;  // 2 (unspecified) among them
  }
  struct Gamut { int code; double r[2], g[2], b[2], w[2]; };
  static const Gamut kGamuts[] = {
      {4, {0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}, {0.310, 0.316}},      // BT.470 M
      {5, {0.64, 0.33}, {0.29, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}},    // BT.601 625
      {6, {0.630, 0.340}, {0.310, 0.595}, {0.155, 0.070}, {0.3127, 0.3290}},  // BT.601 525
      {7, {0.630, 0.340}, {0.310, 0.595}, {0.155, 0.070}, {0.3127, 0.3290}},
      {9, {0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, {0.3127, 0.3290}},  // BT.2020
      {11, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.314, 0.351}},   // DCI-P3
      {12, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.3127, 0.3290}},  // Display P3
  };
  for (const Gamut& g : kGamuts) {
    if (g.code != primaries) continue;
    s.hasPrimaries = true;
    s.primaries[0][0] = g.r[0], s.primaries[0][1] = g.r[1];
    s.primaries[1][0] = g.g[0], s.primaries[1][1] = g.g[1];
    s.primaries[2][0] = g.b[0], s.primaries[2][1] = g.b[1];
    s.white[0] = g.w[0], s.white[1] = g.w[1];
  }
  // Video pictures in BT.709 primaries with the BT.709 curve are shown as
  // sRGB by every viewer (and by the format's own tools): left untouched, as
  // is anything that names no primaries and no curve of its own.
  const bool srgbLike = s.transfer == ColourSource::kSrgb || s.transfer == ColourSource::kRec709 ||
                        s.transfer == ColourSource::kUnknown;
  if (!s.hasPrimaries && srgbLike) return ColourSource{};
  if (s.transfer == ColourSource::kRec709 || s.transfer == ColourSource::kUnknown) s.transfer = ColourSource::kSrgb;
  return s;
}

double HdrToSdrLinear(double sample, ColourSource::Transfer transfer) {
  const double nits = transfer == ColourSource::kPq ? PqToNits(sample) : HlgToNits(sample);
  const double peak = (transfer == ColourSource::kPq ? 10000.0 : 1000.0) / kReferenceWhite;
  const double x = nits / kReferenceWhite;
  return std::min(1.0, x * (1 + x / (peak * peak)) / (1 + x));
}

bool ColourConversion::Prepare(const ColourSource& source, int channels, bool grey, const char* path, bool wide,
                               bool bgr) {
  transform_ = nullptr;
  fast_ = nullptr;
  entry_.reset();
  channels_ = channels;
  grey_ = grey;
  wide_ = wide;
  if (source.Empty()) return false;
  const std::shared_ptr<CacheEntry> entry = Cache().Find(source, channels, grey, wide, bgr);
  if (entry->problem) SayAboutPicture(path, entry->problem);
  entry_ = entry;
  transform_ = entry->transform;
  fast_ = entry->fast.get();
  bgr_ = bgr;
  if (transform_) grey_ = T_COLORSPACE(cmsGetTransformInputFormat(static_cast<cmsHTRANSFORM>(transform_))) == PT_GRAY;
  return transform_ != nullptr;
}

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
      for (size_t i = 0; i < n; ++i) in[i] = p[i * channels_];
      cmsDoTransform(t, in, out, static_cast<cmsUInt32Number>(n));
      for (size_t i = 0; i < n; ++i) p[i * channels_] = p[i * channels_ + 1] = p[i * channels_ + 2] = out[i];
      continue;
    }
    cmsDoTransform(t, p, p, static_cast<cmsUInt32Number>(n));  // alpha stays where it is
  }
}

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
      if (channels_ == 4) q[i * channels_ + 3] = static_cast<uint8_t>((p[i * 4 + 3] * 255u + 32767) / 65535);
    }
  }
}

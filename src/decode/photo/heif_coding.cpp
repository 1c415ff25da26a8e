// Coded sizes of HEVC and AV1 items; see heif_coding.h.
#include "decode/photo/heif_coding.h"

#include <vector>

namespace {

// Bits of a bounded buffer, most significant first; reading past the end
// gives zeros and clears ok.
class Bits {
 public:
  Bits(const uint8_t* p, size_t size) : p_(p), size_(size) {}
  bool ok = true;

  uint32_t Read(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (at_ >= size_ * 8) {
        ok = false;
        return 0;
      }
      v = v << 1 | ((p_[at_ / 8] >> (7 - at_ % 8)) & 1);
      ++at_;
    }
    return v;
  }
  void Skip(int n) {
    for (int i = 0; i < n && ok; ++i) Read(1);
  }
  // Exp-Golomb (HEVC ue(v)); more than 31 leading zeros is not a value of ours.
  uint32_t Golomb() {
    int zeros = 0;
    while (ok && Read(1) == 0)
      if (++zeros > 31) ok = false;
    if (!ok) return 0;
    return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + Read(zeros));
  }
  // AV1 uvlc(): as Golomb, but 32 or more zeros mean the largest value.
  uint32_t Uvlc() {
    int zeros = 0;
    while (ok && Read(1) == 0) ++zeros;
    if (!ok) return 0;
    if (zeros >= 32) return UINT32_MAX;
    return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + Read(zeros));
  }

 private:
  const uint8_t* p_;
  size_t size_;
  size_t at_ = 0;
};

// Adds one parameter set's reading to what the others said.
void Agree(CodedSize* all, bool read, uint32_t width, uint32_t height, int depth) {
  if (all->state == CodedSize::kDoubtful) return;
  if (!read || width == 0 || height == 0) {
    all->state = CodedSize::kDoubtful;
    return;
  }
  if (all->state == CodedSize::kKnown && (all->width != width || all->height != height || all->depth != depth)) {
    all->state = CodedSize::kDoubtful;
    return;
  }
  all->state = CodedSize::kKnown;
  all->width = width;
  all->height = height;
  all->depth = depth;
}

// --- HEVC

// A sequence parameter set's NAL unit (with its 2-byte header): the picture
// size within the conformance window, and the luma depth.
bool ReadSps(const uint8_t* nal, size_t size, uint32_t* width, uint32_t* height, int* depth) {
  // Emulation prevention bytes out; the fields needed come early.
  std::vector<uint8_t> rbsp;
  int zeros = 0;
  for (size_t i = 2; i < size && rbsp.size() < 512; ++i) {
    if (zeros >= 2 && nal[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = nal[i] == 0 ? zeros + 1 : 0;
    rbsp.push_back(nal[i]);
  }
  Bits b(rbsp.data(), rbsp.size());
  b.Skip(4);  // sps_video_parameter_set_id
  const int subLayers = static_cast<int>(b.Read(3));
  b.Skip(1);
  b.Skip(96);  // general profile, tier and level
  bool profile[8] = {}, level[8] = {};
  for (int i = 0; i < subLayers; ++i) {
    profile[i] = b.Read(1);
    level[i] = b.Read(1);
  }
  if (subLayers > 0) b.Skip(2 * (8 - subLayers));
  for (int i = 0; i < subLayers; ++i) b.Skip((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
  b.Golomb();  // sps_seq_parameter_set_id
  const uint32_t chroma = b.Golomb();
  if (chroma > 3) return false;
  const bool separatePlanes = chroma == 3 && b.Read(1);
  const uint64_t w = b.Golomb(), h = b.Golomb();
  uint64_t left = 0, right = 0, top = 0, bottom = 0;
  if (b.Read(1)) left = b.Golomb(), right = b.Golomb(), top = b.Golomb(), bottom = b.Golomb();
  const uint32_t luma = b.Golomb();
  if (!b.ok || luma > 8) return false;
  const uint64_t subWidth = !separatePlanes && (chroma == 1 || chroma == 2) ? 2 : 1;
  const uint64_t subHeight = !separatePlanes && chroma == 1 ? 2 : 1;
  const uint64_t cutX = subWidth * (left + right), cutY = subHeight * (top + bottom);
  if (cutX >= w || cutY >= h || w - cutX > UINT32_MAX || h - cutY > UINT32_MAX) return false;
  *width = static_cast<uint32_t>(w - cutX);
  *height = static_cast<uint32_t>(h - cutY);
  *depth = static_cast<int>(luma) + 8;
  return true;
}

void HevcNal(const uint8_t* nal, size_t size, CodedSize* out) {
  if (size < 2 || (nal[0] >> 1 & 0x3f) != 33) return;
  uint32_t w = 0, h = 0;
  int depth = 0;
  const bool read = ReadSps(nal, size, &w, &h, &depth);
  Agree(out, read, w, h, depth);
}

// --- AV1

struct Sequence {
  bool reduced = false, frameIds = false, decoderModel = false, equalInterval = false;
  int idBits = 0, presentationBits = 0;
  uint32_t screenTools = 0, integerMv = 0;  // 2: chosen by each frame
  uint32_t width = 0, height = 0;
  int depth = 0;
};

bool ReadSequence(const uint8_t* p, size_t size, Sequence* s) {
  Bits b(p, size);
  const uint32_t profile = b.Read(3);
  b.Skip(1);  // still_picture
  s->reduced = b.Read(1);
  int delayBits = 0;
  if (s->reduced) {
    b.Skip(5);
  } else {
    if (b.Read(1)) {  // timing_info_present_flag
      b.Skip(64);
      s->equalInterval = b.Read(1);
      if (s->equalInterval) b.Uvlc();
      s->decoderModel = b.Read(1);
      if (s->decoderModel) {
        delayBits = static_cast<int>(b.Read(5)) + 1;
        b.Skip(32);
        b.Skip(5);
        s->presentationBits = static_cast<int>(b.Read(5)) + 1;
      }
    }
    const bool initialDelay = b.Read(1);
    const int points = static_cast<int>(b.Read(5)) + 1;
    for (int i = 0; i < points && b.ok; ++i) {
      b.Skip(12);
      if (b.Read(5) > 7) b.Skip(1);
      if (s->decoderModel && b.Read(1)) b.Skip(2 * delayBits + 1);
      if (initialDelay && b.Read(1)) b.Skip(4);
    }
  }
  const int widthBits = static_cast<int>(b.Read(4)) + 1, heightBits = static_cast<int>(b.Read(4)) + 1;
  s->width = b.Read(widthBits) + 1;
  s->height = b.Read(heightBits) + 1;
  if (!s->reduced) s->frameIds = b.Read(1);
  if (s->frameIds) {
    const int delta = static_cast<int>(b.Read(4)) + 2;
    s->idBits = static_cast<int>(b.Read(3)) + 1 + delta;
  }
  b.Skip(3);  // 128x128 superblocks, filter intra, intra edge filter
  s->screenTools = 2;
  s->integerMv = 2;
  if (!s->reduced) {
    b.Skip(4);  // interintra, masked compound, warped motion, dual filter
    const bool orderHint = b.Read(1);
    if (orderHint) b.Skip(2);
    s->screenTools = b.Read(1) ? 2 : b.Read(1);
    if (s->screenTools > 0) s->integerMv = b.Read(1) ? 2 : b.Read(1);
    if (orderHint) b.Skip(3);
  }
  b.Skip(3);  // superres, cdef, restoration
  const bool high = b.Read(1);
  s->depth = profile == 2 && high ? (b.Read(1) ? 12 : 10) : high ? 10 : 8;
  return b.ok && profile <= 2;
}

// Whether a frame header may give its frame a size other than the
// sequence's largest; false too when it cannot be read.
bool SizedByTheSequence(const uint8_t* p, size_t size, const Sequence& s) {
  if (s.reduced) return true;
  Bits b(p, size);
  if (b.Read(1)) return b.ok;  // show_existing_frame: a frame already sized
  const uint32_t type = b.Read(2);
  const bool show = b.Read(1);
  if (show && s.decoderModel && !s.equalInterval) b.Skip(s.presentationBits);
  if (!show) b.Skip(1);  // showable_frame
  if (!(type == 3 || (type == 0 && show))) b.Skip(1);  // error_resilient_mode
  b.Skip(1);  // disable_cdf_update
  const uint32_t screenTools = s.screenTools == 2 ? b.Read(1) : s.screenTools;
  if (screenTools && s.integerMv == 2) b.Skip(1);
  if (s.frameIds) b.Skip(s.idBits);
  if (type == 3) return false;  // a switch frame always sizes itself
  return b.Read(1) == 0 && b.ok;
}

}  // namespace

CodedSize HevcCodedSize(const uint8_t* config, size_t configSize, const uint8_t* data, size_t dataSize) {
  CodedSize out;
  size_t at = 22;
  if (configSize < at + 1) {
    out.state = CodedSize::kDoubtful;
    return out;
  }
  const int arrays = config[at++];
  for (int a = 0; a < arrays; ++a) {
    if (at + 3 > configSize) {
      out.state = CodedSize::kDoubtful;
      return out;
    }
    const int units = config[at + 1] << 8 | config[at + 2];
    at += 3;
    for (int u = 0; u < units; ++u) {
      if (at + 2 > configSize) {
        out.state = CodedSize::kDoubtful;
        return out;
      }
      const size_t size = static_cast<size_t>(config[at] << 8 | config[at + 1]);
      at += 2;
      if (size > configSize - at) {
        out.state = CodedSize::kDoubtful;
        return out;
      }
      HevcNal(config + at, size, &out);
      at += size;
    }
  }
  for (size_t p = 0; p < dataSize;) {
    if (dataSize - p < 4) break;  // the library stops here and decodes nothing
    const size_t size = static_cast<size_t>(data[p]) << 24 | data[p + 1] << 16 | data[p + 2] << 8 | data[p + 3];
    p += 4;
    if (size > dataSize - p) break;
    HevcNal(data + p, size, &out);
    p += size;
  }
  return out;
}

CodedSize Av1CodedSize(const uint8_t* config, size_t configSize, const uint8_t* data, size_t dataSize) {
  CodedSize out;
  if (configSize < 4) {
    out.state = CodedSize::kDoubtful;
    return out;
  }
  // The decoder reads the configuration's OBUs and the item's as one stream.
  std::vector<uint8_t> stream(config + 4, config + configSize);
  stream.insert(stream.end(), data, data + dataSize);
  Sequence sequence;
  bool haveSequence = false;
  for (size_t p = 0; p < stream.size();) {
    const uint8_t header = stream[p++];
    if (header & 0x80) break;  // the decoder stops at a forbidden bit
    const int type = header >> 3 & 15;
    if (header & 4) ++p;  // extension
    uint64_t size = stream.size() > p ? stream.size() - p : 0;
    if (header & 2) {
      size = 0;
      int shift = 0;
      for (;; shift += 7) {
        if (p >= stream.size() || shift > 56) {
          out.state = CodedSize::kDoubtful;
          return out;
        }
        const uint8_t byte = stream[p++];
        size |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) break;
      }
    }
    if (p > stream.size() || size > stream.size() - p) {
      out.state = CodedSize::kDoubtful;
      return out;
    }
    const uint8_t* body = stream.data() + p;
    if (type == 1) {
      Sequence s;
      const bool read = ReadSequence(body, static_cast<size_t>(size), &s);
      Agree(&out, read, s.width, s.height, s.depth);
      if (read) sequence = s, haveSequence = true;
    } else if ((type == 3 || type == 6 || type == 7) && haveSequence &&
               !SizedByTheSequence(body, static_cast<size_t>(size), sequence)) {
      out.ownFrameSizes = true;
    }
    p += static_cast<size_t>(size);
  }
  return out;
}

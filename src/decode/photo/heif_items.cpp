// HEIF item boxes read before libheif; see heif_items.h.
#include "decode/photo/heif_items.h"

#include "decode/photo/heif_coding.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Reader {
  const uint8_t* p;
  size_t size;
  size_t at = 0;
  bool ok = true;

  uint64_t Take(int bytes) {
    if (bytes < 0 || at + bytes > size) {
      ok = false;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[at++];
    return v;
  }
};

struct Box {
  uint32_t type = 0;
  size_t body = 0, end = 0;  // offsets within the file's bytes
};

constexpr uint32_t FourCc(const char* s) {
  return static_cast<uint32_t>(s[0]) << 24 | static_cast<uint32_t>(s[1]) << 16 | static_cast<uint32_t>(s[2]) << 8 |
         static_cast<uint32_t>(s[3]);
}

// The boxes of bytes [from, to).
std::vector<Box> Boxes(const uint8_t* data, size_t from, size_t to) {
  std::vector<Box> boxes;
  size_t at = from;
  while (at + 8 <= to) {
    Reader r{data, to, at};
    uint64_t length = r.Take(4);
    const uint32_t type = static_cast<uint32_t>(r.Take(4));
    if (length == 1) length = r.Take(8);
    else if (length == 0) length = to - at;
    if (!r.ok || length < r.at - at || length > to - at) break;
    boxes.push_back({type, r.at, static_cast<size_t>(at + length)});
    at += static_cast<size_t>(length);
  }
  return boxes;
}

struct Extent {
  uint64_t offset = 0, length = 0;
};

struct Item {
  uint32_t type = 0;
  uint64_t width = 0, height = 0;  // ispe, when it has one
  bool turned = false;             // irot of a quarter or three quarters
  bool transformed = false;        // irot, imir or clap: the library turns, mirrors or cuts it
  bool alpha = false;              // an auxiliary image of alpha
  std::vector<uint32_t> from;      // dimg, in order
  std::vector<uint32_t> alphas;    // its auxiliary images (auxl)
  int method = 0;                  // iloc construction: 0 the file, 1 idat
  uint64_t base = 0;
  std::vector<Extent> extents;
  bool located = false;
  Box hvcC, av1C;                  // the first of each, as the library takes them
};

// A grid's or overlay's own bytes at most: the offsets of as many pictures
// as a file may compose, in 32-bit fields.
constexpr size_t kMostData = 18 + 8 * kMaxDecodesPerFile;
// Extents an item may have. Extents of fields of no bytes take none of the
// box, and the library gathers every one of them, each to the file's end.
constexpr uint64_t kMostExtents = 1024;

struct File {
  const uint8_t* data;
  size_t size;
  Box idat;
  uint32_t primary = 0;
  std::map<uint32_t, Item> items;
  const char* problem = nullptr;  // found while reading the boxes

  static bool IsCoded(const Item& item) { return item.type == FourCc("hvc1") || item.type == FourCc("av01"); }
  bool IsImage(uint32_t id) const {
    const auto it = items.find(id);
    if (it == items.end()) return false;
    for (const char* kind : {"hvc1", "av01", "grid", "iden", "iovl"})
      if (it->second.type == FourCc(kind)) return true;
    return false;
  }
  // The item's bytes as the library gathers them, at most limit of them;
  // false when they are not there.
  bool DataOf(const Item& item, std::vector<uint8_t>* out, size_t limit = kMostData) const {
    if (!item.located) return false;
    const size_t from = item.method == 1 ? idat.body : 0;
    const size_t to = item.method == 1 ? idat.end : size;
    if (item.method > 1 || (item.method == 1 && idat.type == 0)) return false;
    for (const Extent& e : item.extents) {
      uint64_t at = 0;
      if (__builtin_add_overflow(item.base, e.offset, &at) || at > to - from) return false;
      const uint64_t length = e.length ? e.length : to - from - at;
      if (length > to - from - at || length > limit - std::min(out->size(), limit)) return false;
      out->insert(out->end(), data + from + at, data + from + at + length);
    }
    return true;
  }
};

void ReadItemInfo(File* f, const Box& b) {
  Reader r{f->data, b.end, b.body};
  const uint64_t version = r.Take(1);
  r.Take(3);
  r.Take(version == 0 ? 2 : 4);
  if (!r.ok) return;
  for (const Box& infe : Boxes(f->data, r.at, b.end)) {
    if (infe.type != FourCc("infe")) continue;
    Reader e{f->data, infe.end, infe.body};
    const uint64_t infeVersion = e.Take(1);
    e.Take(3);
    if (infeVersion < 2) continue;
    const uint32_t id = static_cast<uint32_t>(e.Take(infeVersion == 2 ? 2 : 4));
    e.Take(2);
    const uint32_t type = static_cast<uint32_t>(e.Take(4));
    if (e.ok) f->items[id].type = type;
  }
}

// The library reads the references one after another, whatever size each
// one's header declares; so does this.
void ReadReferences(File* f, const Box& b) {
  Reader r{f->data, b.end, b.body};
  const int idBytes = r.Take(1) == 0 ? 2 : 4;
  r.Take(3);
  while (r.ok && r.at < b.end) {
    const uint64_t length = r.Take(4);
    const uint32_t type = static_cast<uint32_t>(r.Take(4));
    if (length == 1) r.Take(8);
    if (type == FourCc("uuid")) r.Take(16);
    const uint32_t from = static_cast<uint32_t>(r.Take(idBytes));
    const uint64_t count = r.Take(2);
    for (uint64_t i = 0; i < count && r.ok; ++i) {
      const uint32_t to = static_cast<uint32_t>(r.Take(idBytes));
      if (!r.ok) break;
      if (type == FourCc("dimg")) f->items[from].from.push_back(to);
      if (type == FourCc("auxl")) f->items[to].alphas.push_back(from);
    }
  }
}

void ReadLocations(File* f, const Box& b) {
  Reader r{f->data, b.end, b.body};
  const uint64_t version = r.Take(1);
  r.Take(3);
  const uint64_t sizes = r.Take(2);
  const int offsetSize = static_cast<int>(sizes >> 12 & 15), lengthSize = static_cast<int>(sizes >> 8 & 15);
  const int baseSize = static_cast<int>(sizes >> 4 & 15), indexSize = version > 1 ? static_cast<int>(sizes & 15) : 0;
  auto field = [&](int n) { return n == 4 || n == 8 ? r.Take(n) : 0; };
  const uint64_t count = r.Take(version < 2 ? 2 : 4);
  for (uint64_t i = 0; i < count && r.ok; ++i) {
    Item item;
    const uint32_t id = static_cast<uint32_t>(r.Take(version < 2 ? 2 : 4));
    if (version >= 1) item.method = static_cast<int>(r.Take(2) & 15);
    r.Take(2);
    item.base = field(baseSize);
    const uint64_t extents = r.Take(2);
    if (extents > kMostExtents) {
      f->problem = "has an item of too many pieces; not shown";
      return;
    }
    for (uint64_t e = 0; e < extents && r.ok; ++e) {
      if (indexSize > 0) field(indexSize);
      Extent extent;
      extent.offset = field(offsetSize);
      extent.length = field(lengthSize);
      item.extents.push_back(extent);
    }
    if (!r.ok) break;
    Item& known = f->items[id];
    known.method = item.method;
    known.base = item.base;
    known.extents = std::move(item.extents);
    known.located = true;
  }
}

void ReadProperties(File* f, const Box& iprp) {
  std::vector<Box> properties;
  for (const Box& b : Boxes(f->data, iprp.body, iprp.end))
    if (b.type == FourCc("ipco")) properties = Boxes(f->data, b.body, b.end);
  for (const Box& b : Boxes(f->data, iprp.body, iprp.end)) {
    if (b.type != FourCc("ipma")) continue;
    Reader r{f->data, b.end, b.body};
    const uint64_t version = r.Take(1);
    const uint64_t flags = r.Take(3);
    const uint64_t entries = r.Take(4);
    for (uint64_t i = 0; i < entries && r.ok && r.at < b.end; ++i) {
      const uint32_t id = static_cast<uint32_t>(r.Take(version < 1 ? 2 : 4));
      const uint64_t count = r.Take(1);
      for (uint64_t k = 0; k < count && r.ok; ++k) {
        const uint64_t index = (flags & 1) ? r.Take(2) & 0x7fff : r.Take(1) & 0x7f;
        if (!r.ok || index == 0 || index > properties.size()) continue;
        const Box& p = properties[index - 1];
        Item& item = f->items[id];
        Reader v{f->data, p.end, p.body};
        if (p.type == FourCc("ispe")) {
          v.Take(4);
          const uint64_t w = v.Take(4), h = v.Take(4);
          if (v.ok) item.width = w, item.height = h;
        } else if (p.type == FourCc("irot")) {
          const uint64_t angle = v.Take(1) & 3;
          if (v.ok && (angle & 1)) item.turned = !item.turned;
          if (v.ok && angle) item.transformed = true;
        } else if (p.type == FourCc("imir") || p.type == FourCc("clap")) {
          item.transformed = true;
        } else if (p.type == FourCc("hvcC") && item.hvcC.type == 0) {
          item.hvcC = p;
        } else if (p.type == FourCc("av1C") && item.av1C.type == 0) {
          item.av1C = p;
        } else if (p.type == FourCc("auxC")) {
          v.Take(4);
          const std::string kind(reinterpret_cast<const char*>(f->data) + v.at,
                                 strnlen(reinterpret_cast<const char*>(f->data) + v.at, p.end - v.at));
          item.alpha = kind == "urn:mpeg:avc:2015:auxid:1" || kind == "urn:mpeg:hevc:2015:auxid:1" ||
                       kind == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha";
        }
      }
    }
  }
}

// What the library makes of one image: its size, and what making it costs.
struct Made {
  uint64_t width = 0, height = 0;
};

class Walk {
 public:
  explicit Walk(const File& f) : f_(f) {}
  const char* problem = nullptr;
  // The widest and tallest picture the library makes on the way: canvases,
  // parts, alpha planes, coded streams.
  uint64_t widest = 0, tallest = 0;

  // The picture item id comes out as; false with problem set when it must not go on.
  bool Make(uint32_t id, int depth, Made* out) {
    if (depth > 4 || !onPath_.insert(id).second) return Fail("derives its picture in a loop or too deep; not shown");
    const bool made = MakeOnPath(id, depth, out);
    onPath_.erase(id);
    return made;
  }

 private:
  const File& f_;
  std::set<uint32_t> onPath_;
  uint64_t decodes_ = 0;
  std::map<uint32_t, CodedSize> coded_;

  // What a coded item's stream decodes to, read once an item.
  const CodedSize& CodingOf(uint32_t id, const Item& item) {
    const auto known = coded_.find(id);
    if (known != coded_.end()) return known->second;
    CodedSize c;
    const bool hevc = item.type == FourCc("hvc1");
    const Box& config = hevc ? item.hvcC : item.av1C;
    std::vector<uint8_t> data;
    if (File::IsCoded(item) && config.type != 0) {
      if (!f_.DataOf(item, &data, f_.size)) c.state = CodedSize::kDoubtful;
      else
        c = (hevc ? HevcCodedSize : Av1CodedSize)(f_.data + config.body, config.end - config.body, data.data(),
                                                 data.size());
    }
    return coded_[id] = c;
  }

  static bool AsDeclared(const CodedSize& c, const Item& item) {
    return c.state == CodedSize::kKnown && !c.ownFrameSizes && c.width == item.width && c.height == item.height;
  }

  // The decoder's work follows the coded size, not the declared one.
  bool CodedWithin(uint32_t id, const Item& item) {
    const CodedSize& c = CodingOf(id, item);
    if (c.state == CodedSize::kKnown) Note(c.width, c.height);
    if (c.state != CodedSize::kKnown || item.width == 0) return true;
    if (c.width > item.width || c.height > item.height) return Fail("codes a larger picture than it declares; not shown");
    return true;
  }

  // The library pastes a part's alpha rows as wide and as many as its colour
  // rows, in the colour's bytes a sample: safe only when both decode to the
  // declared size, in one depth, neither turned, mirrored nor cut.
  bool AlphaLikeColour(uint32_t id) {
    const auto found = f_.items.find(id);
    if (found == f_.items.end()) return true;
    const Item& item = found->second;
    if (!File::IsCoded(item) || item.transformed) return false;
    const CodedSize& colour = CodingOf(id, item);
    if (!AsDeclared(colour, item)) return false;
    for (uint32_t a : item.alphas) {
      const auto alpha = f_.items.find(a);
      if (alpha == f_.items.end() || !alpha->second.alpha) continue;
      if (!File::IsCoded(alpha->second) || alpha->second.transformed) return false;
      const CodedSize& coded = CodingOf(a, alpha->second);
      if (!AsDeclared(coded, alpha->second) || coded.width != colour.width || coded.height != colour.height ||
          coded.depth != colour.depth)
        return false;
    }
    return true;
  }

  bool HasAlpha(uint32_t id) const {
    const auto found = f_.items.find(id);
    if (found == f_.items.end()) return false;
    for (uint32_t a : found->second.alphas) {
      const auto alpha = f_.items.find(a);
      if (alpha != f_.items.end() && alpha->second.alpha) return true;
    }
    return false;
  }

  void Note(uint64_t width, uint64_t height) {
    widest = std::max(widest, width);
    tallest = std::max(tallest, height);
  }

  bool Fail(const char* why) {
    problem = why;
    return false;
  }

  bool MakeOnPath(uint32_t id, int depth, Made* out) {
    const auto found = f_.items.find(id);
    if (found == f_.items.end()) return true;
    const Item& item = found->second;
    for (uint32_t a : item.alphas) {
      const auto alpha = f_.items.find(a);
      if (alpha == f_.items.end() || !alpha->second.alpha) continue;
      if (!CodedWithin(a, alpha->second)) return false;
      Note(alpha->second.width, alpha->second.height);
      // An alpha image without a size of its own is left to the library.
      if (alpha->second.width != 0 && (alpha->second.width != item.width || alpha->second.height != item.height))
        return Fail("has an alpha plane of another size than its picture; not shown");
      const CodedSize &mine = CodingOf(id, item), &its = CodingOf(a, alpha->second);
      if (mine.state == CodedSize::kKnown && its.state == CodedSize::kKnown &&
          (mine.width != its.width || mine.height != its.height))
        return Fail("has an alpha plane of another size than its picture; not shown");
    }
    if (!CodedWithin(id, item)) return false;
    Note(item.width, item.height);
    if (++decodes_ > kMaxDecodesPerFile) return Fail("is composed of too many pictures; not shown");
    Made made{item.width, item.height};
    if (item.type == FourCc("grid") || item.type == FourCc("iovl")) {
      std::vector<uint8_t> data;
      if (!f_.DataOf(item, &data)) return Fail("has a composed picture whose data cannot be read; not shown");
      Reader r{data.data(), data.size()};
      const bool overlay = item.type == FourCc("iovl");
      const uint64_t version = r.Take(1), flags = r.Take(1);
      const int field = (flags & 1) ? 4 : 2;
      if (overlay) {
        if (version != 0) return true;  // the library refuses it
        for (int i = 0; i < 4; ++i) r.Take(2);
      } else {
        r.Take(2);  // rows and columns less one
      }
      made.width = r.Take(field);
      made.height = r.Take(field);
      if (!r.ok) return true;  // the library refuses it
      if (made.width == 0 || made.height == 0) return Fail("has a composed picture of no size; not shown");
      Note(made.width, made.height);
      for (uint32_t part : item.from)
        if (HasAlpha(part) && !AlphaLikeColour(part))
          return Fail("composes a picture whose alpha plane is coded otherwise than its colour; not shown");
      const uint64_t most = std::max(kMaxComposedPictures, made.width * made.height / kComposedAreaPerPicture);
      if (item.from.size() > most) return Fail("is composed of too many pictures; not shown");
      for (size_t i = 0; i < item.from.size(); ++i) {
        Made part;
        if (!Make(item.from[i], depth + 1, &part)) return false;
        if (!overlay) continue;
        auto offset = [&]() -> int64_t {
          const uint64_t v = r.Take(field);
          return field == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
        };
        const int64_t x = offset(), y = offset();
        if (!r.ok) return true;  // too few offsets: the library refuses it
        if (x < 0 || y < 0 || static_cast<uint64_t>(x) + part.width > made.width ||
            static_cast<uint64_t>(y) + part.height > made.height)
          return Fail("places a picture outside its canvas; not shown");
      }
    } else if (item.type == FourCc("iden") && item.from.size() == 1) {
      if (!Make(item.from[0], depth + 1, &made)) return false;
    }
    if (item.turned) std::swap(made.width, made.height);
    *out = made;
    return true;
  }
};

}  // namespace

const char* HeifItemsProblem(const uint8_t* data, size_t size, HeifWork* work) {
  File f{data, size, {}, 0, {}};
  const Box* meta = nullptr;
  const std::vector<Box> top = Boxes(data, 0, size);
  for (const Box& b : top)
    if (b.type == FourCc("meta")) meta = &b;
  if (!meta || meta->body + 4 > meta->end) return nullptr;
  for (const Box& b : Boxes(data, meta->body + 4, meta->end)) {
    if (b.type == FourCc("iinf")) ReadItemInfo(&f, b);
    else if (b.type == FourCc("iref")) ReadReferences(&f, b);
    else if (b.type == FourCc("iloc")) ReadLocations(&f, b);
    else if (b.type == FourCc("iprp")) ReadProperties(&f, b);
    else if (b.type == FourCc("idat")) f.idat = b;
    else if (b.type == FourCc("pitm")) {
      Reader r{data, b.end, b.body};
      const uint64_t version = r.Take(1);
      r.Take(3);
      f.primary = static_cast<uint32_t>(r.Take(version == 0 ? 2 : 4));
    }
  }
  if (f.problem) return f.problem;
  for (const auto& [id, item] : f.items)
    if (f.IsImage(id))
      for (uint32_t to : item.from)
        if (!f.IsImage(to)) return "derives its picture from an item that is not a picture; not shown";
  // Only the primary picture is decoded.
  Walk walk(f);
  Made made;
  if (!walk.Make(f.primary, 0, &made)) return walk.problem;
  if (work) *work = HeifWork{walk.widest, walk.tallest};
  return nullptr;
}

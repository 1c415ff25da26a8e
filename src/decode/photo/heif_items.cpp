// HEIF item references; see heif_items.h.
#include "decode/photo/heif_items.h"

#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Reader {
  const uint8_t* p;
  size_t size;
  size_t at = 0;
  bool ok = true;

  uint32_t Take(int bytes) {
    if (at + bytes > size) {
      ok = false;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[at++];
    return v;
  }
};

struct Box {
  uint32_t type = 0;
  size_t body = 0, end = 0;  // offsets within the parent's bytes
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
    const uint32_t type = r.Take(4);
    if (length == 1) {
      length = static_cast<uint64_t>(r.Take(4)) << 32;
      length |= r.Take(4);
    } else if (length == 0) {
      length = to - at;
    }
    if (!r.ok || length < r.at - at || length > to - at) break;
    boxes.push_back({type, r.at, static_cast<size_t>(at + length)});
    at += static_cast<size_t>(length);
  }
  return boxes;
}

}  // namespace

bool HeifDerivationsResolve(const uint8_t* data, size_t size) {
  const Box* meta = nullptr;
  const std::vector<Box> top = Boxes(data, 0, size);
  for (const Box& b : top)
    if (b.type == FourCc("meta")) meta = &b;
  if (!meta || meta->body + 4 > meta->end) return true;
  std::set<uint32_t> images;
  std::vector<std::pair<uint32_t, uint32_t>> derived;  // from, to
  for (const Box& b : Boxes(data, meta->body + 4, meta->end)) {
    Reader r{data, b.end, b.body};
    const uint32_t version = r.Take(1);
    r.Take(3);
    if (b.type == FourCc("iinf")) {
      r.Take(version == 0 ? 2 : 4);
      if (!r.ok) continue;
      for (const Box& infe : Boxes(data, r.at, b.end)) {
        if (infe.type != FourCc("infe")) continue;
        Reader e{data, infe.end, infe.body};
        const uint32_t infeVersion = e.Take(1);
        e.Take(3);
        if (infeVersion < 2) continue;
        const uint32_t id = e.Take(infeVersion == 2 ? 2 : 4);
        e.Take(2);
        const uint32_t type = e.Take(4);
        if (!e.ok) continue;
        for (const char* kind : {"hvc1", "av01", "grid", "iden", "iovl"})
          if (type == FourCc(kind)) images.insert(id);
      }
    } else if (b.type == FourCc("iref")) {
      // The library reads the references one after another, whatever size
      // each one's header declares; so does this.
      const int idBytes = version == 0 ? 2 : 4;
      while (r.ok && r.at < b.end) {
        const uint32_t length = r.Take(4);
        const uint32_t type = r.Take(4);
        if (length == 1) r.Take(4), r.Take(4);
        if (type == FourCc("uuid"))
          for (int i = 0; i < 4; ++i) r.Take(4);
        const uint32_t from = r.Take(idBytes);
        const uint32_t count = r.Take(2);
        for (uint32_t i = 0; i < count && r.ok; ++i) {
          const uint32_t to = r.Take(idBytes);
          if (r.ok && type == FourCc("dimg")) derived.emplace_back(from, to);
        }
      }
    }
  }
  for (const auto& [from, to] : derived)
    if (images.count(from) && !images.count(to)) return false;
  return true;
}

// The item check before libheif: a derived image naming an item that is not
// an image (which libheif 1.15 asserts on) is refused; sound ones pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/photo/heif_items.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes* b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b->push_back(static_cast<uint8_t>(v >> s));
}
void Put16(Bytes* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v >> 8));
  b->push_back(static_cast<uint8_t>(v));
}
Bytes Box(const char* type, const Bytes& body, bool full = false) {
  Bytes b;
  Put32(&b, static_cast<uint32_t>(8 + (full ? 4 : 0) + body.size()));
  b.insert(b.end(), type, type + 4);
  if (full) Put32(&b, 0);  // version 0, no flags
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
Bytes Infe(uint16_t id, const char* type) {
  Bytes body = {2, 0, 0, 0};  // version 2
  Put16(&body, id);
  Put16(&body, 0);
  body.insert(body.end(), type, type + 4);
  body.push_back(0);  // empty name
  return Box("infe", body);
}
// A file of items (id i + 1 of types[i]) where item `from` derives from `to`.
Bytes File(const std::vector<std::string>& types, uint16_t from, uint16_t to) {
  Bytes iinf;
  Put16(&iinf, static_cast<uint16_t>(types.size()));
  for (size_t i = 0; i < types.size(); ++i) {
    const Bytes e = Infe(static_cast<uint16_t>(i + 1), types[i].c_str());
    iinf.insert(iinf.end(), e.begin(), e.end());
  }
  Bytes dimg;
  Put16(&dimg, from);
  Put16(&dimg, 1);
  Put16(&dimg, to);
  Bytes meta = Box("iinf", iinf, true);
  const Bytes iref = Box("iref", Box("dimg", dimg), true);
  meta.insert(meta.end(), iref.begin(), iref.end());
  Bytes file = Box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1'});
  const Bytes m = Box("meta", meta, true);
  file.insert(file.end(), m.begin(), m.end());
  return file;
}

TEST(HeifItems, DerivedImagesMustNameImages) {
  struct Case {
    const char* name;
    std::vector<std::string> types;
    uint16_t from, to;
    bool resolves;
  } cases[] = {
      {"iden of an unknown item type", {"av00", "iden"}, 2, 1, false},
      {"grid of a missing item", {"hvc1", "grid"}, 2, 7, false},
      {"grid of an Exif item", {"Exif", "grid"}, 2, 1, false},
      {"grid of HEVC tiles", {"hvc1", "grid"}, 2, 1, true},
      {"iden of AV1", {"av01", "iden"}, 2, 1, true},
      {"a gain map (not an image here) of anything", {"av01", "tmap"}, 2, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = File(c.types, c.from, c.to);
    EXPECT_EQ(HeifItemsProblem(file.data(), file.size()) == nullptr, c.resolves);
    // Cut anywhere, the reading stays inside the bytes.
    for (size_t n = 0; n < file.size(); ++n) HeifItemsProblem(file.data(), n);
  }
}

// libheif reads a reference's ids whatever size its header declares: a
// declared size past the iref box does not hide the reference.
TEST(HeifItems, AReferenceWithAWrongSizeIsStillRead) {
  for (const uint32_t declared : {0x00cc000eu, 0u, 3u}) {
    SCOPED_TRACE(declared);
    Bytes file = File({"av01", "iden"}, 2, 7);
    const std::string bytes(file.begin(), file.end());
    const size_t at = bytes.find("dimg");
    ASSERT_NE(at, std::string::npos);
    for (int i = 0; i < 4; ++i) file[at - 4 + i] = static_cast<uint8_t>(declared >> (24 - 8 * i));
    EXPECT_NE(HeifItemsProblem(file.data(), file.size()), nullptr);
  }
}

// Extents whose fields take no bytes take none of the iloc box, and the
// library gathers each of them: an item of more than 1,024 is refused.
TEST(HeifItems, AnItemOfTooManyExtentsIsRefused) {
  for (const uint16_t extents : {1024, 1025, 65535}) {
    SCOPED_TRACE(extents);
    Bytes file = File({"hvc1", "grid"}, 2, 1);
    Bytes iloc = {0, 0};  // offsets, lengths and bases of no bytes
    Put16(&iloc, 1);
    Put16(&iloc, 1);  // item 1
    Put16(&iloc, 0);
    Put16(&iloc, extents);
    const Bytes box = Box("iloc", iloc, true);
    // Into the meta box, whose size grows with it.
    const std::string bytes(file.begin(), file.end());
    const size_t meta = bytes.find("meta") - 4;
    file.insert(file.end(), box.begin(), box.end());
    const uint32_t size = static_cast<uint32_t>(file.size() - meta);
    for (int i = 0; i < 4; ++i) file[meta + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    const char* problem = HeifItemsProblem(file.data(), file.size());
    if (extents <= 1024) {
      EXPECT_EQ(problem, nullptr);
    } else {
      ASSERT_NE(problem, nullptr);
      EXPECT_NE(std::string(problem).find("too many pieces"), std::string::npos) << problem;
    }
  }
}

}  // namespace

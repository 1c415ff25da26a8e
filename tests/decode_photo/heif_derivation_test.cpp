// Composed HEIF pictures made here from one small picture that libheif
// encodes: overlays and grids inside their bounds are shown exactly where
// they place their pictures, with alpha where each part's streams decode to
// its declared size; an overlay placing a picture outside its canvas, parts
// whose alpha is coded otherwise than their colour and a grid of 19,600
// references to one tile are refused with a line before the library
// composes them.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <libheif/heif.h>

#include "decode/photo/heif_coding.h"
#include "decode/photo/heif_items.h"
#include "shell/input_watch.h"
#include "photo_test_support.h"

namespace {

void Put(Bytes* b, uint64_t v, int bytes) {
  for (int s = 8 * (bytes - 1); s >= 0; s -= 8) b->push_back(static_cast<uint8_t>(v >> s));
}
void Append(Bytes* to, const Bytes& from) { to->insert(to->end(), from.begin(), from.end()); }
Bytes Box(const char* type, const Bytes& body, int version = -1, uint32_t flags = 0) {
  Bytes b;
  Put(&b, 8 + (version >= 0 ? 4 : 0) + body.size(), 4);
  b.insert(b.end(), type, type + 4);
  if (version >= 0) Put(&b, static_cast<uint64_t>(version) << 24 | flags, 4);
  Append(&b, body);
  return b;
}
uint32_t Get(const Bytes& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | b[at + i];
  return v;
}
// The body [begin, end) of the first box of a type inside [from, to).
bool Find(const Bytes& b, size_t from, size_t to, const char* type, size_t* begin, size_t* end) {
  for (size_t at = from; at + 8 <= to;) {
    const uint32_t length = Get(b, at, 4);
    if (length < 8 || at + length > to) return false;
    if (std::equal(type, type + 4, b.begin() + static_cast<long>(at) + 4)) {
      *begin = at + 8;
      *end = at + length;
      return true;
    }
    at += length;
  }
  return false;
}

struct Coded {
  Bytes data;                       // the coded picture
  std::vector<Bytes> properties;    // its ipco boxes, whole
  std::vector<uint8_t> associations;  // its ipma indices (flags 0: one byte each)
  Bytes rgb;                        // how libheif decodes it alone, 8-bit RGB
  int width = 0, height = 0;
  const char* type = "av01";        // its item type
};

heif_error Collect(heif_context*, const void* data, size_t size, void* out) {
  auto* bytes = static_cast<Bytes*>(out);
  bytes->insert(bytes->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A flat picture of one colour with a lighter square, AV1 (HEVC when deep)
// in a file of its own, taken apart again: one item, located by an iloc of version 0 with
// one extent, its properties in one ipco.
bool MakeCoded(int width, int height, uint8_t red, uint8_t blue, Coded* coded, int bits = 8) {
  heif_context* ctx = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  // Deep pictures in HEVC: Debian's aom encodes 8 bits only.
  const bool deep = bits > 8;
  coded->type = deep ? "hvc1" : "av01";
  if (heif_context_get_encoder_for_format(ctx, deep ? heif_compression_HEVC : heif_compression_AV1, &encoder).code !=
      heif_error_Ok)
    return false;
  heif_encoder_set_lossy_quality(encoder, 90);
  heif_image* image = nullptr;
  heif_image_create(width, height, heif_colorspace_RGB,
                    deep ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, &image);
  heif_image_add_plane(image, heif_channel_interleaved, width, height, bits);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool square = x >= width / 4 && x < width / 2 && y >= height / 4 && y < height / 2;
      const uint8_t rgb[3] = {static_cast<uint8_t>(square ? 250 : red), static_cast<uint8_t>(square ? 250 : 40),
                              static_cast<uint8_t>(square ? 250 : blue)};
      for (int k = 0; k < 3; ++k) {
        if (!deep) {
          plane[y * stride + 3 * x + k] = rgb[k];
          continue;
        }
        const int v = rgb[k] << (bits - 8);
        plane[y * stride + 6 * x + 2 * k] = static_cast<uint8_t>(v);
        plane[y * stride + 6 * x + 2 * k + 1] = static_cast<uint8_t>(v >> 8);
      }
    }
  heif_image_handle* handle = nullptr;
  heif_context_encode_image(ctx, image, encoder, nullptr, &handle);
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_image_handle_release(handle);
  Bytes file;
  heif_writer writer{1, Collect};
  heif_context_write(ctx, &writer, &file);
  heif_context_free(ctx);

  // How the library decodes it alone, read back from its bytes.
  ctx = heif_context_alloc();
  heif_context_read_from_memory_without_copy(ctx, file.data(), file.size(), nullptr);
  heif_context_get_primary_image_handle(ctx, &handle);
  heif_image* decoded = nullptr;
  heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                    deep ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, nullptr);
  if (!decoded) return false;
  const uint8_t* out = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
  coded->width = width;
  coded->height = height;
  for (int y = 0; y < height && !deep; ++y)
    coded->rgb.insert(coded->rgb.end(), out + y * stride, out + y * stride + 3 * width);
  heif_image_release(decoded);
  heif_image_handle_release(handle);
  heif_context_free(ctx);

  size_t mb, me, b, e, pb, pe;
  if (!Find(file, 0, file.size(), "meta", &mb, &me)) return false;
  if (!Find(file, mb + 4, me, "iloc", &b, &e) || file[b] != 0) return false;
  const int offsetSize = file[b + 4] >> 4, lengthSize = file[b + 4] & 15, baseSize = file[b + 5] >> 4;
  if (Get(file, b + 6, 2) != 1 || Get(file, b + 12 + baseSize, 2) != 1) return false;
  const size_t extent = b + 14 + baseSize;
  const uint32_t offset = Get(file, b + 12, baseSize) + Get(file, extent, offsetSize), length = Get(file, extent + offsetSize, lengthSize);
  coded->data.assign(file.begin() + offset, file.begin() + offset + length);
  if (!Find(file, mb + 4, me, "iprp", &pb, &pe) || !Find(file, pb, pe, "ipco", &b, &e)) return false;
  for (size_t at = b; at < e; at += Get(file, at, 4))
    coded->properties.emplace_back(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + Get(file, at, 4)));
  if (!Find(file, pb, pe, "ipma", &b, &e) || Get(file, b, 4) != 0 || Get(file, b + 4, 4) != 1) return false;
  const int count = file[b + 10];
  coded->associations.assign(file.begin() + static_cast<long>(b + 11), file.begin() + static_cast<long>(b + 11 + count));
  return true;
}

// A file whose primary picture (item parts + 1) is an overlay of the coded
// picture at each offset, or a grid of rows x columns of it, every reference
// an item of its own over the one coded picture. With alpha, each part
// has an alpha image too, of the alpha picture's coding.
Bytes Compose(const Coded& coded, bool overlay, uint32_t width, uint32_t height,
              const std::vector<std::pair<int32_t, int32_t>>& offsets, int rows = 0, int columns = 0,
              const Coded* alpha = nullptr) {
  const uint32_t parts = overlay ? static_cast<uint32_t>(offsets.size()) : static_cast<uint32_t>(rows * columns);
  const uint32_t top = parts + 1;
  const uint32_t last = alpha ? top + parts : top;  // the alpha of part i is item top + i
  Bytes own;  // the overlay's or grid's data
  if (overlay) {
    Put(&own, 0, 1);
    Put(&own, 1, 1);  // 32-bit fields
    for (uint32_t c : {0x0000u, 0xffffu, 0x0000u, 0xffffu}) Put(&own, c, 2);  // green, opaque
    Put(&own, width, 4);
    Put(&own, height, 4);
    for (const auto& [x, y] : offsets) Put(&own, static_cast<uint32_t>(x), 4), Put(&own, static_cast<uint32_t>(y), 4);
  } else {
    Put(&own, 0, 1);
    Put(&own, 1, 1);
    Put(&own, static_cast<uint64_t>(rows - 1), 1);
    Put(&own, static_cast<uint64_t>(columns - 1), 1);
    Put(&own, width, 4);
    Put(&own, height, 4);
  }
  Bytes hdlr;
  Put(&hdlr, 0, 4);
  hdlr.insert(hdlr.end(), {'p', 'i', 'c', 't'});
  for (int i = 0; i < 3; ++i) Put(&hdlr, 0, 4);  // reserved
  Put(&hdlr, 0, 1);
  Bytes pitm;
  Put(&pitm, top, 2);
  Bytes iinf;
  Put(&iinf, last, 2);
  for (uint32_t id = 1; id <= last; ++id) {
    Bytes infe;
    Put(&infe, id, 2);
    Put(&infe, 0, 2);
    const char* type = id == top ? (overlay ? "iovl" : "grid") : id > top ? alpha->type : coded.type;
    infe.insert(infe.end(), type, type + 4);
    Put(&infe, 0, 1);
    Append(&iinf, Box("infe", infe, 2, id == top ? 0 : 1));  // the parts hidden
  }
  Bytes dimg;
  Put(&dimg, top, 2);
  Put(&dimg, parts, 2);
  for (uint32_t id = 1; id < top; ++id) Put(&dimg, id, 2);
  Bytes iref = Box("dimg", dimg);
  for (uint32_t i = 1; alpha && i <= parts; ++i) {
    Bytes auxl;
    Put(&auxl, top + i, 2);
    Put(&auxl, 1, 2);
    Put(&auxl, i, 2);
    Append(&iref, Box("auxl", auxl));
  }
  Bytes ipco;
  for (const Bytes& p : coded.properties) Append(&ipco, p);
  Bytes ispe;
  Put(&ispe, width, 4);
  Put(&ispe, height, 4);
  Append(&ipco, Box("ispe", ispe, 0));
  // The alpha images' own properties, and the alpha auxiliary type.
  std::vector<uint8_t> alphaAssociations;
  if (alpha) {
    for (const Bytes& p : alpha->properties) Append(&ipco, p);
    for (uint8_t a : alpha->associations)
      alphaAssociations.push_back(static_cast<uint8_t>((a & 0x80) | ((a & 0x7f) + coded.properties.size() + 1)));
    const char kAlpha[] = "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha";
    Append(&ipco, Box("auxC", Bytes(kAlpha, kAlpha + sizeof kAlpha), 0));
    alphaAssociations.push_back(static_cast<uint8_t>(coded.properties.size() + alpha->properties.size() + 2));
  }
  Bytes ipma;
  Put(&ipma, last, 4);
  for (uint32_t id = 1; id <= last; ++id) {
    Put(&ipma, id, 2);
    const std::vector<uint8_t>& mine = id > top ? alphaAssociations : coded.associations;
    if (id == top) {
      Put(&ipma, 1, 1);
      Put(&ipma, coded.properties.size() + 1, 1);
    } else {
      Put(&ipma, mine.size(), 1);
      ipma.insert(ipma.end(), mine.begin(), mine.end());
    }
  }
  Bytes iprp = Box("ipco", ipco);
  Append(&iprp, Box("ipma", ipma, 0));
  const Bytes ftyp = Box("ftyp", {'a', 'v', 'i', 'f', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'a', 'v', 'i', 'f', 'm', 'i', 'a', 'f'});
  // iloc version 1: the parts in the file, the composition's data in idat.
  auto meta = [&](uint32_t dataAt) {
    Bytes iloc;
    Put(&iloc, 0x4400, 2);
    Put(&iloc, last, 2);
    for (uint32_t id = 1; id <= last; ++id) {
      Put(&iloc, id, 2);
      Put(&iloc, id == top ? 1 : 0, 2);
      Put(&iloc, 0, 2);
      Put(&iloc, 1, 2);
      Put(&iloc, id == top ? 0 : id > top ? dataAt + coded.data.size() : dataAt, 4);
      Put(&iloc, id == top ? own.size() : id > top ? alpha->data.size() : coded.data.size(), 4);
    }
    Bytes body = Box("hdlr", hdlr, 0);
    Append(&body, Box("pitm", pitm, 0));
    Append(&body, Box("iloc", iloc, 1));
    Append(&body, Box("iinf", iinf, 0));
    Append(&body, Box("iref", iref, 0));
    Append(&body, Box("iprp", iprp));
    Append(&body, Box("idat", own));
    return Box("meta", body, 0);
  };
  const size_t dataAt = ftyp.size() + meta(0).size() + 8;
  Bytes file = ftyp;
  Append(&file, meta(static_cast<uint32_t>(dataAt)));
  Bytes data = coded.data;
  if (alpha) Append(&data, alpha->data);
  Append(&file, Box("mdat", data));
  return file;
}

// The coded picture with its ispe saying another size.
Coded Declaring(Coded coded, uint32_t width, uint32_t height) {
  for (Bytes& p : coded.properties) {
    if (p.size() < 20 || !std::equal(p.begin() + 4, p.begin() + 8, "ispe")) continue;
    p.resize(12);
    Put(&p, width, 4);
    Put(&p, height, 4);
  }
  return coded;
}

// The file as libheif composes it alone, in 8-bit RGBA.
bool LibraryRgba(const Bytes& file, RgbaPicture* out) {
  heif_context* ctx = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  if (heif_context_read_from_memory_without_copy(ctx, file.data(), file.size(), nullptr).code == heif_error_Ok &&
      heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok)
    heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
  if (image) {
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    out->width = heif_image_get_primary_width(image);
    out->height = heif_image_get_primary_height(image);
    out->rgba.clear();
    for (int y = 0; y < out->height; ++y) out->rgba.insert(out->rgba.end(), plane + y * stride, plane + y * stride + 4 * out->width);
    heif_image_release(image);
  }
  if (handle) heif_image_handle_release(handle);
  heif_context_free(ctx);
  return image != nullptr;
}

class HeifDerivationTest : public PhotoTest {
 protected:
  std::string Write(const Bytes& bytes, const std::string& name = "composed") {
    const std::string path = dir_ + "/" + name + ".avif";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return path;
  }
  // The largest difference between the stored picture at (x, y) on and the
  // coded picture, where it was placed.
  int PlacedDifference(const Coded& coded, int x0, int y0) {
    int worst = 0;
    for (int y = 0; y < coded.height; ++y)
      for (int x = 0; x < coded.width; ++x) {
        const Rgb got = StoredColour(*store_, x0 + x, y0 + y);
        for (int k = 0; k < 3; ++k)
          worst = std::max(worst, std::abs(got[k] - coded.rgb[3 * (y * coded.width + x) + k]));
      }
    return worst;
  }
};

TEST_F(HeifDerivationTest, AnOverlayInsideItsCanvasShowsItsPicturesWhereItPlacesThem) {
  Coded coded;
  ASSERT_TRUE(MakeCoded(80, 60, 200, 30, &coded));
  const std::vector<std::pair<int32_t, int32_t>> at = {{0, 0}, {80, 80}};
  ASSERT_EQ(Decode(Write(Compose(coded, true, 160, 140, at))), 1);
  ASSERT_EQ(store_->width, 160);
  ASSERT_EQ(store_->height, 140);
  for (const auto& [x, y] : at) EXPECT_LE(PlacedDifference(coded, x, y), 2) << x << "," << y;
  // The canvas's own colour where nothing is placed.
  for (const auto& [x, y] : {std::pair{120, 20}, std::pair{20, 100}, std::pair{79, 79}, std::pair{159, 0}})
    EXPECT_EQ(StoredColour(*store_, x, y), (Rgb{0, 255, 0})) << x << "," << y;
}

TEST_F(HeifDerivationTest, AGridOfOneSharedTileShowsItInEveryPlace) {
  Coded coded;
  ASSERT_TRUE(MakeCoded(64, 64, 30, 200, &coded));
  ASSERT_EQ(Decode(Write(Compose(coded, false, 128, 128, {}, 2, 2))), 1);
  ASSERT_EQ(store_->width, 128);
  for (int y : {0, 64})
    for (int x : {0, 64}) EXPECT_LE(PlacedDifference(coded, x, y), 2) << x << "," << y;
}

// Parts with alpha whose colour and alpha streams both decode to the
// declared size, in one depth, are composed by the library as it would
// alone.
TEST_F(HeifDerivationTest, CompositionsOfPartsWithAlphaCodedAlikeShowAsTheLibraryComposesThem) {
  Coded small, smallAlpha, tile, tileAlpha, deepTile, deepAlpha;
  ASSERT_TRUE(MakeCoded(80, 60, 200, 30, &small));
  ASSERT_TRUE(MakeCoded(80, 60, 255, 255, &smallAlpha));
  ASSERT_TRUE(MakeCoded(64, 64, 30, 200, &tile));
  ASSERT_TRUE(MakeCoded(64, 64, 250, 120, &tileAlpha));
  ASSERT_TRUE(MakeCoded(64, 64, 90, 90, &deepTile, 10));
  ASSERT_TRUE(MakeCoded(64, 64, 250, 20, &deepAlpha, 10));
  // The reference rounds deep colour and alpha to 8 bits before they are
  // composited over the border; the store composites the deep samples.
  struct Case {
    const char* name;
    Bytes file;
    int allowed;
  } cases[] = {
      {"a grid of AV1 tiles with AV1 alpha", Compose(tile, false, 128, 128, {}, 2, 2, &tileAlpha), 1},
      {"a grid of 10-bit HEVC tiles with 10-bit alpha", Compose(deepTile, false, 128, 100, {}, 2, 2, &deepAlpha), 2},
      {"an overlay of pictures with alpha", Compose(small, true, 160, 140, {{0, 0}, {80, 80}}, 0, 0, &smallAlpha), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HeifItemsProblem(c.file.data(), c.file.size()), nullptr);
    RgbaPicture want;
    ASSERT_TRUE(LibraryRgba(c.file, &want));
    testing::internal::CaptureStderr();
    ASSERT_EQ(Decode(Write(c.file)), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("not shown"), std::string::npos) << said;
    EXPECT_FALSE(IsPlaceholder(*store_));
    const int worst = MaxDifference(*store_, want, 0);
    EXPECT_GE(worst, 0) << store_->width << "x" << store_->height << " vs " << want.width << "x" << want.height;
    EXPECT_LE(worst, c.allowed);
  }
}

TEST_F(HeifDerivationTest, CompositionsPastTheirBoundsAreRefusedWithALine) {
  Coded small, tile, deepTile, smallTile;
  ASSERT_TRUE(MakeCoded(80, 60, 200, 30, &small));
  ASSERT_TRUE(MakeCoded(64, 64, 30, 200, &tile));
  ASSERT_TRUE(MakeCoded(64, 64, 90, 90, &deepTile, 10));
  ASSERT_TRUE(MakeCoded(32, 32, 250, 120, &smallTile));
  // Streams of another size than their ispe says.
  const Coded shrunkAlpha = Declaring(smallTile, 64, 64), grownTile = Declaring(tile, 32, 32);
  const Coded shrunkOverlayAlpha = Declaring(smallTile, 80, 60);
  struct Case {
    const char* name;
    Bytes file;
    const char* line;
  } cases[] = {
      {"an overlay at a negative offset and one past the edge",
       Compose(small, true, 160, 140, {{-40, -40}, {120, 100}}), "places a picture outside its canvas"},
      {"an overlay past the bottom edge only", Compose(small, true, 160, 140, {{0, 0}, {80, 81}}),
       "places a picture outside its canvas"},
      {"an overlay of a canvas of no size", Compose(small, true, 0, 140, {{0, 0}}), "of no size"},
      {"a grid of 140 x 140 references to one 64 x 64 tile", Compose(tile, false, 8960, 8960, {}, 140, 140),
       "too many pictures"},
      // The library copies a tile's alpha rows as wide and as many as its
      // colour rows, in the colour's bytes a sample.
      {"a grid of 10-bit tiles with 8-bit alpha", Compose(deepTile, false, 128, 128, {}, 2, 2, &tile),
       "alpha plane is coded otherwise than its colour"},
      {"a grid of tiles whose alpha is coded smaller than it declares",
       Compose(tile, false, 128, 128, {}, 2, 2, &shrunkAlpha), "alpha plane is coded otherwise than its colour"},
      {"a grid of 10-bit tiles whose 8-bit alpha is coded smaller than it declares",
       Compose(deepTile, false, 128, 128, {}, 2, 2, &shrunkAlpha), "alpha plane is coded otherwise"},
      {"an overlay of pictures with alpha coded smaller than it declares",
       Compose(small, true, 160, 140, {{0, 0}, {80, 80}}, 0, 0, &shrunkOverlayAlpha),
       "coded otherwise than its colour"},
      {"a grid of tiles coded larger than they declare", Compose(grownTile, false, 64, 64, {}, 2, 2),
       "codes a larger picture than it declares"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* problem = HeifItemsProblem(c.file.data(), c.file.size());
    ASSERT_NE(problem, nullptr);
    EXPECT_NE(std::string(problem).find(c.line), std::string::npos) << problem;
    const std::string name = "case" + std::to_string(&c - cases);
    const std::string path = Write(c.file, name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Decode(path), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(IsPlaceholder(*store_));
    EXPECT_NE(said.find(name + ".avif: " + problem), std::string::npos) << said;
  }
}

// The library composes a grid at the size its data names, whatever its ispe
// says: the picture is weighed at the larger of the two.
TEST_F(HeifDerivationTest, AGridIsWeighedAtTheCanvasItsDataNames) {
  Coded tile;
  ASSERT_TRUE(MakeCoded(64, 64, 30, 200, &tile));
  // 36 MP: within the bound on samples, over the test's memory budget
  // (256 MB) at 9 bytes a pixel; 128 x 128 is well within both.
  Bytes file = Compose(tile, false, 6000, 6000, {}, 2, 2);
  // The grid's ispe, made to say the 128 x 128 its tiles cover.
  const uint8_t large[] = {'i', 's', 'p', 'e', 0, 0, 0, 0, 0, 0, 0x17, 0x70, 0, 0, 0x17, 0x70};
  const auto at = std::search(file.begin(), file.end(), std::begin(large), std::end(large));
  ASSERT_NE(at, file.end());
  for (int k : {10, 14}) at[k] = 0, at[k + 1] = 128;
  EXPECT_EQ(HeifItemsProblem(file.data(), file.size()), nullptr);
  testing::internal::CaptureStderr();
  ASSERT_EQ(Decode(Write(file, "canvas")), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(IsPlaceholder(*store_));
  EXPECT_NE(said.find("canvas.avif: needs more memory than a picture may take"), std::string::npos) << said;
}

// The size and depth read from the streams libheif hands its decoders, as
// the encoder wrote them: AV1 of odd sides, and HEVC within its conformance
// window (78 columns are coded as 80). Cut anywhere, a stream never reads as
// another size.
TEST(HeifCoding, ReadsTheSizeAndDepthAStreamDecodesTo) {
  struct Case {
    int width, height, bits;
  } cases[] = {{64, 48, 8}, {63, 47, 8}, {80, 64, 10}, {78, 64, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.bits) + " bits");
    Coded coded;
    ASSERT_TRUE(MakeCoded(c.width, c.height, 200, 30, &coded, c.bits));
    const bool hevc = std::string(coded.type) == "hvc1";
    Bytes config;
    for (const Bytes& p : coded.properties)
      if (std::equal(p.begin() + 4, p.begin() + 8, hevc ? "hvcC" : "av1C")) config.assign(p.begin() + 8, p.end());
    ASSERT_FALSE(config.empty());
    auto read = [&](size_t configSize, size_t dataSize) {
      return (hevc ? HevcCodedSize : Av1CodedSize)(config.data(), configSize, coded.data.data(), dataSize);
    };
    const CodedSize whole = read(config.size(), coded.data.size());
    EXPECT_EQ(whole.state, CodedSize::kKnown);
    EXPECT_EQ(whole.width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(whole.height, static_cast<uint32_t>(c.height));
    EXPECT_EQ(whole.depth, c.bits);
    EXPECT_FALSE(whole.ownFrameSizes);
    for (size_t n = 0; n <= config.size() + coded.data.size(); ++n) {
      const CodedSize cut = n <= config.size() ? read(n, coded.data.size()) : read(config.size(), n - config.size());
      if (cut.state != CodedSize::kKnown) continue;
      EXPECT_EQ(cut.width, whole.width) << n;
      EXPECT_EQ(cut.height, whole.height) << n;
    }
  }
}

// A worker decode past the decode clock's budget is abandoned to its worker
// and the picture gets the placeholder with a line; the show goes on.
TEST_F(HeifDerivationTest, AWorkerDecodePastItsTimeBudgetIsAbandoned) {
  Coded tile;
  ASSERT_TRUE(MakeCoded(64, 64, 30, 200, &tile));
  // 64 tile decodes, each far over a millisecond's budget.
  const std::string path = Write(Compose(tile, false, 512, 512, {}, 8, 8), "slow");
  DecodeClock::SetBudget(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Decode(path), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  DecodeClock::SetBudget(0);
  EXPECT_TRUE(IsPlaceholder(*store_));
  EXPECT_NE(said.find("slow.avif: took too long to decode"), std::string::npos) << said;
  // The worker finishes on its own and frees the job.
  while (AbandonedDecodes() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Within the budget the same file shows whole.
  EXPECT_EQ(Decode(path), 1);
  EXPECT_EQ(store_->width, 512);
}

}  // namespace

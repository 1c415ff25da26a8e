// Small photo files made at test time for the catalogue: a JPEG that is only
// its headers (start, EXIF and XMP segments, frame header, end), which is
// all the catalogue reads, and a PNG of headers with an XMP text chunk.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Builds photo files byte by byte, or through libjpeg, with chosen EXIF fields, XMP text and
// sizes. PhotoExif says which tags ExifBlock puts into a TIFF block, and both JPEG writers store
// that block as their first APP1 segment. XMP is a plain string, usually from XmpPacket with
// regions from Area, which the JPEG writers put in a second APP1 segment and the PNG writer in a
// text chunk. The header-only writers collect the whole file in memory and hand it to WriteBytes,
// whereas WritePaintedJpeg encodes real pixels straight to disk.
struct PhotoExif {
  std::string date;    // "YYYY:MM:DD HH:MM:SS", empty: none
  std::string offset;  // "+02:00", empty: none
  int orientation = 0; // 0: none
  int rating = -1;     // -1: none
};

// A little-endian TIFF block with "Exif\0\0" before it.
inline std::vector<uint8_t> ExifBlock(const PhotoExif& e) {
  struct Entry { uint16_t tag, type; std::vector<uint8_t> value; };
  auto shortValue = [](int v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}; };
  // The closing zero is part of an ASCII value and of its count: a 19-character date takes 20
  // bytes.
  auto text = [](const std::string& s) { std::vector<uint8_t> v(s.begin(), s.end()); v.push_back(0); return v; };
  std::vector<Entry> ifd0, exif;
  if (e.orientation) ifd0.push_back({0x0112, 3, shortValue(e.orientation)});
  // Unlike orientation, a rating of 0 is written, since only negative values mean none. TIFF wants
  // tags in rising order within an IFD, so a new entry must be pushed at its sorted place.
  if (e.rating >= 0) ifd0.push_back({0x4746, 3, shortValue(e.rating)});
  if (!e.date.empty()) exif.push_back({0x9003, 2, text(e.date)});
  if (!e.offset.empty()) exif.push_back({0x9011, 2, text(e.offset)});
  std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&t](unsigned v) { t.push_back(uint8_t(v)), t.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  // An IFD takes 2 bytes for its count, 12 for each entry and 4 for the next-IFD offset; the extra
  // entry is the Exif pointer. With just a date, IFD 0 is 2 + 12 + 4 = 18 bytes, so the Exif IFD
  // starts at 8 + 18 = 26 and the data at 26 + 18 = 44.
  const uint32_t ifd0Size = 2 + 12 * uint32_t(ifd0.size() + 1) + 4;
  const uint32_t exifAt = 8 + ifd0Size;
  const uint32_t exifSize = 2 + 12 * uint32_t(exif.size()) + 4;
  uint32_t dataAt = exifAt + exifSize;
  std::vector<uint8_t> data;
  // Both IFDs share the data buffer, and its bytes are appended after the two tables. The calls
  // must therefore follow the layout computed above: IFD 0 first, then the Exif IFD.
  auto write = [&](std::vector<Entry>& entries) {
    for (Entry& x : entries) {
      put16(x.tag), put16(x.type);
      // The count is in units of the type: one 16-bit number for type 3, bytes including the zero
      // for text.
      put32(x.type == 3 ? 1 : uint32_t(x.value.size()));
      // TIFF keeps values of up to 4 bytes inside the entry, left-aligned and padded; longer ones
      // leave an offset there instead.
      if (x.value.size() <= 4) {
        std::vector<uint8_t> v = x.value;
        v.resize(4, 0);
        t.insert(t.end(), v.begin(), v.end());
      } else {
        put32(dataAt + uint32_t(data.size()));
        data.insert(data.end(), x.value.begin(), x.value.end());
      }
    }
  };
  put16(unsigned(ifd0.size() + 1));
  write(ifd0);
  // The pointer has the highest tag in IFD 0, so it goes after the optional entries.
  put16(0x8769), put16(4), put32(1), put32(exifAt);
  put32(0);
  put16(unsigned(exif.size()));
  write(exif);
  put32(0);
  t.insert(t.end(), data.begin(), data.end());
  // Offsets count from the TIFF header, not from this prefix, so the prefix is joined on only
  // after they are all written.
  std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
  block.insert(block.end(), t.begin(), t.end());
  return block;
}

inline void PutSegment(std::vector<uint8_t>* out, uint8_t marker, const std::vector<uint8_t>& body) {
  // The big-endian length counts its own two bytes but not the marker, so a body can hold at most
  // 65533 bytes.
  const size_t length = body.size() + 2;
  out->insert(out->end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
  out->insert(out->end(), body.begin(), body.end());
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void WritePhotoJpeg(const std::filesystem::path& path, int width, int height, const PhotoExif& exif,
                           const std::string& xmp = "") {
  std::vector<uint8_t> out = {0xFF, 0xD8};
  PutSegment(&out, 0xE1, ExifBlock(exif));
  if (!xmp.empty()) {
    std::vector<uint8_t> body;
    const char head[] = "http://ns.adobe.com/xap/1.0/";
    // sizeof takes in the terminating zero, which belongs to the XMP signature and separates it
    // from the packet.
    body.insert(body.end(), head, head + sizeof head);
    body.insert(body.end(), xmp.begin(), xmp.end());
    PutSegment(&out, 0xE1, body);
  }
  // Baseline frame header: 8-bit samples, height before width, then one component. Each side has
  // 16 bits, so 300 is stored as 1, 44.
  PutSegment(&out, 0xC0, {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0});
  out.insert(out.end(), {0xFF, 0xD9});
  WriteBytes(path, out);
}

inline void PutChunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& body) {
  // A PNG length covers the body alone, not the type or CRC, unlike a JPEG segment length. The
  // type must have four characters.
  const uint32_t n = uint32_t(body.size());
  out->insert(out->end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), body.begin(), body.end());
  out->insert(out->end(), {0, 0, 0, 0});  // the catalogue reads no CRC
}

inline void WritePhotoPng(const std::filesystem::path& path, int width, int height, const std::string& xmp = "") {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const uint32_t w = uint32_t(width), h = uint32_t(height);
  PutChunk(&out, "IHDR", {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24),
                          uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h), 8, 2, 0, 0, 0});
  if (!xmp.empty()) {
    const char keyword[] = "XML:com.adobe.xmp";
    std::vector<uint8_t> body(keyword, keyword + sizeof keyword);
    // After the keyword and its zero come the compression flag and method, then the zeros ending
    // an empty language tag and an empty translated keyword.
    body.insert(body.end(), {0, 0, 0, 0});
    body.insert(body.end(), xmp.begin(), xmp.end());
    PutChunk(&out, "iTXt", body);
  }
  PutChunk(&out, "IEND", {});
  WriteBytes(path, out);
}

// An XMP packet with a rating (empty: none) and MWG regions, each given as
// the attributes of its stArea (x, y, w, h as written).
inline std::string XmpPacket(const std::string& rating, const std::vector<std::string>& areas,
                             const std::string& type = "Face") {
  std::string s =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
      "xmlns:mwg-rs=\"http://www.metadataworkinggroup.com/schemas/regions/\" "
      "xmlns:stArea=\"http://ns.adobe.com/xmp/sType/Area#\"";
  if (!rating.empty()) s += " xmp:Rating=\"" + rating + "\"";
  // The leading bracket closes the Description tag left open above so that the rating could join
  // its attributes. With no areas the region list is still there, but empty.
  s += "><mwg-rs:RegionInfo rdf:parseType=\"Resource\"><mwg-rs:RegionList><rdf:Bag>";
  for (const std::string& area : areas)
    s += "<rdf:li rdf:parseType=\"Resource\"><mwg-rs:Type>" + type + "</mwg-rs:Type><mwg-rs:Area " + area +
         " stArea:unit=\"normalized\"/></rdf:li>";
  s += "</rdf:Bag></mwg-rs:RegionList></mwg-rs:RegionInfo></rdf:Description></rdf:RDF></x:xmpmeta>";
  return s;
}

// The numbers stay text, so they reach the packet exactly as the caller spells them.
inline std::string Area(const char* x, const char* y, const char* w, const char* h) {
  return std::string("stArea:x=\"") + x + "\" stArea:y=\"" + y + "\" stArea:w=\"" + w + "\" stArea:h=\"" + h + "\"";
}

// A real JPEG of one colour (libjpeg, quality 95) with the EXIF block and
// XMP packet as APP1 segments; the caller links libjpeg.
#include <cstdio>

#include <jpeglib.h>

// paint(y, row) fills row y: width x 3 bytes of red, green, blue.
template <typename Paint>
bool WritePaintedJpeg(const std::filesystem::path& path, int width, int height, Paint paint, const PhotoExif& exif,
                      const std::string& xmp = "") {
  std::filesystem::create_directories(path.parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr errors;
  // The standard handler ends the process on a fatal libjpeg error, so a false result means only
  // that the file could not be opened. It must be set before the compressor is created.
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  // Set after the defaults, which would turn the JFIF header back on; without it the EXIF segment
  // directly follows the start marker.
  c.write_JFIF_header = FALSE;
  jpeg_start_compress(&c, TRUE);
  const std::vector<uint8_t> block = ExifBlock(exif);
  // libjpeg takes extra markers only between the start of compression and the first scanline, and
  // adds the length bytes itself.
  jpeg_write_marker(&c, JPEG_APP0 + 1, block.data(), static_cast<unsigned>(block.size()));
  if (!xmp.empty()) {
    const char head[] = "http://ns.adobe.com/xap/1.0/";
    std::vector<uint8_t> body(head, head + sizeof head);
    body.insert(body.end(), xmp.begin(), xmp.end());
    jpeg_write_marker(&c, JPEG_APP0 + 1, body.data(), static_cast<unsigned>(body.size()));
  }
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  // jpeg_write_scanlines advances next_scanline, which ends the loop. The row buffer is reused, so
  // bytes that paint leaves alone keep the previous row's values.
  while (c.next_scanline < c.image_height) {
    paint(static_cast<int>(c.next_scanline), row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  // Finishing writes the remaining data through f, so the file is closed only afterwards.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
  return true;
}

inline bool WriteColourJpeg(const std::filesystem::path& path, int width, int height, uint8_t r, uint8_t g, uint8_t b,
                            const PhotoExif& exif, const std::string& xmp = "") {
  // The row number is ignored because every row is the same. JPEG is lossy, so decoded pixels may
  // differ slightly from the given colour.
  const auto paint = [=](int, uint8_t* row) {
    for (int x = 0; x < width; ++x) row[3 * x] = r, row[3 * x + 1] = g, row[3 * x + 2] = b;
  };
  return WritePaintedJpeg(path, width, height, paint, exif, xmp);
}

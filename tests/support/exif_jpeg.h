// A JPEG file with an APP1 Exif segment put after its start marker: IFD 0
// points to an Exif IFD that holds DateTimeOriginal (little-endian TIFF).
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<uint8_t> ExifBlockWithDate(const char* date) {
  std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&b](unsigned v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  // IFD 0 at TIFF offset 8: one entry, the Exif IFD pointer (to offset 26).
  put16(1);
  put16(0x8769), put16(4), put32(1), put32(26);
  put32(0);
  // Exif IFD at 26: DateTimeOriginal, ASCII, 20 bytes at offset 44.
  put16(1);
  put16(0x9003), put16(2), put32(20), put32(44);
  put32(0);
  for (int i = 0; i < 20; ++i) b.push_back(i < int(std::strlen(date)) ? uint8_t(date[i]) : 0);
  return b;
}

// Copies `from` to `to` with the Exif segment; date empty: no segment.
inline void WriteJpegWithDate(const std::filesystem::path& from, const std::filesystem::path& to, const char* date) {
  std::ifstream in(from, std::ios::binary);
  std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  if (*date) {
    const std::vector<uint8_t> block = ExifBlockWithDate(date);
    const size_t length = block.size() + 2;
    out.insert(out.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
    out.insert(out.end(), block.begin(), block.end());
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  std::filesystem::create_directories(to.parent_path());
  std::ofstream(to, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

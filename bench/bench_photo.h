// The photo-like JPEG files the benchmarks decode, written once per run to a
// temporary file: ramps in red and green, a product of the coordinates for
// detail, and blocks of an xor pattern in blue.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

inline std::string BenchPhotoPath(int width, int height) {
  return "/tmp/pivora-bench-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";
}

// Writes the file and answers its path.
inline std::string BenchPhotoJpeg(int width, int height) {
  const std::string name = BenchPhotoPath(width, height);
  FILE* f = fopen(name.c_str(), "wb");
  jpeg_compress_struct c{};
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < width; ++x) {
      row[x * 3] = static_cast<JSAMPLE>((x * 255 / width + (x * y >> 12)) & 255);
      row[x * 3 + 1] = static_cast<JSAMPLE>(y * 255 / height);
      row[x * 3 + 2] = static_cast<JSAMPLE>(((x ^ y) >> 3) & 255);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
  return name;
}

// RGB bytes of smooth ramps with a little noise: compresses like a photo
// rather than like a drawing.
inline std::vector<uint8_t> BenchNoisyPixels(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  uint32_t seed = 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245 + 12345;
      const int noise = static_cast<int>((seed >> 16) % 9) - 4;
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(std::clamp(((x * 255 / width + (x * y >> 12)) & 255) + noise, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(y * 255 / height + noise, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp((((x ^ y) >> 3) & 255) + noise, 0, 255));
    }
  return pixels;
}

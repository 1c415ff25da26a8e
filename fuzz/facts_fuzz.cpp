// Fuzz target of the catalogue's facts reader: the bytes become a file in
// the private Windows directory, read as a photo's headers would be (JPEG
// segments, PNG chunks, GIF and BMP headers, EXIF and XMP inside), and every
// fact it gives is checked against the bounds the catalogue promises.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalogue/picture_facts.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteHomeFile("photo", data, size);
  PictureFacts facts;
  facts.size = static_cast<int64_t>(size);
  std::string notes;
  ReadPictureFacts(std::string(FuzzHome()) + "/photo", &facts, &notes);
  if (facts.rating < kUnrated || facts.rating > 5 || facts.width < 0 || facts.height < 0 ||
      facts.faces.size() > kMaxFaces)
    std::abort();
  if (facts.offset != kNoOffset && std::abs(facts.offset) > 14 * 60) std::abort();
  for (const FaceBox& f : facts.faces)
    if (!(f.x >= 0 && f.y >= 0 && f.w > 0 && f.h > 0 && f.x + f.w <= 1.0001f && f.y + f.h <= 1.0001f)) std::abort();
  return 0;
}

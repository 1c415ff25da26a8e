// Fuzz target of the XMP reader: any bytes are parsed, and every element the
// tree keeps must name a parent that comes before it and lists it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "decode/xmp/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XmpTree tree;
  std::string why;
  size_t begin = 0, length = size;
  if (!FindXmpPacket(data, size, size, &begin, &length)) begin = 0, length = size;
  if (ParseXmp(reinterpret_cast<const char*>(data) + begin, length, &tree, &why) == XmpRead::kRefused) {
    if (why.empty() || !tree.elements.empty()) std::abort();
    return 0;
  }
  if (tree.elements.size() > kXmpMaxElements) std::abort();
  for (size_t i = 1; i < tree.elements.size(); ++i) {
    const int parent = tree.elements[i].parent;
    if (parent < 0 || static_cast<size_t>(parent) >= i) std::abort();
    bool listed = false;
    for (int child : tree.elements[static_cast<size_t>(parent)].children) listed |= child == static_cast<int>(i);
    if (!listed) std::abort();
  }
  (void)tree.Property(kXmpBasic, "Rating");
  return 0;
}

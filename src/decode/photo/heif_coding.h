// The size a HEIF item's coded stream decodes to, read from the stream the
// library hands its decoder: for HEVC the codec configuration's NAL units
// and then the item's own, each behind a 4-byte length (libheif 1.15 reads
// them so, whatever length size the configuration names), every sequence
// parameter set's size within its conformance window; for AV1 the
// configuration's OBUs and then the item's, every sequence header's largest
// frame, and whether any frame header may give a frame a size of its own.
// Every field is read from hostile bytes and checked against their end.
#pragma once

#include <cstddef>
#include <cstdint>

struct CodedSize {
  enum State {
    kNone,     // no parameter set found
    kKnown,    // every parameter set agrees on width, height and depth
    kDoubtful  // two of them disagree, or one (or the stream) cannot be read
  } state = kNone;
  uint32_t width = 0, height = 0;
  int depth = 0;           // luma bits a sample
  bool ownFrameSizes = false;  // AV1: a frame header may size its frame otherwise
};

// The body of an hvcC box and the item's bytes.
CodedSize HevcCodedSize(const uint8_t* config, size_t configSize, const uint8_t* data, size_t dataSize);
// The body of an av1C box and the item's bytes.
CodedSize Av1CodedSize(const uint8_t* config, size_t configSize, const uint8_t* data, size_t dataSize);

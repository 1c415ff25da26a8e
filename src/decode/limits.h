// The bound on a picture's decoding work, for every reader: a small file can
// declare a huge picture (a PNG, JPEG or RLE BMP of 32767 x 32767 whose few
// bytes expand to gigabytes), and decoding it would cost a core for half a
// minute. Readers measure the picture before they touch the store and leave
// the placeholder when it is over the bound.
#pragma once

#include <cstdint>

// Decoded data of one picture at most: rows times row bytes, summed over
// every pass, at the file's own size (before any sub-sampling or DCT
// scaling), as the reader decodes it (8 bits a sample). A photo of 200
// megapixels at 16 bits a channel is decoded to 8-bit RGB (600 MB), with
// alpha to RGBA (800 MB); both fit.
constexpr uint64_t kMaxDecodedBytes = 1'000'000'000;

// rows * rowBytes * passes, saturating instead of wrapping.
uint64_t DecodedBytes(uint64_t rows, uint64_t rowBytes, uint64_t passes = 1);

// True when a picture of this much decoded data may be decoded. Otherwise a
// line on stderr names the file (path, or the picture the driver is decoding
// when null; once per file) and the reader must leave the placeholder.
bool DecodeWithinBound(uint64_t decodedBytes, const char* path = nullptr);

// The picture the driver is decoding on this thread (empty outside a decode).
const char* DecodingPath();
void SetDecodingPath(const char* path);

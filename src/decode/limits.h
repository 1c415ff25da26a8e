// The limits every reader holds a picture to before it touches the store: the
// side the store can keep, the decoding work (a small file can declare a huge
// picture, a PNG, JPEG or RLE BMP of 32767 x 32767 whose few bytes expand to
// gigabytes, and decoding it would cost a core for half a minute), and the
// memory a decode may take. A picture over a limit gets the placeholder and
// one line on stderr, once per file.
#pragma once

#include <cstdint>

// The store's sizes are signed 16-bit.
constexpr uint32_t kMaxSide = 32767;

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

// The memory a picture of width x height may take while it is decoded: a
// quarter of free memory, at most 1 GiB, as for JPEG. libraryBytesPerPixel
// counts what the library holds beside the finished pixels. False: the
// picture is refused, with one line on stderr naming the file.
bool DecodeFitsBudget(uint64_t width, uint64_t height, uint64_t libraryBytesPerPixel, const char* path);
// The same budget, in bytes, for the library's own limits.
uint64_t DecodeBudgetBytes();
// Both at once, for a library that decodes in one call: the work of
// samplesPerPixel 8-bit samples and the memory of memoryBytesPerPixel.
bool PictureFits(uint64_t width, uint64_t height, uint64_t samplesPerPixel, uint64_t memoryBytesPerPixel,
                 const char* path);

// The threads a library may decode one picture with: one a core, unless a
// process that decodes many small pictures one after another asks for fewer
// (a fuzzer: each decode starts and ends its library's threads, which cost
// it more than the decoding). 0 restores one a core.
unsigned DecodeThreads();
void SetDecodeThreads(unsigned threads);

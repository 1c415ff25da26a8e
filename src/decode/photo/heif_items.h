// A look at a HEIF file's item boxes before libheif 1.15 decodes it, for what
// the library does not check itself:
// - a derived image (grid, iden, iovl) naming an item that is not an image of
//   a kind it decodes (it asserts, ending the process);
// - an overlay placing a picture outside its canvas (its composition reads
//   and writes past its planes), or of a canvas of no size;
// - an alpha plane of another size than its picture (declared or coded);
//   and of a grid's or overlay's parts, an alpha plane whose stream does not
//   decode to its colour's declared size and depth: the library pastes and
//   blends a part's alpha rows as long as its colour rows, whatever the
//   alpha stream decodes to (a grid of 10-bit tiles with 8-bit alpha, and
//   tiles whose alpha stream is smaller than its declared size, read past
//   the alpha plane);
// - a coded picture larger than its declared size (the decoder's work and
//   memory follow the coded size);
// - derivations in a loop or nested deeper than a picture needs (its
//   recursion has no end);
// - grids and overlays of more pictures than their size needs: each
//   reference is a decode of its own, however small, even when all of them
//   name one coded tile.
#pragma once

#include <cstddef>
#include <cstdint>

// Pictures a grid or overlay may compose: 1,024, or one per 256 x 256 of
// its output when that is more (a 200 MP photo in the common 512 x 512
// tiles has 763), and never more than 4,096 decodes in one file, each of
// which costs the library a decoder's set-up (about 2 ms for a small HEVC
// tile).
constexpr uint64_t kMaxComposedPictures = 1024;
constexpr uint64_t kComposedAreaPerPicture = 256 * 256;
constexpr uint64_t kMaxDecodesPerFile = 4096;

// The widest and the tallest picture the library makes for the primary one,
// as the boxes declare them: the size the primary one declares may be cut
// (clap), and a composition's canvas or parts may be larger still.
struct HeifWork {
  uint64_t width = 0, height = 0;
};

// Null when the file may go to the library; otherwise the line to say about
// it (the picture is refused). Files whose boxes cannot be read at all are
// left to the library, which refuses them itself. work, when given, gets
// what the library will make.
const char* HeifItemsProblem(const uint8_t* data, size_t size, HeifWork* work = nullptr);

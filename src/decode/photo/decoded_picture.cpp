// DecodedPicture into the store; see decoded_picture.h.
#include "decode/photo/decoded_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "decode/limits.h"
#include "decode/notes.h"
#include "decode/rows.h"
#include "platform/dos.h"
#include "shell/input_watch.h"

namespace {

constexpr int16_t kMemoryPercent = 50;

double SrgbEncode(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// Deep samples to 8 bits: rounded, or, for HDR, through the SDR curve.
std::vector<uint8_t> DeepTable(int bits, ColourSource::Transfer hdr) {
  // The table has one entry for every sample value, 256 for 8 bits and 1024 for 10. Without HDR
  // the mapping is linear: 512 of 1023 becomes 128.
  const uint32_t top = (1u << bits) - 1;
  std::vector<uint8_t> table(top + 1);
  for (uint32_t v = 0; v <= top; ++v) {
    const double x = static_cast<double>(v) / top;
    const double y = hdr == ColourSource::kUnknown ? x : SrgbEncode(HdrToSdrLinear(x, hdr));
    table[v] = static_cast<uint8_t>(std::lround(std::clamp(y, 0.0, 1.0) * 255));
  }
  return table;
}

}  // namespace

// Asks for at least one byte, so null means that memory is short and not that the picture is
// empty. The owner's deleter must match the array new used here.
uint8_t* DecodedPicture::Allocate() {
  const size_t bytes = RowBytes() * height;
  uint8_t* block = new (std::nothrow) uint8_t[bytes ? bytes : 1];
  if (!block) return nullptr;
  owner.reset(block, [](void* p) { delete[] static_cast<uint8_t*>(p); });
  pixels = block;
  stride = RowBytes();
  return block;
}

FileRest::~FileRest() { CloseFileDescriptor(fd_); }

// Measures the rest by seeking to the end and back, so the stream must be seekable. The budget is
// checked before anything is allocated.
bool FileRest::Open(FILE* file, const char* path) {
  const long start = std::ftell(file);
  if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file);
  if (end < start || std::fseek(file, start, SEEK_SET) != 0) return false;
  start_ = static_cast<uint64_t>(start);
  size_ = static_cast<uint64_t>(end - start);
  if (size_ > DecodeBudgetBytes()) {
    SayAboutPicture(path, "needs more memory than a picture may take; not shown");
    return false;
  }
  if (fileno(file) >= 0) {
    fd_ = DuplicateFileDescriptor(file);
    return fd_ >= 0;
  }
  // A stream over bytes in memory has no descriptor: copied here, at once.
  try {
    early_.resize(size_);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return std::fread(early_.data(), 1, early_.size(), file) == early_.size();
}

// Bytes read early are swapped out, not copied, so they can be taken only once.
bool FileRest::Read(std::vector<uint8_t>* bytes) {
  if (fd_ < 0) {
    bytes->swap(early_);
    return bytes->size() == size_;
  }
  try {
    bytes->resize(size_);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return ReadFileAt(fd_, start_, bytes->data(), size_);
}

// Each kept row is brought to 8 bits in one of four ways: profile conversion from 16 bits, the
// table for deep samples, the table for 8-bit HDR, or a plain copy. It is then converted if that
// is still due, and written as BGR. Running out of memory for the row buffers returns 1 before the
// store is touched.
int StoreDecodedPicture(DecodedPicture& picture, PictureStore* store, HWND window, const Settings* settings,
                        const char* path) {
  const bool convert = settings->ColorProfiles != 0;
  ColourSource colour = picture.colour;
  // With colour profiles switched off, HDR is ignored and deep samples are only scaled linearly.
  const ColourSource::Transfer hdr = convert && colour.Hdr() ? colour.transfer : ColourSource::kUnknown;
  if (hdr != ColourSource::kUnknown) colour.transfer = ColourSource::kSrgb;  // the table below encodes it so
  std::vector<uint8_t> table;
  if (picture.bits > 8 || hdr != ColourSource::kUnknown) table = DeepTable(std::max(picture.bits, 8), hdr);
  // Deep pictures with a profile are converted from their 16 bits.
  ColourConversion conversion;
  // HDR pictures are excluded because their samples must pass through the 8-bit table first.
  // Prepare is told the input depth, so this must match the Convert call used in the loop.
  const bool wideInput = picture.bits > 8 && hdr == ColourSource::kUnknown;
  const bool converting = convert && conversion.Prepare(colour, picture.channels, picture.grey, path, wideInput);
  const bool wide = converting && wideInput;
  std::unique_ptr<uint16_t[]> wideRow(wide ? new (std::nothrow) uint16_t[static_cast<size_t>(picture.width) * picture.channels] : nullptr);
  if (wide && !wideRow) return 1;

  const uint32_t width = picture.width;
  const int channels = picture.channels;
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[static_cast<size_t>(width) * channels]);
  std::unique_ptr<uint8_t[]> bgr(new (std::nothrow) uint8_t[static_cast<size_t>(width) * 3]);
  if (!row || !bgr) return 1;
  const uint8_t border = settings->WhiteBorder ? 255 : 0;

  store->nextUprightTurn = picture.upright;
  // Width and height are narrowed to 16 bits here, so neither may exceed 32767.
  store->Reset(static_cast<int16_t>(width), static_cast<int16_t>(picture.height), 1, 1, 3, 0, kMemoryPercent);
  store->SetGreyPalette();
  const auto length = static_cast<int16_t>(width);
  const size_t samples = static_cast<size_t>(width) * channels;
  try {
    DecodeGuard::Arm();
    for (uint32_t y = 0; y < picture.height; ++y) {
      if (y % store->SubSample != 0) continue;  // rows the store drops are not converted
      // The pointer from rowAt may be a buffer reused for the next row, as in the AVIF reader, so
      // a row is finished before another is requested.
      const uint8_t* in = picture.rowAt ? picture.rowAt(y) : picture.pixels + picture.stride * y;
      if (wide) {
        const uint32_t top = (1u << picture.bits) - 1;
        for (size_t i = 0; i < samples; ++i) {
          uint16_t v;
          // Copied bytewise because the row is only a byte pointer, with no promise of 16-bit
          // alignment.
          std::memcpy(&v, in + 2 * i, 2);
          // Stretches to the full 16 bits with rounding: at 10 bits, 512 becomes 32800 and 1023
          // becomes 65535. Even at 16 bits the product plus top / 2 still fits in 32 bits.
          wideRow[i] = static_cast<uint16_t>((std::min<uint32_t>(v, top) * 65535u + top / 2) / top);
        }
        conversion.ConvertWide(wideRow.get(), row.get(), width);
      } else if (picture.bits > 8) {
        const uint32_t top = (1u << picture.bits) - 1;
        for (size_t i = 0; i < samples; ++i) {
          uint16_t v;
          std::memcpy(&v, in + 2 * i, 2);
          // Samples above the stated depth are clamped, since the table ends at top.
          row[i] = table[std::min<uint32_t>(v, top)];
        }
      } else if (!table.empty()) {
        for (size_t i = 0; i < samples; ++i) row[i] = table[in[i]];
      } else {
        std::memcpy(row.get(), in, samples);
      }
      // Alpha is not a colour: HDR tables map it as one, so it is copied back.
      if (channels == 4 && !table.empty() && hdr != ColourSource::kUnknown) {
        // Only HDR needs this; the plain deep table is linear and has already scaled alpha
        // correctly. At 8 bits the formula gives a back unchanged, at 10 bits 512 becomes 128.
        const uint32_t top = (1u << std::max(picture.bits, 8)) - 1;
        for (uint32_t x = 0; x < width; ++x) {
          // This byte index is right only for 8-bit rows; deep rows replace the value below.
          uint32_t a = in[x * 4 + 3];
          if (picture.bits > 8) {
            uint16_t v;
            std::memcpy(&v, in + 2 * (x * 4 + 3), 2);
            a = std::min<uint32_t>(v, top);
          }
          row[x * 4 + 3] = static_cast<uint8_t>((a * 255 + top / 2) / top);
        }
      }
      // Comes after the table, because an HDR row is sRGB encoded only then, as the conversion was
      // told to expect. Wide rows have been converted already.
      if (converting && !wide) conversion.Convert(row.get(), width);
      // Blending follows the colour conversion, so the border value itself is not converted.
      if (channels == 4)
        RgbaToBgr(row.get(), width, border, bgr.get());
      else
        RgbToBgr(row.get(), width, bgr.get());
      store->PutRowBGR(0, static_cast<int16_t>(y), bgr.get(), length);
      InputWatch::CheckAbort(window);
    }
    DecodeGuard::Disarm();
  } catch (const DecodeGuard::Unwind&) {
    return 0;
  }
  return 1;
}

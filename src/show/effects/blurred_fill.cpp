// The fill is made from the store's rows as the show draws them (toned, and
// palette pictures through the display palette), then put on the screen as
// one 24-bit DIB.
#include "show/effects/blurred_fill.h"

#include <cstring>

#include "picture/blur.h"
#include "picture/display_mapper.h"
#include "picture/picture_store.h"
#include "settings/settings.h"
#include "shell/program.h"

namespace {

struct RowContext {
  RECT picture;
  int width;
  int bpp;
  PaletteBlock palette;
};

void ShownRow(void* context, int y, uint8_t* bgr) {
  auto* c = static_cast<RowContext*>(context);
  gPictureStore->GetRow(static_cast<int16_t>(c->picture.left), static_cast<int16_t>(c->picture.top + y), RowBuffer,
                        static_cast<int16_t>(c->width));
  gDisplayMapper->MapRow(RowBuffer, static_cast<int16_t>(c->width), static_cast<int16_t>(c->bpp));
  if (c->bpp == 3) {
    std::memcpy(bgr, RowBuffer, size_t(c->width) * 3);
    return;
  }
  for (int x = 0; x < c->width; ++x) {
    const PaletteEntry& e = c->palette.entries[RowBuffer[x]];
    bgr[3 * x] = e.blue, bgr[3 * x + 1] = e.green, bgr[3 * x + 2] = e.red;
  }
}

}  // namespace

bool DrawBlurredFill(HDC dc, const RECT& client, const RECT& picture, bool directPath) {
  const int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  if (gSaverOptions.Background != kBackgroundBlurred || !directPath || (depth != 16 && depth != 24)) return false;
  RowContext context{picture, int(picture.right - picture.left + 1), gPictureStore->BytesPerPixel(), {}};
  if (context.bpp == 1) gDisplayMapper->FillPalette(&context.palette);
  const int width = client.right - client.left, height = client.bottom - client.top;
  static BlurredFill fill;  // kept, so its rows are not taken anew for every picture
  if (!MakeBlurredFill(context.width, int(picture.bottom - picture.top + 1), &ShownRow, &context, width, height,
                       &fill))
    return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, client.left, client.top, width, height, 0, 0, 0, height, fill.rows.data(), &info,
                    DIB_RGB_COLORS);
  return true;
}

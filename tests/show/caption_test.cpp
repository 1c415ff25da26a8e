// Captions: the date taken read from EXIF and written for two locales, no
// date for a photo without one (never the file's time), the text of each
// mode, and the caption on the screen beside the comment overlay, names of
// mixed directions in reading order.
#include <algorithm>
#include <locale>
#include <vector>

#include "decode/exif.h"
#include "show/effects/caption.h"
#include "show_fixture.h"
#include "support/exif_jpeg.h"

namespace {

const std::filesystem::path kPhoto = std::filesystem::path(PIVORA_SOURCE_DIR) / "tests/data/show/comment3.jpg";

std::locale LocaleOrSkip(const char* name) {
  try {
    return std::locale(name);
  } catch (const std::runtime_error&) {
    return std::locale::classic();
  }
}

TEST(ExifDate, ReadsDateTimeOriginalAndRefusesWhatIsNoDate) {
  struct Case {
    const char* written;
    const char* read;
  };
  const Case cases[] = {
      {"2025:12:24 18:30:00", "2025:12:24 18:30:00"},
      {"1999:01:31 00:00:59", "1999:01:31 00:00:59"},
      {"0000:00:00 00:00:00", ""},  // a camera without a clock
      {"                   ", ""},
      {"2025:13:01 10:00:00", ""},
      {"2025-12-24 18:30:00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const std::vector<uint8_t> block = ExifBlockWithDate(c.written);
    char date[20] = "junk";
    ExifDateTaken(block.data(), block.size(), date);
    EXPECT_STREQ(date, c.read);
    ExifDateTaken(block.data() + 6, block.size() - 6, date);  // without the "Exif" header
    EXPECT_STREQ(date, c.read);
  }
  char date[20] = "junk";
  const uint8_t broken[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  ExifDateTaken(broken, sizeof broken, date);
  EXPECT_STREQ(date, "");
}

TEST(CaptionText, EachModeInTwoLocales) {
  const std::locale us = LocaleOrSkip("en_US.UTF-8"), de = LocaleOrSkip("de_DE.UTF-8");
  if (us == std::locale::classic() || de == std::locale::classic()) GTEST_SKIP() << "en_US and de_DE locales missing";
  const std::string root = "C:\\PHOTOS\\", path = "C:\\Photos\\Rome\\IMG_0042.JPG";
  const char* date = "2025:12:24 18:30:00";
  EXPECT_EQ(CaptionText(1, date, path, root, us), "12/24/2025");
  EXPECT_EQ(CaptionText(1, date, path, root, de), "24.12.2025");
  EXPECT_EQ(CaptionText(2, date, path, root, de), "IMG_0042.JPG");
  EXPECT_EQ(CaptionText(3, date, path, root, de), "24.12.2025   Rome\\IMG_0042.JPG");
  EXPECT_EQ(CaptionText(3, date, path, root, us), "12/24/2025   Rome\\IMG_0042.JPG");
  // No date taken: no date, whatever the mode.
  EXPECT_EQ(CaptionText(1, "", path, root, us), "");
  EXPECT_EQ(CaptionText(3, "", path, root, us), "Rome\\IMG_0042.JPG");
  EXPECT_EQ(CaptionText(0, date, path, root, us), "");
  // A path outside the root is shown whole.
  EXPECT_EQ(CaptionText(3, "", "D:\\ELSE\\A.JPG", root, us), "D:\\ELSE\\A.JPG");
}

TEST(CaptionHeight, TwoAndAHalfPercentAtLeastTwelve) {
  EXPECT_EQ(CaptionHeight(240), 12);
  EXPECT_EQ(CaptionHeight(1080), 27);
  EXPECT_EQ(CaptionHeight(2160), 54);
}

// Whether any pixel of the rectangle is white (the caption's letters).
bool HasWhite(int left, int top, int right, int bottom) {
  const std::vector<uint8_t> rgb = DisplayToRgb();
  const int w = TheDisplay().width;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) return true;
    }
  return false;
}

class CaptionShowTest : public ShowTest {};

// The date comes from the photo's EXIF; a copy without it (its file time
// new) shows only its name.
TEST_F(CaptionShowTest, DateFromExifOnlyAndNeverTheFileTime) {
  WriteJpegWithDate(kPhoto, pictures / "a.jpg", "2025:12:24 18:30:00");
  WriteJpegWithDate(kPhoto, pictures / "b.jpg", "");
  WriteIni("DelayTime=0\r\nAutoScale=1\r\nFullResolution=0\r\nCaption=1\r\n");
  SaverWindow w(nullptr, "Pivora");
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  DrainQueue();
  w.ShowTick();  // a: shown with its date
  EXPECT_STREQ(gPictureStore->DateTaken, "");  // b waits in the store, with no date
  const int band = 240 - 40;
  EXPECT_TRUE(HasWhite(0, band, 160, 240));
  w.ShowTick();  // b: no caption at all
  EXPECT_FALSE(HasWhite(0, band, 160, 240));
  EXPECT_STREQ(gPictureStore->DateTaken, "2025:12:24 18:30:00");  // a again
}

// Three comment lines at the top left and the caption at the bottom left:
// the overlay's rows are the same with the caption as without it, and the
// caption's letters are there.
TEST_F(CaptionShowTest, CaptionAndCommentOverlayTogether) {
  WriteJpegWithDate(kPhoto, pictures / "a.jpg", "2025:12:24 18:30:00");
  std::vector<uint8_t> screens[2];
  for (int caption = 0; caption < 2; ++caption) {
    WriteIni(std::string("DelayTime=0\r\nAutoScale=1\r\nFullResolution=0\r\nShowComments=1\r\n") +
             (caption ? "Caption=3\r\n" : ""));
    gPictureList.Clear();
    SaverWindow w(nullptr, "Pivora");
    ASSERT_TRUE(w.Create());
    w.Show(SW_SHOW);
    DrainQueue();
    w.ShowTick();
    screens[caption] = DisplayToRgb();
  }
  const size_t overlayBytes = size_t(320) * 3 * 40;  // three lines of the 10-point face, and more
  ASSERT_NE(screens[0], screens[1]);
  EXPECT_TRUE(std::equal(screens[0].begin(), screens[0].begin() + overlayBytes, screens[1].begin()));
  EXPECT_TRUE(HasWhite(0, 240 - 30, 200, 240));
}

TEST(CaptionDraw, StandsRightOfAnOverlayItWouldMeet) {
  ConfigureDisplay(320, 240, 24);
  HDC dc = GetDC(nullptr);
  const RECT client{0, 0, 320, 240};
  const RECT free = DrawCaption(dc, client, "IMG_0042.JPG", RECT{0, 0, 0, 0});
  EXPECT_GT(free.right, free.left);
  EXPECT_GE(free.top, 240 - 2 * CaptionHeight(240) - 6);
  EXPECT_LE(free.bottom, 240);
  const RECT overlay{0, 0, 150, 240};
  const RECT moved = DrawCaption(dc, client, "IMG_0042.JPG", overlay);
  EXPECT_GE(moved.left, overlay.right);
  EXPECT_EQ(moved.top, free.top);
  ReleaseDC(nullptr, dc);
  ConfigureDisplay(320, 240, 8);
  dc = GetDC(nullptr);
  const RECT none = DrawCaption(dc, client, "IMG_0042.JPG", RECT{0, 0, 0, 0});
  EXPECT_EQ(none.right, none.left);  // palette displays get no caption
  ReleaseDC(nullptr, dc);
}

// The fully white pixels of what was drawn: the letters' cores.
std::vector<bool> WhiteCore() {
  const std::vector<uint8_t> rgb = DisplayToRgb();
  std::vector<bool> white(rgb.size() / 3);
  for (size_t i = 0; i < white.size(); ++i)
    white[i] = rgb[3 * i] == 255 && rgb[3 * i + 1] == 255 && rgb[3 * i + 2] == 255;
  return white;
}

// Names and dates are UTF-8: the caption's letters are the glyphs the UTF-8
// text draws from the same bytes, and its box their width, not a Latin-1
// reading of them (a Japanese date included).
TEST(CaptionDraw, Utf8NamesAndAJapaneseDateDrawTheirOwnLetters) {
  const std::locale ja = LocaleOrSkip("ja_JP.UTF-8");
  if (ja == std::locale::classic()) GTEST_SKIP() << "ja_JP locale missing";
  const std::string date = CaptionText(1, "2026:12:16 14:22:33", "", "", ja);
  EXPECT_EQ(date, "2026\xE5\xB9\xB4" "12\xE6\x9C\x88" "16\xE6\x97\xA5");
  const RECT client{0, 0, 480, 960};
  const int height = CaptionHeight(960), outline = std::max(1, height / 12);
  for (const std::string& text : {std::string("Caf\xC3\xA9 M\xC3\xBCller.jpg"),
                                  std::string("\xE5\xB1\xB1\xE7\x94\xB0\xE3\x81\x95\xE3\x82\x93.jpg"), date}) {
    SCOPED_TRACE(text);
    ConfigureDisplay(480, 960, 24);
    HDC dc = GetDC(nullptr);
    const RECT box = DrawCaption(dc, client, text, RECT{0, 0, 0, 0});
    const std::vector<bool> caption = WhiteCore();
    ReleaseDC(nullptr, dc);
    ConfigureDisplay(480, 960, 24);
    dc = GetDC(nullptr);
    HFONT font = CreateFont(height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
    HGDIOBJ old = SelectObject(dc, font);
    const int width = LOWORD(GetTextExtentUtf8(dc, text.data(), int(text.size())));
    EXPECT_NE(width, LOWORD(GetTextExtent(dc, text.data(), int(text.size()))));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutUtf8(dc, box.left + outline, box.top + outline, text.data(), int(text.size()));
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(box.right - box.left, width + 2 * outline);
    EXPECT_GT(std::count(caption.begin(), caption.end(), true), 20);
    EXPECT_TRUE(caption == WhiteCore()) << "the caption's letters are not the text's";
  }
}

std::string Bytes(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A name that mixes directions is drawn in reading order: its caption is
// the caption of the same letters written out left to right by hand (an
// override holding them in that order, brackets already turned), and not
// the caption of the letters held in the order they are stored.
TEST(CaptionDraw, MixedDirectionNamesDrawInReadingOrder) {
  const struct {
    const char8_t* name;
    const char8_t* seen;  // as a reader sees it, left to right
  } cases[] = {
      {u8"IMG_2026 \u05D7\u05D5\u05E4\u05E9\u05D4.jpg", u8"IMG_2026 \u05D4\u05E9\u05E4\u05D5\u05D7.jpg"},
      {u8"\u05EA\u05DE\u05D5\u05E0\u05D4 (1).jpg", u8"jpg.(1) \u05D4\u05E0\u05D5\u05DE\u05EA"},
  };
  const RECT client{0, 0, 480, 960};
  const std::string lro = Bytes(u8"\u202D"), pdf = Bytes(u8"\u202C");
  auto draw = [&](const std::string& text, RECT* box) {
    ConfigureDisplay(480, 960, 24);
    HDC dc = GetDC(nullptr);
    *box = DrawCaption(dc, client, text, RECT{0, 0, 0, 0});
    ReleaseDC(nullptr, dc);
    return WhiteCore();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Bytes(c.name));
    RECT box, seenBox, storedBox;
    const std::vector<bool> caption = draw(Bytes(c.name), &box);
    const std::vector<bool> seen = draw(lro + Bytes(c.seen) + pdf, &seenBox);
    const std::vector<bool> stored = draw(lro + Bytes(c.name) + pdf, &storedBox);
    EXPECT_GT(std::count(caption.begin(), caption.end(), true), 20);
    EXPECT_TRUE(caption == seen) << "not in reading order";
    EXPECT_EQ(box.right - box.left, seenBox.right - seenBox.left);
    EXPECT_FALSE(caption == stored) << "the stored order looks the same";
  }
}

}  // namespace

// Captions: the date taken read from EXIF and written for two locales, no
// date for a photo without one (never the file's time), the text of each
// mode, and the caption on the screen beside the comment overlay.
#include <algorithm>
#include <locale>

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

}  // namespace

// DecodePicture: the placeholder, the title, the signature probes at offsets
// 0 and 128, the search along PATH and the clearing of comment text.
#include "bmp_test_support.h"
#include "platform/window/window.h"

namespace {

// 8 bits, 4 x 1, 256 colours, pixels 1 2 3 4.
const Bytes kSmallBmp = Bmp40(4, 1, 8, 0, 0, Table(256), {1, 2, 3, 4});

// Adds a live window to the store fixture, since DecodePicture takes both. The tests write a file
// into dir_, decode it by path, then inspect the store or the window title.
class Driver : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    WindowCreateInfo info;
    info.title = "before";
    info.proc = DefWindowProc;
    info.width = 100;
    info.height = 100;
    window_ = CreateWindowObject(info);
    ASSERT_NE(window_, nullptr);
  }
  // The window goes first, while the store and dir_ that the base class removes still exist.
  void TearDown() override {
    DestroyWindow(window_);
    StoreTest::TearDown();
  }
  int Decode(const std::string& path) {
    Settings settings{};
    return DecodePicture(path.c_str(), store_, window_, &settings);
  }
  // The count of 256 rules out the two-colour placeholder. The fifth byte lies just past the four
  // pixels and must be 0.
  bool IsSmallBmp() const { return store_->palette.count == 256 && Row(0, 5) == Bytes{1, 2, 3, 4, 0}; }
  std::string Title() const {
    char text[4096] = {};
    GetWindowText(window_, text, sizeof text);
    return text;
  }
  HWND window_ = nullptr;
};

TEST_F(Driver, PlaceholderIsWhiteSixtyFourByFortyEight) {
  EXPECT_EQ(MakePlaceholderPicture(store_), 1);
  EXPECT_TRUE(IsPlaceholder());
  // IsPlaceholder looks only at entry 1, so entry 0 is checked here.
  const PaletteEntry& black = store_->palette.entries[0];
  EXPECT_EQ((Bytes{black.red, black.green, black.blue, black.flags}), (Bytes{0, 0, 0, 0}));
}

TEST_F(Driver, FilesWithoutAPictureGiveThePlaceholder) {
  // At 130 bytes the file has both bytes of a signature at 128 to read, and they are "xx".
  Bytes padded(130, 'x');
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", (dir_ / "none.bmp").string()},
      {"empty path", ""},
      {"wildcard", (dir_ / "*.bmp").string()},
      {"unknown signature", Write("text.bmp", Bytes{'h', 'e', 'l', 'l', 'o'})},
      {"one byte", Write("one.bmp", Bytes{'B'})},
      {"no signature at 0 or 128", Write("pad.bmp", padded)},
      {"signature at 129", Write("late.bmp", [&] { Bytes b(129, 0); b.insert(b.end(), kSmallBmp.begin(), kSmallBmp.end()); return b; }())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case expects the same placeholder, so without this reset one left by the case before
    // could pass for a new one.
    store_->Reset(20, 20, 1, 1, 1, 7, 75);  // a previous picture
    EXPECT_EQ(Decode(c.path), 1);
    EXPECT_TRUE(IsPlaceholder());
  }
}

TEST_F(Driver, TitleNamesThePathAsPassed) {
  // The last path component is 304 characters long and no such file exists; the title must still
  // carry it uncut.
  std::string longPath = (dir_ / std::string(300, 'n')).string() + ".JPG";
  for (const std::string& path : {std::string("NOWHERE\\A.BMP"), longPath}) {
    SCOPED_TRACE(path);
    Decode(path);
    EXPECT_EQ(Title(), "Corvanta - [" + path + "]");
  }
}

TEST_F(Driver, SignatureNotNameChoosesTheReader) {
  EXPECT_EQ(Decode(Write("photo.jpg", kSmallBmp)), 1);
  EXPECT_TRUE(IsSmallBmp());
}

TEST_F(Driver, PictureAfterA128ByteHeaderIsFound) {
  Bytes file(128, 0);
  file.insert(file.end(), kSmallBmp.begin(), kSmallBmp.end());
  EXPECT_EQ(Decode(Write("mac.bmp", file)), 1);
  EXPECT_TRUE(IsSmallBmp());
}

// "BM" at offset 0 goes to the BMP reader even when it refuses the file and a
// good picture stands at 128: offset 0 is settled first.
TEST_F(Driver, OffsetZeroIsSettledBeforeOffset128) {
  // After "BM" come 126 zero bytes, so the header fields are all zero and the good picture starts
  // at exactly 128.
  Bytes file = {'B', 'M'};
  file.resize(128, 0);
  file.insert(file.end(), kSmallBmp.begin(), kSmallBmp.end());
  EXPECT_EQ(Decode(Write("both.bmp", file)), 1);
  EXPECT_TRUE(IsPlaceholder());
}

TEST_F(Driver, BareNameIsFoundAlongPath) {
  // This directory stays empty and comes first in PATH, so the search has to go on to the second
  // entry.
  std::filesystem::path other = dir_ / "other";
  std::filesystem::create_directories(other);
  std::string file = Write("pathdir/E_ONLY_HERE.BMP", kSmallBmp);
  const char* old = getenv("PATH");
  std::string saved = old ? old : "";
  setenv("PATH", (other.string() + ":" + (dir_ / "pathdir").string()).c_str(), 1);
  int result = Decode("E_ONLY_HERE.BMP");
  // PATH belongs to the whole process, so it is put back before the checks.
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(IsSmallBmp());
}

TEST_F(Driver, CommentOfThePreviousPictureIsCleared) {
  for (char c : std::string("old note")) store_->AddCommentChar(c);
  // Makes sure there is text to clear, or the checks below would prove nothing.
  ASSERT_GT(store_->CommentLength, 0);
  Decode(Write("plain.bmp", kSmallBmp));
  EXPECT_EQ(store_->CommentLength, 0);
  EXPECT_STREQ(store_->CommentText, "");
}

}  // namespace

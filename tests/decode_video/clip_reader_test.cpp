// The clip reader on its own: what the container says (size, length,
// creation time for the caption), frames fitted within the asked size, and
// the same reads from a part of a file as from a whole one.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "decode/video/clip_reader.h"
#include "platform/dos.h"

namespace fs = std::filesystem;

namespace {

class ClipReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    char pattern[] = "/tmp/pivora-clip-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (fd_ >= 0) CloseFileDescriptor(fd_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  fs::path Make(const std::string& name, const std::string& args) {
    const fs::path path = dir_ / name;
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=320x180:r=25:d=2 " +
                                args + " '" + path.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }

  ClipBytes Whole(const fs::path& path) {
    if (fd_ >= 0) CloseFileDescriptor(fd_);
    fd_ = OpenRegularFile(path.string());
    EXPECT_GE(fd_, 0);
    return ClipBytes{fd_, 0, fs::file_size(path), nullptr, nullptr};
  }

  fs::path dir_;
  int fd_ = -1;
};

TEST_F(ClipReaderTest, ContainerSaysSizeLengthAndCreation) {
  const struct {
    const char* name;
    const char* args;
    const char* codec;
  } cases[] = {{"a.mp4", "-c:v libx264 -metadata creation_time=2021-05-06T07:08:09Z", "h264"},
               {"b.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -metadata creation_time=2021-05-06T07:08:09Z",
                "vp9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClipReader reader;
    std::string why;
    ASSERT_TRUE(reader.Open(Whole(Make(c.name, c.args)), &why)) << why;
    EXPECT_EQ(reader.Info().width, 320);
    EXPECT_EQ(reader.Info().height, 180);
    EXPECT_EQ(reader.Info().turn, 0);
    EXPECT_NEAR(double(reader.Info().durationMs), 2000, 80);
    EXPECT_STREQ(reader.Info().created, "2021:05:06 07:08:09");
    EXPECT_EQ(reader.Info().codec, c.codec);
    // Frames fit inside 100 x 100 with the clip's shape, 40 ms apart.
    ClipFrame frame;
    int frames = 0;
    int64_t last = -1;
    while (reader.Next(100, 100, &frame, &why)) {
      EXPECT_EQ(frame.width, 100);
      EXPECT_EQ(frame.height, 56);
      EXPECT_GE(frame.stride, size_t(300));
      EXPECT_GT(frame.ms, last);
      last = frame.ms;
      ++frames;
    }
    EXPECT_TRUE(why.empty()) << why;
    EXPECT_EQ(frames, 50);
    EXPECT_EQ(last, 1960);
  }
}

// A clip inside a larger file reads as the clip alone: bytes around it are
// never seen, and its end is the part's end.
TEST_F(ClipReaderTest, PartOfAFileReadsAsTheClip) {
  const fs::path clip = Make("c.mp4", "-c:v libx264");
  std::ifstream in(clip, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const fs::path wrapped = dir_ / "wrapped.bin";
  std::ofstream(wrapped, std::ios::binary) << std::string(1000, 'x') << bytes << std::string(777, '\xFF');
  ClipBytes part = Whole(wrapped);
  part.offset = 1000;
  part.length = bytes.size();
  ClipReader reader;
  std::string why;
  ASSERT_TRUE(reader.Open(part, &why)) << why;
  ClipFrame frame;
  int frames = 0;
  while (reader.Next(320, 180, &frame, &why)) ++frames;
  EXPECT_EQ(frames, 50);
  EXPECT_TRUE(why.empty()) << why;
  // The same part one byte off is no clip.
  part.offset = 999;
  ClipReader off;
  EXPECT_FALSE(off.Open(part, &why));
}

TEST(FitClipSize, KeepsTheShapeAndNeverEnlarges) {
  const struct {
    int w, h, fw, fh, ow, oh;
  } cases[] = {{1920, 1080, 640, 480, 640, 360}, {1080, 1920, 640, 480, 270, 480}, {320, 240, 640, 480, 320, 240},
               {4000, 10, 100, 100, 100, 1},     {0, 0, 10, 10, 1, 1}};
  for (const auto& c : cases) {
    int w = 0, h = 0;
    FitClipSize(c.w, c.h, c.fw, c.fh, &w, &h);
    EXPECT_EQ(w, c.ow) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.oh) << c.w << "x" << c.h;
  }
}

}  // namespace

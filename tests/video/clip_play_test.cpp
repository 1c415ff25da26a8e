// Clips in the headless show: each codec and container plays its colours in
// order, frame by frame as ffmpeg decodes the same moments; a portrait
// clip stands upright; VideoSeconds cuts; fades run into and out of a clip;
// a clip takes its turn among stills and resume keeps its place; without
// Videos no clip is shown.
#include <cstring>
#include <string>
#include <vector>

#include "video/clip_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Codec {
  const char* file;
  const char* args;
};

class ClipCodecs : public ClipRun, public ::testing::WithParamInterface<Codec> {};

TEST_P(ClipCodecs, PlaysItsColoursInOrderAsFfmpegDecodesThem) {
  const fs::path clip = Pictures() / GetParam().file;
  MakeClip(clip, GetParam().args, {"red", "lime", "blue"});
  ASSERT_EQ(Show("--videos --quit-after=1"), 0) << err_;
  const std::vector<ShownFrame> frames = Frames();
  ASSERT_GE(frames.size(), 60u);
  std::vector<std::string> colours;
  for (const ShownFrame& f : frames) colours.push_back(ColourName(ReadPng(f.file).Centre()));
  EXPECT_EQ(Runs(colours), (std::vector<std::string>{"red", "green", "blue"}));
  // Frame k is the clip at k * 40 ms; ffmpeg's k-th frame at 25 a second is too.
  const std::vector<Png> reference = Reference(clip);
  ASSERT_GE(reference.size(), 60u);
  for (size_t k = 0; k < std::min(reference.size(), frames.size()); ++k) {
    const Png shown = ReadPng(frames[k].file);
    EXPECT_TRUE(Near(shown.Centre(), reference[k].Centre(), 12)) << frames[k].file << " against frame " << k;
  }
  EXPECT_EQ(frames.back().interim, -1);  // the clip's end is the picture standing whole
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, ClipCodecs,
    ::testing::Values(Codec{"h264.mp4", "-c:v libx264 -pix_fmt yuv420p"},
                      Codec{"vp9.webm", "-c:v libvpx-vp9 -pix_fmt yuv420p -deadline realtime -cpu-used 8"},
                      Codec{"hevc.mov", "-c:v libx265 -pix_fmt yuv420p -x265-params log-level=none -tag:v hvc1"},
                      Codec{"av1.mp4", "-c:v libaom-av1 -pix_fmt yuv420p -cpu-used 8 -row-mt 1"},
                      Codec{"h264.3gp", "-c:v libx264 -pix_fmt yuv420p"},
                      Codec{"vp9.mkv", "-c:v libvpx-vp9 -pix_fmt yuv420p -deadline realtime -cpu-used 8"}),
    [](const ::testing::TestParamInfo<Codec>& info) {
      std::string name = info.param.file;
      for (char& c : name)
        if (c == '.') c = '_';
      return name;
    });

// The box of the picture on a black screen.
struct Box {
  int left, top, right, bottom;
};
Box PictureBox(const Png& png) {
  Box box{png.width, png.height, -1, -1};
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      const Rgb c = png.At(x, y);
      if (c.r + c.g + c.b < 60) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  return box;
}

// Turns the clip's track a quarter clockwise through its display matrix
// (tkhd: the matrix 40 bytes after the version, the sides after it).
void TurnTrack(std::string* mp4) {
  const size_t tkhd = mp4->find("tkhd");
  ASSERT_NE(tkhd, std::string::npos);
  ASSERT_EQ((*mp4)[tkhd + 4], 0) << "a version 0 tkhd";
  const size_t matrix = tkhd + 4 + 40;
  const int32_t turned[9] = {0, 0x10000, 0, -0x10000, 0, 0, 0, 0, 0x40000000};
  for (int i = 0; i < 9; ++i)
    for (int b = 0; b < 4; ++b) (*mp4)[matrix + 4 * i + b] = static_cast<char>(uint32_t(turned[i]) >> (24 - 8 * b));
  std::string sides = mp4->substr(matrix + 36, 8);
  mp4->replace(matrix + 36, 8, sides.substr(4, 4) + sides.substr(0, 4));
}

TEST_F(ClipRun, PortraitClipStandsUprightAsFfmpegTurnsIt) {
  const fs::path plain = work_ / "plain.mp4", clip = Pictures() / "portrait.mp4";
  const std::string command =
      "ffmpeg -hide_banner -loglevel error -y -f lavfi -i 'color=red:s=160x60:r=25:d=1[a];"
      "color=blue:s=160x60:r=25:d=1[b];[a][b]vstack' -c:v libx264 -pix_fmt yuv420p '" + plain.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string bytes = Bytes(plain);
  TurnTrack(&bytes);
  Write(clip, bytes);
  const std::vector<Png> reference = Reference(clip);
  ASSERT_FALSE(reference.empty());
  ASSERT_LT(reference[0].width, reference[0].height) << "ffmpeg turns it upright";
  ASSERT_EQ(Show("--videos --quit-after=1"), 0) << err_;
  const Png shown = ReadPng(Frames().front().file);
  const Box box = PictureBox(shown);
  ASSERT_GT(box.bottom - box.top, box.right - box.left) << "standing upright";
  for (const auto& [fx, fy] : {std::pair{0.25, 0.3}, std::pair{0.75, 0.3}, std::pair{0.25, 0.7}, std::pair{0.75, 0.7}}) {
    const Rgb ours = shown.At(box.left + int(fx * (box.right - box.left)), box.top + int(fy * (box.bottom - box.top)));
    const Rgb theirs = reference[0].At(int(fx * (reference[0].width - 1)), int(fy * (reference[0].height - 1)));
    EXPECT_EQ(ColourName(ours), ColourName(theirs)) << fx << "," << fy;
  }
}

TEST_F(ClipRun, VideoSecondsCutsALongClip) {
  MakeClip(Pictures() / "long.mp4", "-c:v libx264 -pix_fmt yuv420p", {"red", "lime", "blue"}, 3);
  ASSERT_EQ(Show("--videos --video-seconds=2 --quit-after=1"), 0) << err_;
  const std::vector<std::string> colours = CentreColours();
  EXPECT_GE(colours.size(), 40u);
  EXPECT_LE(colours.size(), 56u);
  EXPECT_EQ(Runs(colours), std::vector<std::string>{"red"});  // two seconds of the first colour
}

TEST_F(ClipRun, ClipFadesInAndOut) {
  MakeStill(Pictures() / "a.png", "yellow");
  MakeClip(Pictures() / "b.mp4", "-c:v libx264 -pix_fmt yuv420p", {"red", "blue"});
  MakeStill(Pictures() / "c.png", "magenta");
  ASSERT_EQ(Show("--videos --transition=1 --transition-time=400 --quit-after=3"), 0) << err_;
  const std::vector<ShownFrame> frames = Frames();
  // Between the yellow still and the clip's red, and between its blue and the
  // magenta still, the fade's frames mix the two.
  auto mixes = [&](int picture, const Rgb& from, const Rgb& to) {
    int mixed = 0;
    for (const ShownFrame& f : frames) {
      if (f.picture != picture || f.interim < 0) continue;
      const Rgb c = ReadPng(f.file).Centre();
      if (!Near(c, from, 30) && !Near(c, to, 30) && std::abs(c.r - (from.r + to.r) / 2) < 100 &&
          std::abs(c.g - (from.g + to.g) / 2) < 100 && std::abs(c.b - (from.b + to.b) / 2) < 100)
        ++mixed;
    }
    return mixed;
  };
  EXPECT_GE(mixes(2, {255, 255, 0}, {255, 0, 0}), 3);
  EXPECT_GE(mixes(3, {0, 0, 255}, {255, 0, 255}), 3);
  EXPECT_EQ(ColourName(ReadPng(frames.back().file).Centre()), "magenta");
}

TEST_F(ClipRun, ClipTakesItsTurnAmongStillsAndResumeKeepsIt) {
  MakeStill(Pictures() / "a.png", "yellow");
  MakeClip(Pictures() / "b.mp4", "-c:v libx264 -pix_fmt yuv420p", {"red"});
  MakeStill(Pictures() / "c.png", "magenta");
  ASSERT_EQ(Show("--videos --resume --quit-after=2"), 0) << err_;
  std::vector<std::string> wholes;
  for (const ShownFrame& f : Frames())
    if (f.interim < 0) wholes.push_back(ColourName(ReadPng(f.file).Centre()));
  EXPECT_EQ(wholes, (std::vector<std::string>{"yellow", "red"}));
  // The next run goes on after the clip.
  ASSERT_EQ(Show("--videos --resume --quit-after=1"), 0) << err_;
  EXPECT_EQ(CentreColours(), std::vector<std::string>{"magenta"});
}

TEST_F(ClipRun, WithoutVideosNoClipIsShown) {
  MakeClip(Pictures() / "a.mp4", "-c:v libx264 -pix_fmt yuv420p", {"red"});
  MakeClip(Pictures() / "b.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8", {"blue"});
  ASSERT_EQ(Show("--quit-after=1"), 0) << err_;
  for (const std::string& c : CentreColours()) EXPECT_TRUE(c != "red" && c != "blue") << c;
  EXPECT_NE(err_.find("no pictures"), std::string::npos) << err_;
}

}  // namespace

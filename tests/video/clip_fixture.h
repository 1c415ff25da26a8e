// The headless show of clips made at test time by ffmpeg: clips of solid
// colours a second each (so a frame's colour says where in the clip it is),
// the frames the show wrote read back in the order it presented them, and
// ffmpeg's own decode of the same clip beside them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/pivora_run.h"
#include "support/reference_png.h"

struct Rgb {
  int r = 0, g = 0, b = 0;
};

inline bool Near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// One written frame: its picture number, its place among that picture's
// frames (the picture itself last), its file.
struct ShownFrame {
  int picture = 0;
  int interim = 0;  // -1: the picture standing whole
  std::filesystem::path file;
};

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  Rgb At(int x, int y) const {
    const size_t i = (size_t(y) * width + x) * 4;
    return Rgb{rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  Rgb Centre() const { return At(width / 2, height / 2); }
};

inline Png ReadPng(const std::filesystem::path& path) {
  Png png;
  LoadReferencePng(path.string(), &png.width, &png.height, &png.rgba);
  return png;
}

// The nearest of the test's colours, by name; "other" when none is close.
inline std::string ColourName(const Rgb& c) {
  static const std::pair<const char*, Rgb> kNames[] = {{"red", {255, 0, 0}},    {"green", {0, 255, 0}},
                                                        {"blue", {0, 0, 255}},  {"yellow", {255, 255, 0}},
                                                        {"magenta", {255, 0, 255}}, {"black", {0, 0, 0}}};
  for (const auto& [name, rgb] : kNames)
    if (Near(c, rgb, 40)) return name;
  return "other";
}

class ClipRun : public PivoraRun {
 protected:
  void SetUp() override {
    PivoraRun::SetUp();
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    // In the sanitizer build the program's leak check passes over the
    // system libraries' lifetime caches, as the other runs of it do.
    setenv("LSAN_OPTIONS", ("suppressions=" + std::string(PIVORA_SOURCE_DIR) + "/tests/lsan.supp").c_str(), 1);
  }

  // A clip of the colours (ffmpeg names), seconds each, 25 frames a second.
  void MakeClip(const std::filesystem::path& path, const std::string& codec, const std::vector<std::string>& colours,
                int seconds = 1, const std::string& size = "160x120") {
    std::string inputs, chain;
    for (size_t i = 0; i < colours.size(); ++i) {
      inputs += " -f lavfi -i color=" + colours[i] + ":s=" + size + ":r=25:d=" + std::to_string(seconds);
      chain += "[" + std::to_string(i) + "]";
    }
    chain += "concat=n=" + std::to_string(colours.size()) + ":v=1[v]";
    const std::string command = "ffmpeg -hide_banner -loglevel error -y" + inputs + " -filter_complex '" + chain +
                                "' -map '[v]' " + codec + " '" + path.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // A still of one colour (ImageMagick names) at the size.
  void MakeStill(const std::filesystem::path& path, const std::string& colour, const std::string& size = "160x120") {
    const std::string command = "convert -size " + size + " xc:" + colour + " '" + path.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // ffmpeg's decode of the clip, a frame each 40 ms, upright.
  std::vector<Png> Reference(const std::filesystem::path& clip) {
    const auto dir = work_ / "reference";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string command = "ffmpeg -hide_banner -loglevel error -i '" + clip.string() + "' -vf fps=25 '" +
                                (dir / "%04d.png").string() + "'";
    std::vector<Png> frames;
    if (std::system(command.c_str()) != 0) return frames;
    for (int i = 1; std::filesystem::exists(dir / Name(i)); ++i) frames.push_back(ReadPng(dir / Name(i)));
    return frames;
  }

  // The headless show at 160x120 with each frame on a 40 ms clock.
  int Show(const std::string& options) {
    std::filesystem::remove_all(work_ / "frames");
    return Run("--size=160x120 --fade-clock=40 --frames='" + (work_ / "frames").string() + "' " + options);
  }

  // The frames written, in the order they were presented.
  std::vector<ShownFrame> Frames() const {
    std::vector<ShownFrame> frames;
    for (const auto& entry : std::filesystem::directory_iterator(work_ / "frames")) {
      const std::string name = entry.path().filename().string();
      ShownFrame f{std::atoi(name.c_str()), -1, entry.path()};
      if (name.size() > 6 && name.compare(4, 2, "-f") == 0) f.interim = std::atoi(name.c_str() + 6);
      frames.push_back(f);
    }
    std::sort(frames.begin(), frames.end(), [](const ShownFrame& a, const ShownFrame& b) {
      if (a.picture != b.picture) return a.picture < b.picture;
      return (a.interim < 0 ? 1 << 30 : a.interim) < (b.interim < 0 ? 1 << 30 : b.interim);
    });
    return frames;
  }

  // The colours shown at the screen's centre, one per frame.
  std::vector<std::string> CentreColours() const {
    std::vector<std::string> colours;
    for (const ShownFrame& f : Frames()) colours.push_back(ColourName(ReadPng(f.file).Centre()));
    return colours;
  }

  // Runs of one colour: {"red", "green"} from red red green.
  static std::vector<std::string> Runs(const std::vector<std::string>& colours) {
    std::vector<std::string> runs;
    for (const std::string& c : colours)
      if (runs.empty() || runs.back() != c) runs.push_back(c);
    return runs;
  }

  static std::string Name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.png", i);
    return name;
  }

  std::filesystem::path Pictures() const { return work_ / "pictures"; }

  static std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

// Hostile clips: each is refused or played only as far as it holds, with one
// line, the show going on to the next picture; none makes the program open
// another file or reach the network.
#include <cstdint>
#include <string>
#include <vector>

#include "video/clip_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string Be32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)}; }

void Put32(std::string* bytes, size_t at, uint32_t v) { bytes->replace(at, 4, Be32(v)); }
uint32_t Get32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

// An EBML element: its ID, an eight-byte size, its data.
std::string Ebml(const std::string& id, const std::string& data) {
  std::string size(8, '\0');
  size[0] = 0x01;
  for (int i = 0; i < 7; ++i) size[7 - i] = char(uint64_t(data.size()) >> (8 * i) & 0xFF);
  return id + size + data;
}
std::string EbmlUint(const std::string& id, uint32_t v) { return Ebml(id, Be32(v)); }

std::string ManyTrackMatroska(int tracks) {
  const std::string header = Ebml("\x1A\x45\xDF\xA3", EbmlUint("\x42\x86", 1) + Ebml("\x42\x82", "matroska") +
                                                          EbmlUint("\x42\x87", 4) + EbmlUint("\x42\x85", 2));
  std::string entries;
  for (int i = 1; i <= tracks; ++i)
    entries += Ebml("\xAE", EbmlUint("\xD7", i) + EbmlUint("\x73\xC5", i) + EbmlUint("\x83", 1) + Ebml("\x86", "V_VP9") +
                                Ebml("\xE0", EbmlUint("\xB0", 16) + EbmlUint("\xBA", 16)));
  const std::string segment = Ebml("\x15\x49\xA9\x66", EbmlUint("\x2A\xD7\xB1", 1000000)) +
                              Ebml("\x16\x54\xAE\x6B", entries);
  return header + Ebml("\x18\x53\x80\x67", segment);
}

// The data reference of the clip's track names a file instead of the clip
// itself; the boxes around it grow to hold it (moov comes after mdat, so no
// chunk moves).
std::string WithExternalReference(std::string mp4, const std::string& target) {
  const size_t dref = mp4.find("dref") - 4;
  const size_t url = dref + 16;
  const std::string box = Be32(uint32_t(12 + target.size() + 1)) + "url " + std::string(4, '\0') + target + '\0';
  const uint32_t grow = uint32_t(box.size()) - Get32(mp4, url);
  mp4.replace(url, Get32(mp4, url), box);
  for (const char* parent : {"moov", "trak", "mdia", "minf", "dinf", "dref"}) {
    const size_t at = mp4.rfind(parent, url) - 4;
    Put32(&mp4, at, Get32(mp4, at) + grow);
  }
  return mp4;
}

class HostileClip : public ClipRun {
 protected:
  void SetUp() override {
    ClipRun::SetUp();
    if (IsSkipped()) return;
    MakeClip(work_ / "clip.mp4", "-c:v libx264 -pix_fmt yuv420p", {"red"});
    const std::string busy = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=160x120:r=25:d=2 "
                             "-c:v libx264 -pix_fmt yuv420p -movflags +faststart '" + (work_ / "fast.mp4").string() + "'";
    ASSERT_EQ(std::system(busy.c_str()), 0);
    clip_ = Bytes(work_ / "clip.mp4");
  }

  // The show of the hostile clip and a magenta still after it, under a
  // ceiling on memory where the sanitizers do not need the address space;
  // strace, when there is one, notes every file and network call.
  void ShowBeside(const std::string& name, const std::string& bytes) {
    fs::remove_all(Pictures());
    fs::create_directories(Pictures());
    Write(Pictures() / name, bytes);
    MakeStill(Pictures() / "z.png", "magenta");
    fs::remove_all(work_ / "frames");
    const bool strace = std::system("strace -V >/dev/null 2>&1") == 0;
    std::string command = Invocation("--size=160x120 --fade-clock=40 --videos --quit-after=1 --frames='" +
                                     (work_ / "frames").string() + "'");
    // The leak check cannot run under ptrace; the address checks still do.
    if (strace) command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=%file,%network -o '" + (work_ / "trace.txt").string() + "' " + command;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__has_feature)
    command = "ulimit -v 3000000; " + command;
#elif defined(__has_feature)
#if !__has_feature(address_sanitizer)
    command = "ulimit -v 3000000; " + command;
#endif
#endif
    ASSERT_EQ(Shell(command), 0) << err_;
    trace_ = strace ? Bytes(work_ / "trace.txt") : std::string();
  }

  std::vector<std::string> Wholes() const {
    std::vector<std::string> wholes;
    for (const ShownFrame& f : Frames())
      if (f.interim < 0) wholes.push_back(ColourName(ReadPng(f.file).Centre()));
    return wholes;
  }

  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  std::string clip_, trace_;
};

TEST_F(HostileClip, RefusedClipsAreSkippedWithOneLine) {
  std::string samples = clip_;
  const size_t stsz = samples.find("stsz");
  Put32(&samples, stsz + 8, 1000);         // every sample 1000 bytes
  Put32(&samples, stsz + 12, 1000000000);  // and 10^9 of them
  const size_t stts = samples.find("stts");
  Put32(&samples, stts + 12, 1000000000);
  std::string huge = clip_;
  const size_t avc1 = huge.find("avc1", huge.find("stsd"));
  huge.replace(avc1 + 4 + 24, 4, "\xFF\xFF\xFF\xFF");  // 65535 x 65535
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"truncated.mp4", clip_.substr(0, clip_.size() / 2)},
      {"samples.mp4", samples},
      {"huge.mp4", huge},
      {"tracks.mkv", ManyTrackMatroska(10000)},
      {"empty.mp4", ""},
      {"text.mov", "not a clip at all"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    ShowBeside(name, bytes);
    EXPECT_EQ(Wholes(), std::vector<std::string>{"magenta"});
    EXPECT_EQ(Count(err_, "pivora: skipped the clip"), 1u) << err_;
    EXPECT_NE(err_.find(name), std::string::npos) << err_;
  }
}

TEST_F(HostileClip, ClipCutShortPlaysWhatItHolds) {
  const std::string fast = Bytes(work_ / "fast.mp4");
  ShowBeside("cut.mp4", fast.substr(0, fast.size() * 3 / 4));
  const std::vector<std::string> wholes = Wholes();
  ASSERT_EQ(wholes.size(), 1u);
  EXPECT_NE(wholes[0], "magenta");  // the clip itself, as far as it goes
  EXPECT_GE(Frames().size(), 10u);
}

TEST_F(HostileClip, ReferencesNeverOpenAnotherFileOrTheNetwork) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const fs::path watched = work_ / "watched-target.mp4";
  fs::copy_file(work_ / "clip.mp4", watched);
  const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + watched.string() +
                               "\n#EXTINF:1,\nhttp://127.0.0.1:9/watched-target.ts\n#EXT-X-ENDLIST\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"dref.mp4", WithExternalReference(clip_, watched.string())},
      {"dref-url.mov", WithExternalReference(clip_, "http://127.0.0.1:9/watched-target.mp4")},
      {"playlist.mp4", playlist},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    ShowBeside(name, bytes);
    ASSERT_NE(trace_.find(name), std::string::npos) << "the trace saw the clip opened";
    EXPECT_EQ(trace_.find("watched-target"), std::string::npos) << trace_;
    EXPECT_EQ(trace_.find("AF_INET"), std::string::npos);
    EXPECT_EQ(Wholes().back(), Wholes().size() == 1 ? Wholes().back() : "magenta");
  }
}

}  // namespace

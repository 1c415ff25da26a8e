// The photo frame's orders seen from outside: headless shows of photos of
// one colour each, dated and rated by their own EXIF and XMP, with the
// catalogue in the run's own cache folder.
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pivora_run.h"
#include "support/photo_files.h"
#include "support/reference_png.h"

namespace fs = std::filesystem;

namespace {

struct Colour {
  uint8_t r, g, b;
};

// "YYYY:MM:DD 12:00:00" for today's month and day in that year, days later.
std::string DayIn(int year, int daysLater) {
  time_t now = time(nullptr) + daysLater * 86400L;
  struct tm local {};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d:%02d:%02d 12:00:00", year, local.tm_mon + 1, local.tm_mday);
  return text;
}

PhotoExif Dated(const std::string& date) {
  PhotoExif exif;
  exif.date = date;
  return exif;
}

class PhotoFrameTest : public PivoraRun {
 protected:
  void Add(const std::string& name, Colour c, const PhotoExif& exif, const std::string& xmp = "") {
    ASSERT_TRUE(WriteColourJpeg(work_ / "pictures" / name, 64, 48, c.r, c.g, c.b, exif, xmp));
    colours_[name] = c;
  }

  // The names of the photos the frames of a show of n pictures show, by the
  // colour in their middle.
  std::vector<std::string> Show(int n, const std::string& options) {
    const fs::path frames = work_ / ("frames" + std::to_string(++runs_));
    EXPECT_EQ(Run("--frames='" + frames.string() + "' --quit-after=" + std::to_string(n) + " " + options), 0) << err_;
    std::vector<std::string> shown;
    for (int k = 1; k <= n; ++k) {
      char file[16];
      std::snprintf(file, sizeof file, "%04d.png", k);
      int w = 0, h = 0;
      std::vector<uint8_t> rgba;
      if (!LoadReferencePng((frames / file).string(), &w, &h, &rgba)) {
        ADD_FAILURE() << "no frame " << file;
        continue;
      }
      const uint8_t* p = &rgba[(static_cast<size_t>(h / 2) * w + w / 2) * 4];
      std::string name = "?";
      for (const auto& [n2, c] : colours_)
        if (std::abs(p[0] - c.r) < 40 && std::abs(p[1] - c.g) < 40 && std::abs(p[2] - c.b) < 40) name = n2;
      shown.push_back(name);
    }
    return shown;
  }

  // The frame k (1..) of the latest show, as red, green, blue bytes.
  std::vector<uint8_t> Frame(int k, int* w, int* h) {
    char file[16];
    std::snprintf(file, sizeof file, "%04d.png", k);
    std::vector<uint8_t> rgba, rgb;
    if (!LoadReferencePng((work_ / ("frames" + std::to_string(runs_)) / file).string(), w, h, &rgba)) return rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return rgb;
  }

  std::map<std::string, Colour> colours_;
  int runs_ = 0;
};

}  // namespace

TEST_F(PhotoFrameTest, OnThisDayShowsEarlierYearsOfTodayFirst) {
  Add("a_month_away.jpg", {0, 200, 0}, Dated(DayIn(2019, 30)));
  Add("b_2015.jpg", {220, 0, 0}, Dated(DayIn(2015, 0)));
  Add("c_week_away.jpg", {200, 200, 0}, Dated(DayIn(2019, 7)));
  Add("d_2019.jpg", {0, 0, 220}, Dated(DayIn(2019, 0)));
  const std::vector<std::string> first = Show(2, "--order=on-this-day --no-resume");
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()), (std::set<std::string>{"b_2015.jpg", "d_2019.jpg"}))
      << err_;
  EXPECT_EQ(err_.find("No pictures from this day"), std::string::npos) << err_;
}

TEST_F(PhotoFrameTest, OnThisDayWithNoneSaysSoOnceAndShowsAll) {
  Add("a.jpg", {0, 200, 0}, Dated(DayIn(2019, 30)));
  Add("b.jpg", {220, 0, 0}, Dated(DayIn(2015, 60)));
  Add("c.jpg", {0, 0, 220}, {});
  const std::vector<std::string> shown = Show(3, "--order=on-this-day --no-resume");
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 3u) << err_;
  size_t said = 0;
  for (size_t at = 0; (at = err_.find("No pictures from this day; showing all", at)) != std::string::npos; ++at) ++said;
  EXPECT_EQ(said, 1u) << err_;
}

TEST_F(PhotoFrameTest, FavouritesShowOnlyFourAndFiveStars) {
  Add("five.jpg", {220, 0, 0}, {}, XmpPacket("5", {}));
  Add("four.jpg", {0, 0, 220}, {"", "", 0, 4});  // the EXIF rating
  Add("three.jpg", {0, 200, 0}, {}, XmpPacket("3", {}));
  Add("zero.jpg", {200, 200, 0}, {}, XmpPacket("0", {}));
  Add("unrated.jpg", {200, 0, 200}, {});
  const std::vector<std::string> shown = Show(6, "--favourites --no-resume --random");
  for (const std::string& name : shown) EXPECT_TRUE(name == "five.jpg" || name == "four.jpg") << name << "\n" << err_;
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 2u);
}

TEST_F(PhotoFrameTest, FavouritesWithNoneRatedSayItOnceAndShowAll) {
  Add("a.jpg", {220, 0, 0}, {});
  Add("b.jpg", {0, 0, 220}, {});
  const std::vector<std::string> shown = Show(3, "--favourites --no-resume");
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 2u) << err_;
  EXPECT_NE(err_.find("No rated pictures; showing all"), std::string::npos) << err_;
}

namespace {

// Pixels of a colour (within 40 a channel) in the columns from x0 to x1.
int CountIn(const std::vector<uint8_t>& rgb, int w, int h, int x0, int x1, Colour c) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      n += std::abs(p[0] - c.r) < 40 && std::abs(p[1] - c.g) < 40 && std::abs(p[2] - c.b) < 40;
    }
  return n;
}

}  // namespace

TEST_F(PhotoFrameTest, TwoPortraitsShareAWideScreenSideBySide) {
  const Colour red{230, 0, 0}, blue{0, 0, 230};
  ASSERT_TRUE(WriteColourJpeg(work_ / "pictures" / "blue.jpg", 480, 640, blue.r, blue.g, blue.b, {}));
  ASSERT_TRUE(WriteColourJpeg(work_ / "pictures" / "red.jpg", 480, 640, red.r, red.g, red.b, {}));
  for (const char* order : {"--no-random", "--random"}) {
    SCOPED_TRACE(order);
    Show(1, std::string("--size=1280x720 --portrait-pairs --no-resume ") + order);
    int w = 0, h = 0;
    const std::vector<uint8_t> frame = Frame(1, &w, &h);
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    const int picture = 480 * 640;
    // Each half holds one whole picture and nothing of the other.
    const int leftRed = CountIn(frame, w, h, 0, w / 2, red), leftBlue = CountIn(frame, w, h, 0, w / 2, blue);
    const int rightRed = CountIn(frame, w, h, w / 2, w, red), rightBlue = CountIn(frame, w, h, w / 2, w, blue);
    EXPECT_TRUE((leftRed > picture * 9 / 10 && rightBlue > picture * 9 / 10 && leftBlue == 0 && rightRed == 0) ||
                (leftBlue > picture * 9 / 10 && rightRed > picture * 9 / 10 && leftRed == 0 && rightBlue == 0))
        << leftRed << " " << leftBlue << " " << rightRed << " " << rightBlue << "\n" << err_;
  }
  // Without pairs a portrait stands alone in the middle.
  Show(1, "--size=1280x720 --no-resume --no-random");
  int w = 0, h = 0;
  const std::vector<uint8_t> alone = Frame(1, &w, &h);
  EXPECT_EQ(CountIn(alone, w, h, 0, w, red) + CountIn(alone, w, h, 0, w, blue), 480 * 640);
}

// A portrait whose face region is a green band near its top, fitted into
// its half beside its partner: the band is on the screen whole.
TEST_F(PhotoFrameTest, APairNeverCropsThroughAFace) {
  const Colour green{0, 210, 0}, grey{120, 120, 120};
  const auto banded = [&](int y, uint8_t* row) {
    const bool face = y >= 40 && y < 120;  // face box y 0.0625..0.1875 of 640
    for (int x = 0; x < 600; ++x) {
      const Colour c = face && x >= 200 && x < 400 ? green : grey;
      row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
    }
  };
  ASSERT_TRUE(WritePaintedJpeg(work_ / "pictures" / "a_face.jpg", 600, 640, banded, {},
                               XmpPacket("", {Area("0.5", "0.125", "0.3333", "0.125")})));
  ASSERT_TRUE(WriteColourJpeg(work_ / "pictures" / "b.jpg", 480, 640, 0, 0, 230, {}));
  Show(1, "--size=1280x720 --portrait-pairs --fit --no-resume --no-random");
  int w = 0, h = 0;
  const std::vector<uint8_t> frame = Frame(1, &w, &h);
  ASSERT_EQ(h, 720);
  // However it was fitted, the band is the same share of the picture as in
  // the file (80 x 200 of 600 x 640): none of it was cut off.
  const double band = CountIn(frame, w, h, 0, w, green), rest = CountIn(frame, w, h, 0, w, grey);
  ASSERT_GT(rest, 0) << err_;
  EXPECT_NEAR(band / (band + rest), 80.0 * 200 / (600 * 640), 0.002) << band << " " << rest;
  EXPECT_GT(CountIn(frame, w, h, 0, w, {0, 0, 230}), 0) << "no partner beside it";
}

// A show stopped and started again goes on through its round: in every
// order of the catalogue, eight photos come once each over three runs.
TEST_F(PhotoFrameTest, ResumeGoesOnThroughTheRoundInEveryOrder) {
  const Colour colours[8] = {{230, 0, 0},   {0, 230, 0},   {0, 0, 230},   {230, 230, 0},
                             {230, 0, 230}, {0, 230, 230}, {240, 240, 240}, {120, 60, 0}};
  for (int i = 0; i < 8; ++i) {
    PhotoExif exif = Dated(DayIn(2010 + i, i * 40));
    Add("p" + std::to_string(i) + ".jpg", colours[i], exif, XmpPacket(i % 2 ? "5" : "4", {}));
  }
  for (const char* order : {"--order=recent", "--order=on-this-day", "--favourites --random", "--order=recent --favourites"}) {
    SCOPED_TRACE(order);
    std::filesystem::remove(work_ / "home" / "Pivora.place");
    std::vector<std::string> all;
    for (int n : {3, 3, 2}) {
      const std::vector<std::string> shown = Show(n, order);
      all.insert(all.end(), shown.begin(), shown.end());
    }
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 8u) << ::testing::PrintToString(all) << err_;
  }
}

// A pair counts as two shown pictures: a show stopped after a pair and
// started again shows neither of them again before the round is over. The
// dates make each partner the nearest one left: without the earlier run's
// pairs a restart would take the partner just shown.
TEST_F(PhotoFrameTest, APairCountsAsTwoForResume) {
  const Colour colours[6] = {{230, 0, 0}, {0, 230, 0}, {0, 0, 230}, {230, 230, 0}, {230, 0, 230}, {0, 230, 230}};
  const int days[6] = {1, 2, 3, 5, 6, 7};
  for (int i = 0; i < 6; ++i) {
    char date[32];
    std::snprintf(date, sizeof date, "2019:03:%02d 12:00:00", days[i]);
    const std::string name = "p" + std::to_string(i) + ".jpg";
    ASSERT_TRUE(WriteColourJpeg(work_ / "pictures" / name, 480, 640, colours[i].r, colours[i].g, colours[i].b,
                                Dated(date)));
    colours_[name] = colours[i];
  }
  std::set<std::string> seen;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    Show(1, "--size=1280x720 --portrait-pairs --no-random");
    int w = 0, h = 0;
    const std::vector<uint8_t> frame = Frame(1, &w, &h);
    for (int half = 0; half < 2; ++half) {
      std::string shown;
      for (const auto& [name, c] : colours_)
        if (CountIn(frame, w, h, half * w / 2, (half + 1) * w / 2, c) > 480 * 640 * 9 / 10) shown = name;
      EXPECT_FALSE(shown.empty()) << "half " << half << " shows no whole photo\n" << err_;
      EXPECT_TRUE(shown.empty() || seen.insert(shown).second) << shown << " again";
    }
  }
  EXPECT_EQ(seen.size(), 6u);
}

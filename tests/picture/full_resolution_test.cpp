// FullResolution: the store's sizing against the screen it will be fitted to
// (turns included) within the memory share, and the area filter that shrinks
// colour pictures, checked against a plain floating-point area average.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <utility>

#include "picture_test_support.h"

namespace {

struct FullSizeCase {
  const char* name;
  uint32_t freeBytes;
  int percent, width, height, bpp;
  int targetW, targetH, rotate, upright;
  int storedWidth, storedHeight, subSample;
};

// Targets are the layout's areas: a 1920 x 1080 screen lays out in 1921 x 1081.
const FullSizeCase kFullSizeCases[] = {
    {"PhotoHalvedOnce", 1u << 30, 50, 4000, 3000, 3, 1921, 1081, 0, 0, 2000, 1500, 2},
    {"PhotoOfTheScreenSizeWhole", 1u << 30, 50, 1920, 1080, 3, 1921, 1081, 0, 0, 1920, 1080, 1},
    {"TwentyFourMegapixels", 1u << 30, 50, 6000, 4000, 3, 1921, 1081, 0, 0, 3000, 2000, 2},
    {"SmallerThanTheScreenWhole", 1u << 30, 75, 800, 600, 1, 1921, 1081, 0, 0, 800, 600, 1},
    // Shown turned, the 3000 side must cover 1921: nothing may be dropped.
    {"UserTurnSwapsTheSides", 1u << 30, 50, 4000, 3000, 3, 1921, 1081, 3, 0, 4000, 3000, 1},
    {"UprightTurnSwapsTheSides", 1u << 30, 50, 4000, 3000, 3, 1921, 1081, 0, 5, 4000, 3000, 1},
    {"TwoTurnsCancel", 1u << 30, 50, 4000, 3000, 3, 1921, 1081, 1, 3, 2000, 1500, 2},
    {"MirrorsSwapNothing", 1u << 30, 50, 4000, 3000, 3, 1921, 1081, 6, 4, 2000, 1500, 2},
    // Rows past the fixed limits (6000 bytes, 6000 rows) on this path.
    {"WideRowKept", 1u << 30, 75, 7000, 1200, 3, 1921, 1081, 0, 0, 7000, 1200, 1},
    {"TallPictureKept", 1u << 30, 75, 1200, 9000, 1, 1921, 1081, 0, 0, 1200, 9000, 1},
    {"SideAboveTheCapHalved", 1u << 30, 75, 32000, 100, 1, 1921, 1081, 0, 0, 16000, 50, 2},
    // A target past the layout's 6000-pixel box asks no more than 6000.
    {"TargetBeyondTheLargestBox", 1u << 30, 75, 26000, 4000, 1, 20000, 1000, 0, 0, 6500, 1000, 4},
    // The memory share still bounds it: sub-sampled below the screen's size.
    {"ShareOfEightMiB", 8u << 20, 75, 4000, 3000, 3, 1921, 1081, 0, 0, 1000, 750, 4},
    // 7600 x 7600 x 3 would be 173 MB, past the 64 MiB cap.
    {"CapOf64MiB", 1u << 30, 75, 7600, 7600, 3, 3841, 2161, 0, 0, 3800, 3800, 2},
    {"BudgetBelowOnePixel", 100, 100, 16, 6000, 1, 1921, 1081, 0, 0, 0, 187, 32},
};

class FullSizeTest : public StoreTest, public ::testing::WithParamInterface<FullSizeCase> {};

TEST_P(FullSizeTest, StoredSize) {
  const FullSizeCase& c = GetParam();
  SetFreeSpaceOverride(c.freeBytes);
  store_->fit = FitTarget{1, static_cast<int16_t>(c.targetW), static_cast<int16_t>(c.targetH),
                          static_cast<int16_t>(c.rotate)};
  store_->nextUprightTurn = static_cast<int16_t>(c.upright);
  store_->Reset(c.width, c.height, 1, 1, c.bpp, 0, c.percent);
  EXPECT_EQ(store_->width, c.storedWidth);
  EXPECT_EQ(store_->height, c.storedHeight);
  EXPECT_EQ(store_->SubSample, c.subSample);
  EXPECT_EQ(store_->UprightTurn, c.upright);
  EXPECT_EQ(store_->nextUprightTurn, 0) << "the turn is taken once";
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullSizeTest, ::testing::ValuesIn(kFullSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, OffTheFixedLimitsHoldWhateverTheTarget) {
  store_->fit = FitTarget{0, 1921, 1081, 0};
  store_->Reset(4000, 3000, 1, 1, 3, 0, 50);
  EXPECT_EQ(store_->width, 1000);
  EXPECT_EQ(store_->SubSample, 4);
}

// Rows wider than the fixed 6000 bytes are stored and fetched whole.
TEST_F(StoreTest, WideRowsHoldEveryPixel) {
  store_->fit = FitTarget{1, 1921, 1081, 0};
  store_->Reset(7000, 1200, 1, 1, 3, 0, 75);
  std::vector<uint8_t> red(7000), green(7000, 1), blue(7000, 2);
  for (int i = 0; i < 7000; ++i) red[i] = static_cast<uint8_t>(i % 253);
  store_->PutRow(0, 1199, red.data(), green.data(), blue.data(), 7000, -1);
  const std::vector<uint8_t> row = StoredRow(1199);
  ASSERT_EQ(row.size(), 21000u);
  EXPECT_EQ(row[3 * 6999 + 2], 6999 % 253);
  EXPECT_EQ(row[3 * 6999], 2);
}

// A colour picture whose pixel (x, y) is given by a function, put row by row.
class AreaFilterTest : public StoreTest {
 protected:
  template <class Pixel>
  void Fill(int w, int h, Pixel pixel) {
    store_->fit = FitTarget{1, 1000, 1000, 0};
    store_->Reset(static_cast<int16_t>(w), static_cast<int16_t>(h), 1, 1, 3, 0, 75);
    ASSERT_EQ(store_->SubSample, 1);
    std::vector<uint8_t> r(w), g(w), b(w);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::array<uint8_t, 3> rgb = pixel(x, y);
        r[x] = rgb[0], g[x] = rgb[1], b[x] = rgb[2];
      }
      store_->PutRow(0, static_cast<int16_t>(y), r.data(), g.data(), b.data(), static_cast<int16_t>(w), -1);
    }
  }
  // The whole shown picture, row by row, blue-green-red.
  std::vector<std::vector<uint8_t>> Shown() const {
    RECT r;
    store_->OutputRect(&r);
    const int w = r.right - r.left + 1;
    std::vector<std::vector<uint8_t>> rows;
    for (int y = r.top; y <= r.bottom; ++y) {
      std::vector<uint8_t> row(3 * w);
      store_->GetRow(static_cast<int16_t>(r.left), static_cast<int16_t>(y), row.data(), static_cast<int16_t>(w));
      rows.push_back(row);
    }
    return rows;
  }
  void LayOut(int areaW, int areaH, int rotate, int16_t fullResolution) {
    store_->fit.fullResolution = fullResolution;
    store_->Layout(static_cast<int16_t>(areaW), static_cast<int16_t>(areaH), 96, 96, static_cast<int16_t>(rotate),
                   1, 1, 0);
  }
};

std::array<uint8_t, 3> Checker(int x, int y) {
  const uint8_t v = (x + y) % 2 ? 255 : 0;
  return {v, v, v};
}

// A one-pixel checkerboard made 2.37 times smaller: nearest sampling picks
// black or white by where the samples fall (moire); the area filter gives
// grey. The product of the two directions' leftovers bounds how far an
// exact area average of a checkerboard strays from 127.5: at most
// 127.5 / 2.37^2 = 22.7.
TEST_F(AreaFilterTest, FineCheckerboardBecomesEvenGrey) {
  Fill(711, 711, Checker);
  for (int16_t fullResolution : {0, 1}) {
    SCOPED_TRACE(fullResolution ? "area filter" : "nearest");
    LayOut(300, 300, 0, fullResolution);
    ASSERT_EQ(store_->outputWidth, 300);
    int least = 255, most = 0;
    double sum = 0;
    int count = 0;
    for (const auto& row : Shown())
      for (uint8_t b : row) least = std::min<int>(least, b), most = std::max<int>(most, b), sum += b, ++count;
    if (fullResolution) {
      EXPECT_GE(least, 127 - 23);
      EXPECT_LE(most, 128 + 23);
      EXPECT_NEAR(sum / count, 127.5, 1.0);
    } else {
      EXPECT_EQ(least, 0);
      EXPECT_EQ(most, 255);
    }
  }
}

TEST_F(AreaFilterTest, EvenColourStaysExact) {
  Fill(1999, 1333, [](int, int) { return std::array<uint8_t, 3>{201, 7, 255}; });
  LayOut(641, 481, 0, 1);
  ASSERT_TRUE(store_->areaFilter);
  for (const auto& row : Shown())
    for (size_t i = 0; i < row.size(); i += 3) ASSERT_EQ((std::array<int, 3>{row[i], row[i + 1], row[i + 2]}),
                                                         (std::array<int, 3>{255, 7, 201}));
}

// The stored span [from, to) under output position k of m, n stored: its
// area where the picture is shrunk, the nearest lower position where not.
std::pair<double, double> Span(int k, int n, int m) {
  if (n <= m) return {double(k * n / m), double(k * n / m + 1)};
  return {double(k) * n / m, double(k + 1) * n / m};
}

// The exact area average of the stored picture under output pixel (u, v), by
// the same orientation rules as GetRow, in doubles.
std::array<double, 3> ReferencePixel(const PictureStore& s, int u, int v) {
  const bool transposed = s.Orientation & 1;
  const int sw = transposed ? s.height : s.width, sh = transposed ? s.width : s.height;
  if (s.Orientation & 2) u = s.outputWidth - 1 - u;
  if (s.Orientation & 4) v = s.outputHeight - 1 - v;
  const auto [x0, x1] = Span(u, sw, s.outputWidth);
  const auto [y0, y1] = Span(v, sh, s.outputHeight);
  std::array<double, 3> sum{};
  for (int y = int(y0); y < y1; ++y)
    for (int x = int(x0); x < x1; ++x) {
      const double share = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) *
                           (std::min<double>(y + 1, y1) - std::max<double>(y, y0));
      const uint8_t* p = transposed ? s.rows[x] + 3 * y : s.rows[y] + 3 * x;
      for (int c = 0; c < 3; ++c) sum[c] += share * p[c];
    }
  const double area = (x1 - x0) * (y1 - y0);
  for (double& c : sum) c /= area;
  return sum;
}

// Noise, so that every weight shows; every turn, odd sizes in both
// directions, and rows fetched in pieces that start and end anywhere. The
// areas shrink the picture about 1.3, 3 and 11 times (up to a dozen lines
// and columns an output pixel); aspect weights of 1 : 4 shrink it down and
// enlarge it across.
TEST_F(AreaFilterTest, EveryTurnMatchesTheAreaAverage) {
  struct Case {
    int areaW, areaH, aspectX, aspectY;
  } cases[] = {{200, 150, 1, 1}, {97, 61, 1, 1}, {25, 17, 1, 1}, {300, 61, 1, 4}};
  std::mt19937 random(7);
  std::vector<uint8_t> noise(257 * 181 * 3);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  Fill(257, 181, [&](int x, int y) {
    const uint8_t* p = &noise[3 * (y * 257 + x)];
    return std::array<uint8_t, 3>{p[0], p[1], p[2]};
  });
  for (const Case& c : cases) {
    store_->aspectX = static_cast<int16_t>(c.aspectX), store_->aspectY = static_cast<int16_t>(c.aspectY);
    for (int rotate = 0; rotate < 8; ++rotate) {
      SCOPED_TRACE("area " + std::to_string(c.areaW) + " x " + std::to_string(c.areaH) + ", aspect 1 : " +
                   std::to_string(c.aspectY) + ", Rotate " + std::to_string(rotate));
      LayOut(c.areaW, c.areaH, rotate, 1);
      ASSERT_TRUE(store_->areaFilter);
      RECT r;
      store_->OutputRect(&r);
      const int w = r.right - r.left + 1;
      int worst = 0;
      for (int v = 0; v < store_->outputHeight; ++v) {
        std::vector<uint8_t> row(3 * w);
        store_->GetRow(static_cast<int16_t>(r.left), static_cast<int16_t>(r.top + v), row.data(),
                       static_cast<int16_t>(w));
        for (int u = 0; u < w; ++u) {
          const std::array<double, 3> want = ReferencePixel(*store_, u, v);
          // Stored blue, green, red; the reference sums the stored bytes too.
          for (int k = 0; k < 3; ++k)
            worst = std::max(worst, int(std::lround(std::abs(row[3 * u + k] - want[k]))));
        }
        // Pieces: from a random start, a random length (the rest filled).
        const int start = int(random() % (w + 6)) - 3, length = 1 + int(random() % w);
        std::vector<uint8_t> piece(3 * length);
        store_->GetRow(static_cast<int16_t>(r.left + start), static_cast<int16_t>(r.top + v), piece.data(),
                       static_cast<int16_t>(length));
        for (int i = 0; i < length; ++i) {
          const int u = start + i;
          if (u < 0 || u >= w) continue;
          ASSERT_TRUE(std::equal(&piece[3 * i], &piece[3 * i + 3], &row[3 * u])) << "column " << u << " row " << v;
        }
      }
      EXPECT_LE(worst, 1);
    }
  }
}

// Shown larger, or as palette indexes, the picture is sampled as without
// FullResolution, byte for byte.
TEST_F(AreaFilterTest, EnlargedAndPalettePicturesKeepNearestSampling) {
  struct Case {
    const char* name;
    int w, h, bpp, areaW, areaH;
  } cases[] = {{"ColourShownLarger", 120, 90, 3, 641, 481}, {"PaletteShrunk", 900, 700, 1, 300, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_->fit = FitTarget{1, 1000, 1000, 0};
    store_->Reset(static_cast<int16_t>(c.w), static_cast<int16_t>(c.h), 1, 1, static_cast<int16_t>(c.bpp), 0, 75);
    std::vector<uint8_t> plane(c.w);
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) plane[x] = static_cast<uint8_t>((x * 7) ^ (y * 3));
      store_->PutRow(0, static_cast<int16_t>(y), plane.data(), plane.data(), plane.data(),
                     static_cast<int16_t>(c.w), -1);
    }
    for (int rotate : {0, 3, 6}) {
      LayOut(c.areaW, c.areaH, rotate, 0);
      const auto nearest = Shown();
      LayOut(c.areaW, c.areaH, rotate, 1);
      EXPECT_FALSE(store_->areaFilter);
      EXPECT_EQ(Shown(), nearest) << "Rotate " << rotate;
    }
  }
}

}  // namespace

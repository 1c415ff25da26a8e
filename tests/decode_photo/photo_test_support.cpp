/*
 * Support for the photo decode tests: it finds the shared suites, reads their manifests, runs one
 * decode into a fresh store and measures how far the stored pixels lie from a reference PNG. A
 * test calls Decode, which fills store_, then passes that store to IsPlaceholder or to one of the
 * two difference functions. Both of these read pixels through StoredColour and lay the reference
 * over a border colour first, as the store holds no alpha.
 */
#include "photo_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system.h"
#include "platform/windows.h"
#include "support/reference_png.h"

// A non-empty environment variable wins over the directory of the same name compiled in.
std::string PeersDir() {
  const char* env = std::getenv("PIVORA_TESTDATA_DIR");
  return std::string(env && *env ? env : PIVORA_TESTDATA_DIR) + "/peers/";
}

namespace {

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  const size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

std::vector<ManifestRow> ReadManifest(const std::string& suite) {
  std::vector<ManifestRow> rows;
  std::ifstream in(PeersDir() + suite + "/MANIFEST.md");
  std::string line;
  while (std::getline(in, line)) {
    // Only table rows whose first cell starts with data/ count, which drops the heading and
    // separator lines. A manifest that cannot be opened gives no rows, and callers skip on that.
    if (line.rfind("| data/", 0) != 0) continue;
    std::vector<std::string> cells;
    // Without its leading bar the line's first cell is the file, not an empty string.
    std::stringstream cellStream(line.substr(1));
    std::string cell;
    while (std::getline(cellStream, cell, '|')) cells.push_back(Trim(cell));
    if (cells.size() < 4) continue;
    rows.push_back({cells[0], cells[1], cells[2], cells[3]});
  }
  return rows;
}

bool LoadPng(const std::string& path, RgbaPicture* picture) {
  return LoadReferencePng(path, &picture->width, &picture->height, &picture->rgba);
}

Rgb StoredColour(const PictureStore& store, int x, int y) {
  const uint8_t* p = store.rows[y];
  // Three-byte pixels are stored blue first; otherwise the byte is an index into the palette.
  if (store.bytesPerPixel == 3) return {p[3 * x + 2], p[3 * x + 1], p[3 * x]};
  const PaletteEntry& e = store.palette.entries[p[x]];
  return {e.red, e.green, e.blue};
}

namespace {

Rgb Over(const uint8_t* p, uint8_t border) {
  Rgb c;
  // Adding 127 rounds to nearest: 200 at alpha 128 over 0 gives 25727 / 255 = 100. Alpha 255
  // returns the colour unchanged.
  for (int k = 0; k < 3; ++k) c[k] = static_cast<uint8_t>((p[3] * p[k] + (255 - p[3]) * border + 127) / 255);
  return c;
}

}  // namespace

// Returns -1 when the sizes disagree, which would pass an upper bound alone, so callers must also
// check for at least 0.
int MaxDifference(const PictureStore& store, const RgbaPicture& reference, uint8_t border) {
  // The store keeps at least 16 x 16; a smaller picture sits at its top left.
  if (store.width != std::max(reference.width, 16) || store.height != std::max(reference.height, 16) ||
      store.SubSample != 1)
    return -1;
  int worst = 0;
  for (int y = 0; y < reference.height; ++y)
    for (int x = 0; x < reference.width; ++x) {
      const Rgb want = Over(&reference.rgba[(static_cast<size_t>(y) * reference.width + x) * 4], border);
      const Rgb got = StoredColour(store, x, y);
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(want[k] - got[k]));
    }
  return worst;
}

int MaxDifferenceScaled(const PictureStore& store, const RgbaPicture& reference, int factor, uint8_t border) {
  // The division drops a remainder: a store 101 wide fits a reference 50 wide at factor 2, and its
  // last column is not compared.
  if (store.SubSample != 1 || store.width / factor != reference.width || store.height / factor != reference.height)
    return -1;
  int worst = 0;
  for (int y = 0; y < reference.height; ++y)
    for (int x = 0; x < reference.width; ++x) {
      const uint8_t* p = &reference.rgba[(static_cast<size_t>(y) * reference.width + x) * 4];
      // A box over transparent pixels averaged colours the screen never shows.
      if (p[3] != 255) continue;
      const Rgb want = Over(p, border);
      for (int k = 0; k < 3; ++k) {
        int sum = 0;
        for (int j = 0; j < factor; ++j)
          for (int i = 0; i < factor; ++i) sum += StoredColour(store, x * factor + i, y * factor + j)[k];
        // Half the box's area is added to round the mean: at factor 2 a sum of 10 gives 12 / 4 =
        // 3.
        const int mean = (sum + factor * factor / 2) / (factor * factor);
        worst = std::max(worst, std::abs(want[k] - mean));
      }
    }
  return worst;
}

bool IsPlaceholder(const PictureStore& store) {
  if (store.width != 64 || store.height != 48 || store.bytesPerPixel != 1) return false;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      if (store.rows[y][x] != 1) return false;
  return true;
}

void PhotoTest::SetUp() {
  // The process id keeps test processes running side by side out of each other's directory.
  dir_ = (std::filesystem::temp_directory_path() / ("pivora_photo_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir_);
  setenv("PIVORA_HOME", dir_.c_str(), 1);
  SetFreeSpaceOverride(1u << 30);
  store_ = PictureStore::Create();
  ASSERT_NE(store_, nullptr);
  MSG msg;
  // Empties the queue, since a mouse move left by an earlier test could end this one's decode.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

void PhotoTest::TearDown() {
  PictureStore::Destroy(store_);
  SetFreeSpaceOverride(0);
  std::filesystem::remove_all(dir_);
}

int PhotoTest::Decode(const std::string& path, int16_t colorProfiles, int16_t whiteBorder, int16_t autoOrient) {
  Settings settings{};
  settings.ColorProfiles = colorProfiles;
  settings.WhiteBorder = whiteBorder;
  settings.AutoOrient = autoOrient;
  // Kept whole, so the picture can be compared pixel for pixel.
  settings.FullResolution = 1;
  // Both difference functions need SubSample to be 1.
  settings.JPEGMaximizeColors = 1;  // JPEG in full colour, as the references are
  store_->fit = FitTarget{1, 16384, 16384, 0};
  return DecodePicture(path.c_str(), store_, GetDesktopWindow(), &settings);
}

// The folder a show walks when RootDirectory is empty or missing: under
// xscreensaver its image folder, else the user's pictures folder as the
// desktop names it, never the whole drive. The home folder at the start of
// RootDirectory, and a picture standing for its folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>
#include <fstream>
#include <string>

#include "platform/dos.h"
#include "show/saver_window.h"
#include "show_fixture.h"

namespace {

namespace fs = std::filesystem;

// One row of the table. The last three fields have defaults, so rows that do not involve
// xscreensaver or a picture file can leave them out.
struct FirstRunCase {
  const char* name;
  const char* iniLine;    // the RootDirectory line, or "" for none
  const char* variable;   // XDG_PICTURES_DIR under the home, or null: unset
  const char* userDirs;   // user-dirs.dirs line, or null: no file
  bool makePictures;      // ~/Pictures exists
  const char* expected;   // below the home ("" for the home itself), or an absolute DOS path
  const char* imageDirectory = nullptr;  // ~/.xscreensaver's imageDirectory line, or null: no file
  bool underXscreensaver = false;        // XSCREENSAVER_WINDOW is set
  const char* picture = nullptr;         // a file made below the home
};

// Gives each case a home folder inside the test's temporary directory and replaces or clears four
// environment variables, so that the account and desktop running the tests cannot decide the
// result.
class FirstRunTest : public ShowTest, public ::testing::WithParamInterface<FirstRunCase> {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    userHome_ = home / "user";
    // Photos exists in every case, Pictures only where makePictures is set, and Gone never; the
    // table relies on this to tell a named folder that exists from one that does not.
    fs::create_directories(userHome_ / "Photos");
    // The values have to be taken before the first setenv below, or TearDown would restore the
    // test's own settings.
    saved_ = {Save("HOME"), Save("XDG_CONFIG_HOME"), Save("XDG_PICTURES_DIR"), Save("XSCREENSAVER_WINDOW")};
    setenv("HOME", userHome_.c_str(), 1);
    // Points at the folder where the test writes user-dirs.dirs, so a real one belonging to the
    // user is not picked up.
    setenv("XDG_CONFIG_HOME", (userHome_ / ".config").c_str(), 1);
    unsetenv("XDG_PICTURES_DIR");
    unsetenv("XSCREENSAVER_WINDOW");
  }
  // Puts the environment back for the tests that follow in the same process. A variable that was
  // unset is unset again, not left as an empty string.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    ShowTest::TearDown();
  }
  // Copies the value into a string, because the pointer from getenv may not survive a later
  // setenv. An empty optional means unset, which differs from set but empty.
  static std::pair<std::string, std::optional<std::string>> Save(const char* name) {
    const char* v = std::getenv(name);
    return {name, v ? std::optional<std::string>(v) : std::nullopt};
  }

  fs::path userHome_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The settings are loaded first and the variables and files come after, so ShowRootFolder has to
// find them when it is called.
TEST_P(FirstRunTest, WalksTheUsersPictures) {
  const FirstRunCase& c = GetParam();
  // An empty iniLine leaves only the section header, so the key is missing altogether. The
  // temporary stream closes at the end of the statement, which puts the text on disk before
  // LoadSettings reads it.
  std::ofstream(home / "Pivora.INI") << "[Pivora]\r\n" << c.iniLine << (*c.iniLine ? "\r\n" : "");
  LoadSettings("Pivora", &gSettings);
  if (c.variable) setenv("XDG_PICTURES_DIR", (userHome_ / c.variable).c_str(), 1);
  if (c.userDirs) {
    fs::create_directories(userHome_ / ".config");
    std::ofstream(userHome_ / ".config" / "user-dirs.dirs") << "# written by the desktop\n" << c.userDirs << "\n";
  }
  if (c.makePictures) fs::create_directories(userHome_ / "Pictures");
  if (c.imageDirectory) {
    std::string line = c.imageDirectory;
    // The home path is known only at run time, so the table writes a six-character placeholder
    // where an absolute path is wanted.
    if (const size_t at = line.find("<HOME>"); at != std::string::npos) line.replace(at, 6, userHome_.string());
    std::ofstream(userHome_ / ".xscreensaver") << "mode: one\n" << line << "\nlock: False\n";
  }
  if (c.underXscreensaver) setenv("XSCREENSAVER_WINDOW", "0x1e00007", 1);
  // The file only has to exist under that name; its content is no picture. Its folder, Photos, was
  // made in SetUp.
  if (c.picture) std::ofstream(userHome_ / c.picture) << "not read";
  // A leading C marks an absolute DOS path, so a folder below the home whose name starts with a
  // capital C could not be used here. Other rows are joined to the home and get the closing
  // backslash that the result carries.
  const std::string expected = c.expected[0] == 'C' ? std::string(c.expected)
                                                    : DosPathOfHost((userHome_ / c.expected).lexically_normal()) + "\\";
  EXPECT_EQ(ShowRootFolder(), expected);
}

// Rows work in contrast. With makePictures true, a lookup that misses Photos would give Pictures
// and fail. xscreensaver_image_folder and image_folder_only_under_xscreensaver differ only in the
// flag, and the result changes from Photos to Pictures.
INSTANTIATE_TEST_SUITE_P(
    Folders, FirstRunTest,
    ::testing::Values(
        FirstRunCase{"variable_names_a_folder", "", "Photos", nullptr, true, "Photos"},
        FirstRunCase{"empty_setting_counts_as_missing", "RootDirectory=", "Photos", nullptr, false, "Photos"},
        FirstRunCase{"user_dirs_file", "", nullptr, "XDG_PICTURES_DIR=\"$HOME/Photos\"", true, "Photos"},
        FirstRunCase{"named_folder_missing_gives_pictures", "", "Gone", nullptr, true, "Pictures"},
        FirstRunCase{"nothing_named_gives_pictures", "", nullptr, nullptr, true, "Pictures"},
        FirstRunCase{"no_pictures_gives_home", "", nullptr, "XDG_PICTURES_DIR=\"$HOME/Gone\"", false, ""},
        FirstRunCase{"setting_wins", "RootDirectory=C:\\ALBUM", "Photos", nullptr, true, "C:\\ALBUM\\"},
        FirstRunCase{"tilde_slash", "RootDirectory=~/Photos", nullptr, nullptr, true, "Photos"},
        FirstRunCase{"tilde_alone", "RootDirectory=~", nullptr, nullptr, true, ""},
        FirstRunCase{"home_variable", "RootDirectory=$HOME/Photos", nullptr, nullptr, true, "Photos"},
        FirstRunCase{"home_variable_braced", "RootDirectory=${HOME}/Photos", nullptr, nullptr, true, "Photos"},
        FirstRunCase{"other_users_tilde_kept", "RootDirectory=C:\\~other", nullptr, nullptr, true, "C:\\~other\\"},
        FirstRunCase{"picture_stands_for_its_folder", "RootDirectory=~/Photos/lake.jpg", nullptr, nullptr, true,
                     "Photos", nullptr, false, "Photos/lake.jpg"},
        FirstRunCase{"xscreensaver_image_folder", "", nullptr, nullptr, true, "Photos", "imageDirectory:\t~/Photos",
                     true},
        FirstRunCase{"image_folder_absolute", "RootDirectory=", nullptr, nullptr, true, "Photos",
                     "imageDirectory:    <HOME>/Photos", true},
        FirstRunCase{"image_folder_only_under_xscreensaver", "", nullptr, nullptr, true, "Pictures",
                     "imageDirectory:\t~/Photos", false},
        FirstRunCase{"image_feed_is_no_folder", "", nullptr, nullptr, true, "Pictures",
                     "imageDirectory:\thttps://example.org/feed.rss", true},
        FirstRunCase{"image_folder_missing", "", nullptr, nullptr, true, "Pictures", "imageDirectory:\t~/Gone", true},
        FirstRunCase{"setting_wins_over_image_folder", "RootDirectory=~/Pictures", nullptr, nullptr, true,
                     "Pictures", "imageDirectory:\t~/Photos", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The folder a show walks when RootDirectory is empty or missing: the user's
// pictures folder as the desktop names it, never the whole drive.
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

struct FirstRunCase {
  const char* name;
  const char* iniLine;    // the RootDirectory line, or "" for none
  const char* variable;   // XDG_PICTURES_DIR under the home, or null: unset
  const char* userDirs;   // user-dirs.dirs line, or null: no file
  bool makePictures;      // ~/Pictures exists
  const char* expected;   // below the home ("" for the home itself), or an absolute DOS path
};

class FirstRunTest : public ShowTest, public ::testing::WithParamInterface<FirstRunCase> {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    userHome_ = home / "user";
    fs::create_directories(userHome_ / "Photos");
    saved_ = {Save("HOME"), Save("XDG_CONFIG_HOME"), Save("XDG_PICTURES_DIR")};
    setenv("HOME", userHome_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (userHome_ / ".config").c_str(), 1);
    unsetenv("XDG_PICTURES_DIR");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    ShowTest::TearDown();
  }
  static std::pair<std::string, std::optional<std::string>> Save(const char* name) {
    const char* v = std::getenv(name);
    return {name, v ? std::optional<std::string>(v) : std::nullopt};
  }

  fs::path userHome_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_P(FirstRunTest, WalksTheUsersPictures) {
  const FirstRunCase& c = GetParam();
  std::ofstream(home / "Pivora.INI") << "[Pivora]\r\n" << c.iniLine << (*c.iniLine ? "\r\n" : "");
  LoadSettings("Pivora", &gSettings);
  if (c.variable) setenv("XDG_PICTURES_DIR", (userHome_ / c.variable).c_str(), 1);
  if (c.userDirs) {
    fs::create_directories(userHome_ / ".config");
    std::ofstream(userHome_ / ".config" / "user-dirs.dirs") << "# written by the desktop\n" << c.userDirs << "\n";
  }
  if (c.makePictures) fs::create_directories(userHome_ / "Pictures");
  const std::string expected = c.expected[0] == 'C' ? std::string(c.expected)
                                                    : DosPathOfHost((userHome_ / c.expected).lexically_normal()) + "\\";
  EXPECT_EQ(ShowRootFolder(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FirstRunTest,
    ::testing::Values(
        FirstRunCase{"variable_names_a_folder", "", "Photos", nullptr, true, "Photos"},
        FirstRunCase{"empty_setting_counts_as_missing", "RootDirectory=", "Photos", nullptr, false, "Photos"},
        FirstRunCase{"user_dirs_file", "", nullptr, "XDG_PICTURES_DIR=\"$HOME/Photos\"", true, "Photos"},
        FirstRunCase{"named_folder_missing_gives_pictures", "", "Gone", nullptr, true, "Pictures"},
        FirstRunCase{"nothing_named_gives_pictures", "", nullptr, nullptr, true, "Pictures"},
        FirstRunCase{"no_pictures_gives_home", "", nullptr, "XDG_PICTURES_DIR=\"$HOME/Gone\"", false, ""},
        FirstRunCase{"setting_wins", "RootDirectory=C:\\ALBUM", "Photos", nullptr, true, "C:\\ALBUM\\"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

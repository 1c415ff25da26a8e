// Each test gets a fresh Windows directory (PIVORA_HOME), drive D: on a
// temporary folder, an empty PATH and the process on C: in a folder of its
// own, all put back afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/gdi/display.h"
#include "platform/windows.h"
#include "settings/profile_store.h"
#include "settings/settings.h"

// Redirects what the settings code sees of the outside world to a scratch tree under /tmp. SetUp
// builds the tree, moves the process into it and sets the environment before it resets the drives
// and names the application and its INI file. The file helpers take paths relative to root, and
// Registered reads the registry directly, so tests can check results without going through
// ProfileStore.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/pivora-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    std::filesystem::create_directories(root + "/home");
    std::filesystem::create_directories(root + "/d/PICS");
    std::filesystem::create_directories(root + "/work");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd = cwd;
    const char* path = getenv("PATH");
    oldPath = path ? path : "";
    ASSERT_EQ(chdir((root + "/work").c_str()), 0);
    setenv("PIVORA_HOME", (root + "/home").c_str(), 1);
    setenv("PIVORA_DRIVES", ("C=/,D=" + root + "/d").c_str(), 1);
    setenv("PATH", (root + "/empty").c_str(), 1);
    // Follows the setenv calls so that the drives are reset with the test's own mapping in force.
    ResetDrives();
    ConfigureDisplay(640, 480, 24);
    snprintf(gApplicationName, sizeof gApplicationName, "Pivora");
    snprintf(gIniFileName, sizeof gIniFileName, "Pivora.INI");
  }
  void TearDown() override {
    // Leave the scratch tree first, since remove_all below deletes the folder the process stands
    // in.
    EXPECT_EQ(chdir(oldCwd.c_str()), 0);
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("PIVORA_DRIVES");
    ResetDrives();
    std::filesystem::remove_all(root);
  }

  // Host path below the test's folder.
  std::string At(const std::string& relative) { return root + "/" + relative; }
  void Write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(At(relative)).parent_path());
    std::ofstream(At(relative), std::ios::binary) << text;
  }
  // A file that cannot be opened reads as "", the same as an empty one; use Exists to tell them
  // apart.
  std::string Read(const std::string& relative) {
    std::ifstream in(At(relative), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool Exists(const std::string& relative) { return std::filesystem::exists(At(relative)); }
  std::string Registered(const char* key) {
    char value[200] = {};
    LONG size = sizeof value;
    // The marker keeps a missing key distinct from one that holds an empty string.
    if (RegQueryValue(HKEY_CLASSES_ROOT, key, value, &size) != ERROR_SUCCESS) return "<missing>";
    return value;
  }

  std::string root, oldCwd, oldPath;
};

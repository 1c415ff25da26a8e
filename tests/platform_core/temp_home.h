// A fresh temporary folder per test, set as PIVORA_HOME, with helpers to
// make files and to read them back whole.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include "support/temp_home.h"

class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempHome("test");
    ASSERT_FALSE(root.empty());
    // A value inherited from the shell or left by an earlier test would otherwise carry into this
    // one.
    unsetenv("PIVORA_DRIVES");
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Creates the parent folders first, since an output stream makes only the file and would fail
  // quietly without them. An existing file is replaced.
  std::string Make(const std::string& relative, const std::string& text = "") {
    const std::filesystem::path p = std::filesystem::path(root) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string MakeDir(const std::string& relative) {
    const std::filesystem::path p = std::filesystem::path(root) / relative;
    std::filesystem::create_directories(p);
    return p.string();
  }
  // A file that is missing or cannot be opened gives an empty string, the same answer as an empty
  // file.
  std::string Read(const std::string& relative) {
    std::ifstream in(std::filesystem::path(root) / relative, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  std::string root;
};

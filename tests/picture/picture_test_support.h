// Shared set-up of the picture engine tests: a private PIVORA_HOME, a known
// free-memory figure and a freshly created store.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/picture_store.h"
#include "platform/system.h"

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pivora-picture-XXXXXX";
    home_ = mkdtemp(pattern);
    setenv("PIVORA_HOME", home_.c_str(), 1);
    SetFreeSpaceOverride(512u << 20);
    store_ = PictureStore::Create();
    ASSERT_NE(store_, nullptr);
    gPictureStore = store_;
  }
  void TearDown() override {
    PictureStore::Destroy(store_);
    gPictureStore = nullptr;
    SetFreeSpaceOverride(0);
    std::filesystem::remove_all(home_);
  }
  // Stores row y of a one-byte picture from the given indices.
  void PutIndices(int y, const std::vector<uint8_t>& indices, int transparent = -1) {
    store_->PutRow(0, static_cast<int16_t>(y), indices.data(), nullptr, nullptr,
                   static_cast<int16_t>(indices.size()), static_cast<int16_t>(transparent));
  }
  std::vector<uint8_t> StoredRow(int y) const {
    const uint8_t* row = store_->rows[y];
    return {row, row + store_->width * store_->bytesPerPixel};
  }

  std::string home_;
  PictureStore* store_ = nullptr;
};

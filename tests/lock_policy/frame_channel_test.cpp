#include "lock/frame_channel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint32_t kW = 640, kH = 480;

FrameRecord Good() {
  FrameRecord frame;
  frame.width = kW;
  frame.height = kH;
  frame.stride = kW * 4;
  return frame;
}

FrameError ParseRecord(const FrameRecord& frame, int files = 1) {
  uint8_t bytes[kFrameMessageSize];
  EncodeFrame(frame, bytes);
  FrameRecord out;
  return ParseFrame(bytes, sizeof bytes, files, kW, kH, &out);
}

TEST(FrameChannel, ARecordReadsBackAsWritten) {
  FrameRecord frame = Good();
  frame.stride = kW * 4 + 64;
  frame.offset = 0x100000000ull + 4096;
  uint8_t bytes[kFrameMessageSize];
  EncodeFrame(frame, bytes);
  FrameRecord out;
  ASSERT_EQ(ParseFrame(bytes, sizeof bytes, 1, kW, kH, &out), FrameError::None);
  EXPECT_EQ(out.width, kW);
  EXPECT_EQ(out.height, kH);
  EXPECT_EQ(out.stride, frame.stride);
  EXPECT_EQ(out.offset, frame.offset);
}

TEST(FrameChannel, EveryWrongFieldIsRefused) {
  struct Case {
    const char* what;
    void (*change)(FrameRecord*);
    FrameError error;
  };
  const Case cases[] = {
      {"other width", [](FrameRecord* f) { f->width = kW - 1; }, FrameError::Dimensions},
      {"other height", [](FrameRecord* f) { f->height = kH + 1; }, FrameError::Dimensions},
      {"zero width", [](FrameRecord* f) { f->width = 0; }, FrameError::Dimensions},
      {"short rows", [](FrameRecord* f) { f->stride = kW * 4 - 4; }, FrameError::Stride},
      {"huge rows", [](FrameRecord* f) { f->stride = 0xFFFFFFFC; }, FrameError::Stride},
      {"odd rows", [](FrameRecord* f) { f->stride = kW * 4 + 2; }, FrameError::Alignment},
      {"odd offset", [](FrameRecord* f) { f->offset = 6; }, FrameError::Alignment},
      {"format", [](FrameRecord* f) { f->format = 0; }, FrameError::Format},
  };
  for (const Case& c : cases) {
    FrameRecord frame = Good();
    c.change(&frame);
    EXPECT_EQ(ParseRecord(frame), c.error) << c.what;
  }
  EXPECT_EQ(ParseRecord(Good()), FrameError::None);
  EXPECT_EQ(ParseRecord(Good(), 0), FrameError::Files);
  EXPECT_EQ(ParseRecord(Good(), 2), FrameError::Files);
}

TEST(FrameChannel, TheRecordItselfIsChecked) {
  uint8_t bytes[kFrameMessageSize + 1] = {};
  EncodeFrame(Good(), bytes);
  FrameRecord out;
  EXPECT_EQ(ParseFrame(bytes, kFrameMessageSize - 1, 1, kW, kH, &out), FrameError::Length);
  EXPECT_EQ(ParseFrame(bytes, kFrameMessageSize + 1, 1, kW, kH, &out), FrameError::Length);
  bytes[0] ^= 1;
  EXPECT_EQ(ParseFrame(bytes, kFrameMessageSize, 1, kW, kH, &out), FrameError::Magic);
  bytes[0] ^= 1;
  bytes[4] = 2;
  EXPECT_EQ(ParseFrame(bytes, kFrameMessageSize, 1, kW, kH, &out), FrameError::Version);
}

TEST(FrameChannel, ThePixelsMustLieInsideTheFile) {
  const FrameRecord frame = Good();
  const uint64_t bytes = uint64_t{kW} * 4 * kH;
  EXPECT_EQ(CheckFrameFits(frame, bytes), FrameError::None);
  EXPECT_EQ(CheckFrameFits(frame, bytes - 1), FrameError::Beyond);
  EXPECT_EQ(CheckFrameFits(frame, 0), FrameError::Beyond);
  FrameRecord shifted = frame;
  shifted.offset = 4;
  EXPECT_EQ(CheckFrameFits(shifted, bytes), FrameError::Beyond);
  EXPECT_EQ(CheckFrameFits(shifted, bytes + 4), FrameError::None);
  shifted.offset = ~uint64_t{0} - 3;  // would wrap round
  EXPECT_EQ(CheckFrameFits(shifted, bytes), FrameError::Beyond);
  // Past what a wl_shm pool can hold, whatever the file says.
  FrameRecord big = frame;
  big.width = big.height = kFrameMaxSide;
  big.stride = kFrameMaxSide * 4;
  EXPECT_EQ(CheckFrameFits(big, uint64_t{1} << 40), FrameError::None);
  big.offset = 0x7FFFFFF0;
  EXPECT_EQ(CheckFrameFits(big, uint64_t{1} << 40), FrameError::Beyond);
}

TEST(FrameChannel, EveryFaultHasWords) {
  for (int e = 0; e <= static_cast<int>(FrameError::Beyond); ++e)
    EXPECT_GT(std::strlen(FrameErrorText(static_cast<FrameError>(e))), 3u);
}

}  // namespace

// The clip's clock is the monotonic one, so the headless host's virtual
// clock (moved by each frame shown) gives exact frames. When that clock has
// not moved since the last look although the show waited, it is such a
// virtual clock, and the next frame waiting is shown at once.
#include "show/clip_show.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "decode/motion/motion_clip.h"
#include "decode/video/clip_player.h"
#include "picture/display_mapper.h"
#include "platform/dos.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "shell/input_watch.h"
#include "show/list/clip_names.h"

namespace {

constexpr int16_t kMemoryPercent = 50;
// The show looks again this often while the worker has no frame ready.
constexpr int kClipPollMilliseconds = 5;

struct Playing {
  ClipPlayer player;
  ClipInfo info;
  ClipFrame frame;
  std::string still;  // the motion photo's still, shown after the clip
  bool pending = false, playing = false;
  int64_t start = 0, limit = 0, lastLook = -1;
  int64_t gap = 40;  // between the last two frames shown: how long the last one stands
};
Playing clip;
// Clips refused once are passed over without another try or line.
std::set<std::string> refused;

void PutFrame(const ClipFrame& frame, PictureStore* store) {
  store->nextUprightTurn = 0;
  store->Reset(static_cast<int16_t>(frame.width), static_cast<int16_t>(frame.height), 1, 1, 3, 0, kMemoryPercent);
  store->SetGreyPalette();
  const auto length = static_cast<int16_t>(frame.width);
  const int step = std::max<int>(store->SubSample, 1);
  for (int y = 0; y < frame.height; y += step)
    store->PutRowBGR(0, static_cast<int16_t>(y), &frame.bgr[size_t(y) * frame.stride], length);
  std::memcpy(store->DateTaken, clip.info.created, sizeof store->DateTaken);
}

// Where the clip of this picture lies, with a descriptor of its own; false
// when it has none.
bool FindClip(const std::string& host, bool wholeFile, ClipBytes* bytes) {
  const int fd = OpenRegularFile(host);
  if (fd < 0) return false;
  FileStamp stamp;
  const uint64_t size = StampOf(host, &stamp) ? stamp.size : 0;
  MotionRange range{0, size};
  const MotionSource source{size, [fd](uint64_t offset, uint8_t* out, size_t n) { return ReadFileAt(fd, offset, out, n); }};
  if (size == 0 || (!wholeFile && !LocateMotionClip(source, &range))) {
    CloseFileDescriptor(fd);
    return false;
  }
  *bytes = ClipBytes{fd, range.offset, range.length, nullptr};
  return true;
}

}  // namespace

bool BeginClipPicture(const std::string& path, PictureStore* store, HWND window, bool* skip) {
  StopClip();
  *skip = false;
  const std::string resolved = SearchPath(path.c_str());
  if (resolved.empty()) return false;
  const bool isClip = IsClipName(path);
  if (!isClip && (!gSaverOptions.LivePhotos || !IsLiveStillName(path))) return false;
  if (refused.count(resolved)) {
    *skip = isClip;
    return false;
  }
  ClipBytes bytes;
  std::string clipPath = resolved;
  if (!isClip && !FindClip(HostPath(resolved.c_str()), false, &bytes)) {
    clipPath = LiveClipOf(resolved);
    if (clipPath.empty()) return false;
  }
  if (clipPath != resolved || isClip) {
    if (!FindClip(HostPath(clipPath.c_str()), true, &bytes)) {
      *skip = isClip;
      if (isClip) std::fprintf(stderr, "pivora: skipped the clip %s: it cannot be opened\n", HostPath(path.c_str()).c_str());
      refused.insert(resolved);
      return false;
    }
  }
  const FitTarget& fit = store->fit;
  const bool turned = fit.rotate % 2 != 0;
  const int fitWidth = std::max<int>(turned ? fit.height : fit.width, 1);
  const int fitHeight = std::max<int>(turned ? fit.width : fit.height, 1);
  clip.limit = isClip ? int64_t(gSaverOptions.VideoSeconds) * 1000 : kMotionMilliseconds;
  clip.player.Start(bytes, fitWidth, fitHeight, clip.limit);
  std::string why;
  ClipPlayer::Status status;
  // The worker opens the clip and decodes its first frame; input ends the wait.
  while ((status = clip.player.WaitAndLook(kClipPollMilliseconds, &clip.info, &why)) ==
         ClipPlayer::Status::kOpening) {
    if (InputWatch::Poll(window)) {
      StopClip();
      return false;
    }
  }
  if (status == ClipPlayer::Status::kFailed) {
    std::fprintf(stderr, "pivora: skipped the clip %s: %s\n", HostPath(clipPath.c_str()).c_str(), why.c_str());
    refused.insert(resolved);
    StopClip();
    *skip = isClip;
    return false;
  }
  clip.player.TakeDue(0, true, &clip.frame);
  store->AddCommentChar(0);
  PutFrame(clip.frame, store);
  clip.still = isClip ? std::string() : path;
  clip.pending = true;
  return true;
}

bool ClipPending() { return clip.pending; }

void ClipAboutToShow() { clip.start = MonotonicMilliseconds(); }

void StartClip() {
  clip.pending = false;
  clip.playing = true;
  clip.lastLook = -1;
  clip.gap = 40;
}

bool ClipPlaying() { return clip.playing; }

ClipStep StepClip() {
  if (!clip.playing) return ClipStep::kNone;
  const int64_t now = MonotonicMilliseconds();
  const int64_t elapsed = now - clip.start;
  const bool virtualClock = now == clip.lastLook;
  clip.lastLook = now;
  if (elapsed >= clip.limit || clip.player.Finished()) {
    // The last frame stands out its time before the clip counts as shown.
    const int64_t frameEnd = clip.frame.ms + clip.gap;
    if (elapsed >= clip.limit || elapsed >= frameEnd || virtualClock) {
      const std::string why = clip.player.Ending();
      if (!why.empty()) std::fprintf(stderr, "pivora: the clip ended early: %s\n", why.c_str());
      clip.playing = false;
      clip.player.Stop();
      return ClipStep::kEnded;
    }
    return ClipStep::kNone;
  }
  const int64_t before = clip.frame.ms;
  if (!clip.player.TakeDue(elapsed, virtualClock, &clip.frame)) return ClipStep::kNone;
  if (clip.frame.ms > before) clip.gap = std::min<int64_t>(clip.frame.ms - before, 1000);
  return ClipStep::kFrame;
}

void PutClipFrame(PictureStore* store) { PutFrame(clip.frame, store); }

bool DrawClipFrame(HDC dc, const RECT& picture, bool directPath) {
  const ClipFrame& f = clip.frame;
  if (!directPath || gMapperState.dither || !gMapperState.colour || picture.right - picture.left + 1 != f.width ||
      picture.bottom - picture.top + 1 != f.height || f.bgr.size() < f.stride * size_t(f.height))
    return false;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i)
      if (gMapperState.DisplayTables[c][i] != i) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = f.width;
  info.bmiHeader.biHeight = 1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  for (int y = 0; y < f.height; ++y)
    SetDIBitsToDevice(dc, picture.left, picture.top + y, f.width, 1, 0, 0, 0, 1, &f.bgr[size_t(y) * f.stride], &info,
                      DIB_RGB_COLORS);
  return true;
}

const std::string& ClipStill() { return clip.still; }

bool ClipFrameReady() {
  int64_t ms = 0;
  return clip.player.FrameWaiting(&ms);
}

int ClipFrameDueMilliseconds() {
  if (!clip.playing) return -1;
  int64_t ms = 0;
  if (!clip.player.FrameWaiting(&ms)) return kClipPollMilliseconds;
  return static_cast<int>(std::clamp<int64_t>(clip.start + ms - MonotonicMilliseconds(), 0, 40));
}

void StopClip() {
  clip.player.Stop();
  clip.pending = clip.playing = false;
  clip.frame = ClipFrame{};
}

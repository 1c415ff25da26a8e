// Names of clips, and the pairs a phone writes of a still and its clip
// (IMG_0001.HEIC beside IMG_0001.MOV): one picture, whose clip the walk
// leaves out and the show plays as the still arrives.
#pragma once

#include <string>
#include <vector>

struct FindEntry;

// MP4, MOV, M4V, 3GP, MKV and WebM, by the extension.
bool IsClipName(const std::string& name);
// The still formats a phone pairs with a clip.
bool IsLiveStillName(const std::string& name);

// The stems of a folder's stills, for the walk to know a paired clip by.
class LiveStills {
 public:
  explicit LiveStills(const std::vector<FindEntry>& entries);
  // A clip whose still lies in the same folder.
  bool Pairs(const std::string& clipName) const;

 private:
  std::vector<std::string> stems_;  // upper case, sorted
};

// The clip beside a still (a DOS path), as a DOS path; empty when none.
std::string LiveClipOf(const std::string& stillPath);

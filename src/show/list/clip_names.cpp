/*
 * Sorts file names by extension into clips and stills, and matches a still with its clip by stem.
 * The two directions differ: LiveStills answers from one folder's listing without touching the
 * disk again, while LiveClipOf asks the disk for each candidate name.
 */
#include "show/list/clip_names.h"

#include <algorithm>
#include <cctype>

#include "platform/dos.h"
#include "platform/windows.h"

namespace {

const char* const kClipExtensions[] = {".MP4", ".MOV", ".M4V", ".3GP", ".MKV", ".WEBM"};
const char* const kStillExtensions[] = {".JPG", ".JPEG", ".HEIC", ".HEIF", ".AVIF"};
// The clips a phone pairs with its still, in the cases they are written in.
const char* const kLiveClipExtensions[] = {".MOV", ".mov", ".MP4", ".mp4"};

bool HasExtension(const std::string& name, const char* const* begin, const char* const* end) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  return std::any_of(begin, end, [&](const char* e) { return lstrcmpi(name.c_str() + dot, e) == 0; });
}

// Both sides of a pair go through here, so img_1.mov meets IMG_1.HEIC. A name without a dot is its
// own stem.
std::string UpperStem(const std::string& name) {
  std::string stem = name.substr(0, name.rfind('.'));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return stem;
}

}  // namespace

bool IsClipName(const std::string& name) {
  return HasExtension(name, std::begin(kClipExtensions), std::end(kClipExtensions));
}

bool IsLiveStillName(const std::string& name) {
  return HasExtension(name, std::begin(kStillExtensions), std::end(kStillExtensions));
}

LiveStills::LiveStills(const std::vector<FindEntry>& entries) {
  for (const FindEntry& e : entries)
    if (!(e.attrib & A_SUBDIR) && IsLiveStillName(e.name)) stems_.push_back(UpperStem(e.name));
  std::sort(stems_.begin(), stems_.end());
}

// Needs the sorted stems from the constructor. The extension is not looked at, so the caller must
// already know the name is a clip's.
bool LiveStills::Pairs(const std::string& clipName) const {
  return std::binary_search(stems_.begin(), stems_.end(), UpperStem(clipName));
}

std::string LiveClipOf(const std::string& stillPath) {
  const size_t dot = stillPath.rfind('.');
  const size_t slash = stillPath.find_last_of("\\/:");
  // A dot before the last separator belongs to a folder: C:\a.b\pic has its dot at 4 and its slash
  // at 6, so there is no extension to replace.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  for (const char* e : kLiveClipExtensions) {
    const std::string candidate = stillPath.substr(0, dot) + e;
    FileStamp stamp;
    if (StampOf(HostPath(candidate.c_str()), &stamp)) return candidate;
  }
  return {};
}

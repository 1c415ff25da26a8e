// The walk of the picture tree, shared by the list's own scan and the show's
// walk beside the show: one directory search per folder (sorted names, types
// from the directory), folders entered down to the depth budget, hidden and
// system entries skipped, each real folder once, and clutter left out:
// NAS thumbnail and recycle folders, folders marked with .nomedia or
// .pivoraignore, and names matching the user's Exclude patterns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SaverOptions;

struct WalkRules {
  bool excludeDefaults = true;        // skip @eaDir, #recycle and the like
  std::vector<std::string> patterns;  // shell globs, letter case ignored
};
WalkRules WalkRulesOf(const SaverOptions& options);
// Patterns separated by ';', blanks around each dropped.
std::vector<std::string> SplitPatterns(const std::string& text);
// '*', '?' and [classes] ([a-z], [!a]) against a whole name, case ignored.
bool GlobMatches(const char* pattern, const char* name);
// Whether the walk leaves this entry of a folder out.
bool WalkSkips(const WalkRules& rules, const std::string& name, bool folder);

// What the walk reports to. KeepGoing is asked before each entry; a false
// answer ends the walk. Pictures come in list order, each with the folder
// (as prefix text) it is in and a number that changes with that folder.
class WalkSink {
 public:
  virtual ~WalkSink() = default;
  virtual bool KeepGoing() = 0;
  virtual void Picture(uint32_t folderSerial, const std::string& prefix, const std::string& name) = 0;
  // Every entry of a searched folder has been handled.
  virtual void FolderDone() {}
};

// Walks the folder the prefix names (drive and directory part, ending with a
// separator, or empty for the current directory).
void WalkPictureTree(const std::string& prefix, int budget, const WalkRules& rules, WalkSink* sink);

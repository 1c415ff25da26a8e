// The program's full-screen show window and its show cycle: each tick past
// the delay draws the picture waiting in the store row by row, adds the
// comment overlay, then decodes the next picture of the list.
#pragma once

#include <cstdint>
#include <string>

#include "shell/saver_shell.h"
#include "show/list/picture_feed.h"

// Seconds of the clock at which the latest tick finished drawing; 0 until
// the first tick has drawn.
extern int32_t LastShownTime;

class SaverWindow : public SaverShellWindow {
 public:
  SaverWindow(TWindowsObject* parent, const char* title, HINSTANCE module = nullptr, TreeWalk walk = WalkPictureTree);
  ~SaverWindow() override;

  void GetWindowClass(WNDCLASS& windowClass) override;
  void ShowTick() override;
  int32_t DueSecond() override;
  int FrameDueMilliseconds() override;
  // Steps 4 to 12 of a tick on a device context it then releases (unless
  // told not to: a fade's frame); public so that the drawing alone can be timed.
  void DrawPicture(HDC dc, bool release = true);
  LRESULT WMSize(WPARAM wParam, LPARAM lParam);

  std::string RootFolder;  // where the walk started
  PictureFeed Feed;        // the walk beside the show

 protected:
  // The device context a tick draws on; null when there is none to be had.
  virtual HDC WindowDc();

 private:
  bool DecodeNext();
  void Decode(const std::string& path);
  bool OnlyOnePicture();
  void ShowFading(HDC dc, HDC frame);
  void FinishPicture();
  void StepKenBurns();
  void DrawOverlays(HDC dc, const RECT& client);

  bool waiting_ = false;   // the walk had no picture for the last decode
  bool redecode_ = false;  // the shown picture is wanted again (new size)
  std::string shownPath_;
  // How the latest picture was drawn, for its moving frames.
  RECT shownArea{0, 0, 0, 0};
  RECT shownPicture{0, 0, 0, 0};
  bool shownDirect = false;
};

// The folder the show walks: RootDirectory, or when that is empty or missing
// the user's pictures folder (never the whole drive); ends with '\'.
std::string ShowRootFolder();

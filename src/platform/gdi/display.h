// The virtual display: one framebuffer in the device's own format (1, 4, 8,
// 16 or 24 bits per pixel) plus, at 8 bits, the 256-entry system palette.
// The GDI calls draw into it; a backend presents it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/windows.h"

struct VirtualDisplay {
  int width = 1024;
  int height = 768;
  int depth = 24;   // bits per pixel: 1, 4, 8, 16 or 24
  int stride = 0;   // bytes per framebuffer row
  int logPixelsX = 96;
  int logPixelsY = 96;
  std::vector<uint8_t> pixels;
  PALETTEENTRY systemPalette[256];  // depth 8: what each pixel value shows
};

// Makes (or remakes) the display; its contents start black.
void ConfigureDisplay(int width, int height, int depth);
VirtualDisplay& TheDisplay();

// The screen as the viewer sees it: width x height x 3 bytes, red, green, blue.
std::vector<uint8_t> DisplayToRgb();
bool WriteDisplayPng(const char* hostPath);

// Called when a window's device context is released, so a backend can
// present the framebuffer (and the headless one write a frame).
void SetPresentHook(void (*present)());

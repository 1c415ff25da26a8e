// What the one-call readers (HEIF/AVIF, WebP, JPEG XL) share: a job that takes
// the rest of the file on the worker and hands it to the library's call, and
// the one entry that opens the file, runs the job and stores its picture.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "decode/photo/decoded_picture.h"
#include "decode/photo/worker.h"

struct PhotoJob : DecodeJob {
  FileRest file;
  std::vector<uint8_t> bytes;  // the file from the picture data on
  std::string path;
  DecodedPicture picture;
  bool decoded = false;

  void Run() final;
  // The library's call on bytes; true when picture holds its pixels.
  virtual bool Decode() = 0;
};

// Opens the rest of the file, decodes it on the worker while input is polled,
// and stores the picture: 0 when input abandoned it, 1 otherwise (a refused
// picture leaves the placeholder).
int DecodeOnWorker(const std::shared_ptr<PhotoJob>& job, FILE* file, PictureStore* store, HWND window,
                   const Settings* settings, const char* path);

// A picture's colour conversion on the second core, beside its decode: a
// helper thread converts the store's rows as the decoder puts them there,
// and at the end the decoder's thread shares what is left with it. The
// pixels are what converting each row in turn gives.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "decode/colour/conversion.h"
#include "picture/picture_store.h"

class ConvertBeside {
 public:
  // The store's rows, three bytes a pixel, as the store is laid out now.
  ConvertBeside(const ColourConversion& conversion, PictureStore* store);
  ~ConvertBeside() { Finish(); }
  ConvertBeside(const ConvertBeside&) = delete;
  ConvertBeside& operator=(const ConvertBeside&) = delete;

  // Stored rows 0 .. rows - 1 are in place.
  void Ready(int rows);
  // Every ready row converted, the helper ended; the store is the caller's again.
  void Finish();

 private:
  bool Claim(int* begin, int* end);  // under the lock
  void ConvertRows(int begin, int end);
  void Help();

  const ColourConversion& conversion_;
  PictureStore* store_;
  std::mutex lock_;
  std::condition_variable wake_;
  int ready_ = 0, claimed_ = 0;
  bool finishing_ = false;
  std::thread helper_;
};

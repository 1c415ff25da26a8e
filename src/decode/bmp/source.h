// The BMP reader's byte source: the open file read in large blocks into one
// buffer, from which rows are decoded in place. Getters never read past what
// was filled; a byte asked for past the end of the file counts as 255.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

struct BmpSource {
  FILE* file = nullptr;
  std::unique_ptr<uint8_t[]> buffer;
  size_t capacity = 0;
  size_t pos = 0;
  size_t end = 0;
  bool atEnd = false;  // the file gave no more; stop asking it

  // False when the buffer cannot be had. The capacity must hold one padded row.
  bool Open(FILE* f, size_t minimum) {
    file = f;
    capacity = minimum < 65536 ? 65536 : minimum;
    buffer.reset(new (std::nothrow) uint8_t[capacity]);
    return buffer != nullptr;
  }

  // Makes at least n bytes (n <= capacity) lie contiguous at pos; returns how
  // many do, fewer only at the end of the file.
  size_t Fill(size_t n) {
    if (end - pos >= n) return end - pos;
    memmove(buffer.get(), buffer.get() + pos, end - pos);
    end -= pos;
    pos = 0;
    while (end < capacity && !atEnd) {
      size_t got = fread(buffer.get() + end, 1, capacity - end, file);
      if (got == 0) {
        atEnd = true;
        break;
      }
      end += got;
      if (end >= n) break;
    }
    return end;
  }

  // The next n bytes, or null when the file ends first (nothing is consumed).
  const uint8_t* Take(size_t n) {
    if (Fill(n) < n) return nullptr;
    const uint8_t* p = buffer.get() + pos;
    pos += n;
    return p;
  }

  void Skip(size_t n) {
    size_t have = Fill(n);
    pos += have < n ? have : n;
  }

  int Byte() {
    if (pos == end && Fill(1) == 0) return 255;
    return buffer[pos++];
  }

  // Copies n bytes; those past the end of the file come out as 255.
  void Copy(uint8_t* out, size_t n) {
    while (n > 0) {
      size_t have = Fill(1);
      if (have == 0) {
        memset(out, 255, n);
        return;
      }
      size_t take = have < n ? have : n;
      memcpy(out, buffer.get() + pos, take);
      pos += take;
      out += take;
      n -= take;
    }
  }
};

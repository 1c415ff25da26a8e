// The inhibitors held through org.freedesktop.ScreenSaver: who asked (the
// caller's unique bus name), for which application and why, under a cookie
// only its holder can give back. A holder that leaves the bus loses them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class InhibitorRegistry {
 public:
  // Answers the new cookie (never 0). Past kMaxInhibitors, or past
  // kMaxPerSender for one caller, 0: refused.
  uint32_t Add(const std::string& sender, const std::string& application, const std::string& reason);
  // Only the holder of the cookie may end it; false otherwise.
  bool Remove(const std::string& sender, uint32_t cookie);
  // Answers how many were dropped.
  size_t RemoveSender(const std::string& sender);
  bool HeldBy(const std::string& sender) const;
  bool Empty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }

  static constexpr size_t kMaxInhibitors = 256;
  static constexpr size_t kMaxPerSender = 16;
  static constexpr size_t kMaxText = 256;  // application and reason are cut there

 private:
  struct Entry {
    uint32_t cookie;
    std::string sender, application, reason;
  };
  std::vector<Entry> entries_;
  uint32_t next_ = 1;
};

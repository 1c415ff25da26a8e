#include "lock/password_field.h"

#include <algorithm>

PasswordField::PasswordField(char* storage, size_t capacity, void (*wipe)(void*, size_t))
    : storage_(storage), capacity_(capacity), wipe_(wipe) {
  WipeText();
}

PasswordField::~PasswordField() { WipeText(); }

void PasswordField::WipeText() {
  if (capacity_ > 0) wipe_(storage_, capacity_);
  length_ = characters_ = 0;
  truncated_ = false;
}

void PasswordField::Touch(int64_t nowMs) {
  awake_ = true;
  lastInputMs_ = nowMs;
}

void PasswordField::Wake(int64_t nowMs) { Touch(nowMs); }

void PasswordField::Type(const char* text, size_t length, int64_t nowMs) {
  Touch(nowMs);
  if (checking_) return;
  wrongShown_ = false;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == 0) continue;
    if (length_ + 1 >= capacity_) {
      truncated_ = true;
      return;
    }
    storage_[length_++] = text[i];
    // Each byte that starts a character is one dot.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++characters_;
  }
}

void PasswordField::Backspace(int64_t nowMs) {
  Touch(nowMs);
  if (checking_ || length_ == 0) return;
  while (length_ > 0) {
    const unsigned char byte = static_cast<unsigned char>(storage_[--length_]);
    storage_[length_] = 0;
    if ((byte & 0xC0) != 0x80) break;
  }
  if (characters_ > 0) --characters_;
  truncated_ = false;
}

void PasswordField::Clear(int64_t nowMs) {
  Touch(nowMs);
  if (checking_) return;
  WipeText();
  pending_ = false;
  wrongShown_ = false;
}

void PasswordField::Submit(int64_t nowMs) {
  Touch(nowMs);
  if (checking_ || length_ == 0) return;
  pending_ = true;
}

bool PasswordField::TryDue(int64_t nowMs) {
  if (!pending_ || checking_ || nowMs < retryAtMs_) return false;
  pending_ = false;
  checking_ = true;
  wrongShown_ = false;
  return true;
}

void PasswordField::Answer(bool accepted, int64_t nowMs) {
  checking_ = false;
  WipeText();
  lastInputMs_ = nowMs;
  if (accepted) {
    failures_ = 0;
    retryAtMs_ = 0;
    return;
  }
  ++failures_;
  wrongShown_ = true;
  retryAtMs_ = nowMs + BackoffMs(failures_);
}

void PasswordField::Tick(int64_t nowMs) {
  if (awake_ && !checking_ && !pending_ && Opacity(nowMs) == 0) {
    awake_ = false;
    wrongShown_ = false;
    WipeText();
  }
}

PasswordField::Phase PasswordField::phase(int64_t nowMs) const {
  if (checking_) return Phase::Checking;
  if (pending_ && nowMs < retryAtMs_) return Phase::Waiting;
  if (wrongShown_) return Phase::Wrong;
  return Phase::Typing;
}

int PasswordField::Opacity(int64_t nowMs) const {
  if (!awake_) return 0;
  if (checking_ || pending_) return 255;
  const int64_t idle = nowMs - lastInputMs_;
  if (idle < kFadeAfterMs) return 255;
  if (idle >= kFadeAfterMs + kFadeMs) return 0;
  return static_cast<int>(255 - (idle - kFadeAfterMs) * 255 / kFadeMs);
}

int64_t PasswordField::NextChangeMs(int64_t nowMs) const {
  if (!awake_ || checking_) return -1;
  if (pending_) return std::max<int64_t>(0, retryAtMs_ - nowMs);
  const int64_t idle = nowMs - lastInputMs_;
  if (idle < kFadeAfterMs) return kFadeAfterMs - idle;
  return 50;  // fade steps
}

int64_t PasswordField::BackoffMs(int failures) {
  if (failures <= 0) return 0;
  if (failures > 6) return kMaxBackoffMs;
  return std::min<int64_t>(kMaxBackoffMs, int64_t{1000} << (failures - 1));
}

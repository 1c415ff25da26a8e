// The lock's password field as plain state: what it holds, what it shows,
// when a try may start. Keys and the clock move it; the caller draws it and
// runs the check. Its text lives in storage the caller gives (memory kept
// out of swap), wiped with the caller's wipe after every try.
#pragma once

#include <cstddef>
#include <cstdint>

class PasswordField {
 public:
  static constexpr int64_t kFadeAfterMs = 10000;  // no input this long: the field fades
  static constexpr int64_t kFadeMs = 1000;        // and is gone this much later
  static constexpr int64_t kMaxBackoffMs = 30000;

  enum class Phase { Typing, Waiting, Checking, Wrong };

  // storage holds at most capacity - 1 bytes of text and a final zero.
  PasswordField(char* storage, size_t capacity, void (*wipe)(void* data, size_t size));
  ~PasswordField();
  PasswordField(const PasswordField&) = delete;
  PasswordField& operator=(const PasswordField&) = delete;

  // Any key or click: the field comes up.
  void Wake(int64_t nowMs);
  // Text typed (UTF-8 from the keyboard layout); what does not fit is dropped.
  void Type(const char* text, size_t length, int64_t nowMs);
  void Backspace(int64_t nowMs);
  void Clear(int64_t nowMs);  // Escape
  // Return: a try is due now or once the pause after failures is over.
  void Submit(int64_t nowMs);
  // True when the pending try may start; then the text is the password and
  // the field is Checking until Answer.
  bool TryDue(int64_t nowMs);
  // The check's answer. The text is wiped either way.
  void Answer(bool accepted, int64_t nowMs);
  void SetCapsLock(bool on) { capsLock_ = on; }
  // The fade: the text is wiped once the field has faded out.
  void Tick(int64_t nowMs);

  const char* text() const { return storage_; }
  size_t length() const { return length_; }
  size_t dots() const { return characters_; }
  bool capsLock() const { return capsLock_; }
  bool truncated() const { return truncated_; }
  int failures() const { return failures_; }
  Phase phase(int64_t nowMs) const;
  // 0 (gone) to 255; the field is drawn only above 0.
  int Opacity(int64_t nowMs) const;
  // Milliseconds until the look changes by the clock alone (back-off over,
  // fade step, fade end); -1: only input changes it.
  int64_t NextChangeMs(int64_t nowMs) const;
  // The pause after n failures in a row: 1 s, 2 s, 4 s... at most 30 s.
  static int64_t BackoffMs(int failures);

 private:
  void Touch(int64_t nowMs);
  void WipeText();

  char* storage_;
  size_t capacity_;
  void (*wipe_)(void*, size_t);
  size_t length_ = 0;
  size_t characters_ = 0;
  bool truncated_ = false;
  bool capsLock_ = false;
  bool awake_ = false;
  bool pending_ = false;
  bool checking_ = false;
  bool wrongShown_ = false;
  int failures_ = 0;
  int64_t lastInputMs_ = 0;
  int64_t retryAtMs_ = 0;
};

// Cookies count up from 1 and skip 0 and any still in use, so a wrapped
// counter never hands out one that another holder owns.
#include "session/inhibitors.h"

#include <algorithm>

uint32_t InhibitorRegistry::Add(const std::string& sender, const std::string& application,
                                const std::string& reason) {
  // An empty sender is refused, as is any caller once the whole registry is full.
  if (sender.empty() || entries_.size() >= kMaxInhibitors) return 0;
  const auto own = std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.sender == sender; });
  if (static_cast<size_t>(own) >= kMaxPerSender) return 0;
  // The search for a free cookie ends because at most kMaxInhibitors are in use. With next_ at 0
  // and cookie 1 held, it steps to 2.
  auto inUse = [this](uint32_t cookie) {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.cookie == cookie; });
  };
  while (next_ == 0 || inUse(next_)) ++next_;
  const uint32_t cookie = next_++;
  // Texts are cut by bytes, so a multi-byte character may be split at the limit.
  entries_.push_back({cookie, sender, application.substr(0, kMaxText), reason.substr(0, kMaxText)});
  return cookie;
}

bool InhibitorRegistry::Remove(const std::string& sender, uint32_t cookie) {
  // Cookie and sender must both match, so a caller that guesses another's cookie removes nothing.
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.cookie == cookie && e.sender == sender; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

// The count lets the caller tell whether anything changed; 0 means the sender held none.
size_t InhibitorRegistry::RemoveSender(const std::string& sender) {
  return std::erase_if(entries_, [&](const Entry& e) { return e.sender == sender; });
}

bool InhibitorRegistry::HeldBy(const std::string& sender) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.sender == sender; });
}

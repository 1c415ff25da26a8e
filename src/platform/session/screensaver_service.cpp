// Every call is answered from the watcher's state; the caller's unique name,
// set by the bus itself, is the only identity trusted. An inhibit lasts until
// its holder gives it back or leaves the bus (sd_bus_track follows that).
#include "platform/session/screensaver_service.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>

// The method handlers receive the ScreenSaverService registered with the vtable as data, while
// HolderLeft receives a Holder. Being a friend of the service, the struct can reach its listener
// and its tracking. A negative return from a method handler makes sd-bus answer the caller with an
// error.
struct ServiceCalls {
  static int Inhibit(sd_bus_message* m, void* data, sd_bus_error* error);
  static int UnInhibit(sd_bus_message* m, void* data, sd_bus_error* error);
  static int GetActive(sd_bus_message* m, void* data, sd_bus_error* error);
  static int SetActive(sd_bus_message* m, void* data, sd_bus_error* error);
  static int GetActiveTime(sd_bus_message* m, void* data, sd_bus_error* error);
  static int GetSessionIdleTime(sd_bus_message* m, void* data, sd_bus_error* error);
  static int SimulateUserActivity(sd_bus_message* m, void* data, sd_bus_error* error);
  static int HolderLeft(sd_bus_track* track, void* data);
};

namespace {

constexpr const char* kName = "org.freedesktop.ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};

// The signature strings must agree with what the handlers read and reply: Inhibit takes "ss" and
// answers "u", so its handler reads two strings and returns a uint32_t cookie. A change on one
// side needs the same change on the other.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ss", "u", &ServiceCalls::Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("UnInhibit", "u", "", &ServiceCalls::UnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetActive", "", "b", &ServiceCalls::GetActive, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetActive", "b", "b", &ServiceCalls::SetActive, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetActiveTime", "", "u", &ServiceCalls::GetActiveTime, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetSessionIdleTime", "", "u", &ServiceCalls::GetSessionIdleTime,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SimulateUserActivity", "", "", &ServiceCalls::SimulateUserActivity,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("ActiveChanged", "b", 0),
    SD_BUS_VTABLE_END};

ScreenSaverService* Self(void* data) { return static_cast<ScreenSaverService*>(data); }

}  // namespace

// Both objects are registered before the name is requested, so a client that finds the name also
// finds the paths. After a failure, slots already made stay in slots_ until the destructor
// releases them.
bool ScreenSaverService::Open(sd_bus* bus, SessionListener* listener, std::string* why) {
  bus_ = bus;
  listener_ = listener;
  for (int i = 0; i < 2; ++i) {
    const int r = sd_bus_add_object_vtable(bus, &slots_[i], kPaths[i], kInterface, kVtable, this);
    if (r < 0) {
      *why = std::string("cannot offer ") + kName + ": " + std::strerror(-r);
      return false;
    }
  }
  // Never queued, never replacing: a desktop that owns the name keeps it.
  const int r = sd_bus_request_name(bus, kName, 0);
  if (r < 0) {
    *why = r == -EEXIST ? std::string("the desktop owns ") + kName + "; its inhibitors are its own"
                        : std::string("cannot own ") + kName + ": " + std::strerror(-r);
    return false;
  }
  // Set after the request succeeded, because the destructor releases the name and
  // EmitActiveChanged sends signals on the strength of this flag.
  named_ = true;
  return true;
}

// Tracks are released while their Holders still exist, since each track carries a pointer to its
// Holder. The bus must still be open for the name to be released, which is why WatchSession
// destroys the service before it closes the session bus.
ScreenSaverService::~ScreenSaverService() {
  for (auto& [sender, holder] : holders_) sd_bus_track_unref(holder->track);
  for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
  if (named_) sd_bus_release_name(bus_, kName);
}

void ScreenSaverService::EmitActiveChanged(bool active) {
  if (!named_) return;
  // Clients may listen on either path, so the signal goes out on both. sd-bus reads a "b" argument
  // as an int, hence the 1 or 0.
  for (const char* path : kPaths) sd_bus_emit_signal(bus_, path, kInterface, "ActiveChanged", "b", active ? 1 : 0);
}

int ServiceCalls::HolderLeft(sd_bus_track*, void* data) {
  auto* holder = static_cast<ScreenSaverService::Holder*>(data);
  ScreenSaverService* self = holder->service;
  // Copied, because Untrack erases the Holder that owns this string and the listener still needs
  // the name afterwards.
  const std::string sender = holder->sender;
  self->Untrack(sender);
  self->listener_->OnSenderLeft(sender);
  return 0;
}

// Keeps one Holder per unique bus name, however many inhibits that caller makes: a second call
// from ":1.42" returns true at once. The Holder lives on the heap, so the pointer given to
// sd_bus_track_new stays valid when ownership moves into the map.
bool ScreenSaverService::Track(sd_bus_message* m, const std::string& sender) {
  if (holders_.count(sender)) return true;
  auto holder = std::make_unique<Holder>(Holder{this, sender});
  if (sd_bus_track_new(bus_, &holder->track, &ServiceCalls::HolderLeft, holder.get()) < 0) return false;
  if (sd_bus_track_add_sender(holder->track, m) < 0) {
    // The Holder has not reached holders_ yet, so neither Untrack nor the destructor would release
    // this track.
    sd_bus_track_unref(holder->track);
    return false;
  }
  holders_[sender] = std::move(holder);
  return true;
}

// Unreferences the track before erasing the Holder its callback data points to. An unknown sender
// is ignored.
void ScreenSaverService::Untrack(const std::string& sender) {
  const auto it = holders_.find(sender);
  if (it == holders_.end()) return;
  sd_bus_track_unref(it->second->track);
  holders_.erase(it);
}

int ServiceCalls::Inhibit(sd_bus_message* m, void* data, sd_bus_error* error) {
  ScreenSaverService* self = Self(data);
  const char* application = nullptr;
  const char* reason = nullptr;
  // The strings read here belong to the message and are not freed by the handler.
  if (sd_bus_message_read(m, "ss", &application, &reason) < 0) return -EINVAL;
  const char* sender = sd_bus_message_get_sender(m);
  if (!sender || !*sender) return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "no sender");
  // Tracked before the inhibit counts: one whose leaving could not be seen
  // would hold the show off for ever.
  if (!self->Track(m, sender)) return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, "cannot follow the caller");
  // A cookie of 0 is reserved for refusal, so the listener must hand out nonzero values for
  // inhibits it accepts.
  const uint32_t cookie = self->listener_->OnInhibit(sender, application, reason);
  // The caller stays followed until it leaves, whether it holds any or not.
  if (cookie == 0) return sd_bus_error_set(error, SD_BUS_ERROR_LIMITS_EXCEEDED, "too many inhibitors");
  return sd_bus_reply_method_return(m, "u", cookie);
}

int ServiceCalls::UnInhibit(sd_bus_message* m, void* data, sd_bus_error* error) {
  ScreenSaverService* self = Self(data);
  uint32_t cookie = 0;
  if (sd_bus_message_read(m, "u", &cookie) < 0) return -EINVAL;
  const char* sender = sd_bus_message_get_sender(m);
  // The sender goes along with the cookie, so the listener can tell whether the number belongs to
  // this caller; a false answer becomes an error reply.
  if (!sender || !self->listener_->OnUnInhibit(sender, cookie))
    return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "no such inhibitor of this caller");
  return sd_bus_reply_method_return(m, "");
}

int ServiceCalls::GetActive(sd_bus_message* m, void* data, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "b", Self(data)->listener_->Active() ? 1 : 0);
}

int ServiceCalls::SetActive(sd_bus_message* m, void* data, sd_bus_error*) {
  // An int and not a bool, because sd-bus stores a "b" value through an int pointer and would
  // write past a smaller variable.
  int active = 0;
  if (sd_bus_message_read(m, "b", &active) < 0) return -EINVAL;
  // The reply carries the listener's answer, which need not equal the state asked for.
  return sd_bus_reply_method_return(m, "b", Self(data)->listener_->OnSetActive(active != 0) ? 1 : 0);
}

int ServiceCalls::GetActiveTime(sd_bus_message* m, void* data, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "u", Self(data)->listener_->ActiveSeconds());
}

int ServiceCalls::GetSessionIdleTime(sd_bus_message* m, void* data, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "u", Self(data)->listener_->SessionIdleSeconds());
}

int ServiceCalls::SimulateUserActivity(sd_bus_message* m, void* data, sd_bus_error*) {
  Self(data)->listener_->OnSimulateUserActivity();
  return sd_bus_reply_method_return(m, "");
}

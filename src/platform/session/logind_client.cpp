// Signals are matched on the name org.freedesktop.login1, so the bus itself
// delivers only those its owner sends.
#include "platform/session/logind_client.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Follows one logind session over the system bus and passes its signals to a SessionListener. Open
// finds the session's object path and subscribes; the static callbacks get the LogindClient as
// their data pointer, so it must stay at one address while subscribed. Until Open succeeds bus_ is
// null and the other calls send nothing. Property reads wait for their answer, while hints and the
// sleep inhibitor are requested without waiting, the inhibitor's descriptor arriving later in
// OnInhibited.
struct LogindCalls {
  static int OnLock(sd_bus_message* m, void* data, sd_bus_error* error);
  static int OnUnlock(sd_bus_message* m, void* data, sd_bus_error* error);
  static int OnSleep(sd_bus_message* m, void* data, sd_bus_error* error);
  static int OnSessionChanged(sd_bus_message* m, void* data, sd_bus_error* error);
  static int OnInhibited(sd_bus_message* m, void* data, sd_bus_error* error);
};

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";

LogindClient* Self(void* data) { return static_cast<LogindClient*>(data); }

}  // namespace

bool LogindClient::Open(sd_bus* system, SessionListener* listener, std::string* why) {
  const char* id = std::getenv("XDG_SESSION_ID");
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const char* path = nullptr;
  // Without an id in the environment, "auto" has logind choose the caller's session.
  int r = sd_bus_call_method(system, kLogind, kManagerPath, kManager, "GetSession", &error, &reply, "s",
                             id && *id ? id : "auto");
  if (r >= 0) r = sd_bus_message_read(reply, "o", &path);
  if (r < 0 || !path) {
    *why = std::string("logind knows no session of ours: ") + (error.message ? error.message : std::strerror(-r));
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return false;
  }
  // path points into reply, so it is copied before the message is released.
  session_ = path;
  sd_bus_message_unref(reply);
  bus_ = system;
  listener_ = listener;
  sd_bus_match_signal(system, &slots_[0], kLogind, session_.c_str(), kSession, "Lock", &LogindCalls::OnLock, this);
  sd_bus_match_signal(system, &slots_[1], kLogind, session_.c_str(), kSession, "Unlock", &LogindCalls::OnUnlock, this);
  sd_bus_match_signal(system, &slots_[2], kLogind, kManagerPath, kManager, "PrepareForSleep", &LogindCalls::OnSleep, this);
  sd_bus_match_signal(system, &slots_[3], kLogind, session_.c_str(), "org.freedesktop.DBus.Properties",
                      "PropertiesChanged", &LogindCalls::OnSessionChanged, this);
  // Read once the subscriptions are in place, as the value OnSessionChanged compares with; only a
  // difference from it is reported.
  lockedHint_ = Locked();
  return true;
}

LogindClient::~LogindClient() {
  // Releasing the slots ends the subscriptions, and inhibitCall_ a pending Inhibit answer, so no
  // callback reaches a destroyed object.
  for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
  sd_bus_slot_unref(inhibitCall_);
  if (sleepFd_ >= 0) close(sleepFd_);
}

bool LogindClient::Locked() {
  if (!bus_) return false;
  // sd-bus stores a 'b' as an int, so a bool here would be overrun.
  int locked = 1;
  if (sd_bus_get_property_trivial(bus_, kLogind, session_.c_str(), kSession, "LockedHint", nullptr, 'b', &locked) < 0)
    return true;
  return locked != 0;
}

bool LogindClient::IdleBlocked() {
  if (!bus_) return false;
  char* what = nullptr;
  if (sd_bus_get_property_string(bus_, kLogind, kManagerPath, kManager, "BlockInhibited", nullptr, &what) < 0)
    return true;
  // A colon-separated list: "idle" must be a whole word of it.
  bool blocked = false;
  // strtok cuts the string in place, which is fine for a copy we own and free. "shutdown:idle"
  // gives true; an empty list has no word and gives false.
  for (char* word = std::strtok(what, ":"); word; word = std::strtok(nullptr, ":"))
    if (std::strcmp(word, "idle") == 0) blocked = true;
  std::free(what);
  return blocked;
}

void LogindClient::SetIdleHint(bool idle) {
  if (!bus_) return;
  // Not waited for: the hint is advice, and the watcher never blocks on logind.
  sd_bus_call_method_async(bus_, nullptr, kLogind, session_.c_str(), kSession, "SetIdleHint", nullptr, nullptr, "b",
                           idle ? 1 : 0);
}

// lockedHint_ is left as it is, so a change that logind announces is reported through
// OnSessionChanged even when it was asked for here.
void LogindClient::SetLockedHint(bool locked) {
  if (!bus_) return;
  sd_bus_call_method_async(bus_, nullptr, kLogind, session_.c_str(), kSession, "SetLockedHint", nullptr, nullptr, "b",
                           locked ? 1 : 0);
}

// holdSleep_ is the wish, inhibitCall_ the request on its way and sleepFd_ the lock held. Letting
// go while a request is pending closes nothing yet: OnInhibited sees the wish and closes the
// descriptor on arrival. After PrepareForSleep, letting go allows the sleep to proceed.
void LogindClient::HoldSleep(bool hold) {
  holdSleep_ = hold;
  if (!bus_) return;
  if (!hold) {
    if (sleepFd_ >= 0) close(sleepFd_);
    sleepFd_ = -1;
    return;
  }
  if (sleepFd_ >= 0 || inhibitCall_) return;
  sd_bus_call_method_async(bus_, &inhibitCall_, kLogind, kManagerPath, kManager, "Inhibit", &LogindCalls::OnInhibited,
                           this, "ssss", "sleep", "Pivora", "Locks the screen before sleep", "delay");
}

int LogindCalls::OnInhibited(sd_bus_message* m, void* data, sd_bus_error*) {
  LogindClient* self = Self(data);
  // Cleared on success and failure alike, or HoldSleep would take the request as still pending and
  // never ask again.
  self->inhibitCall_ = sd_bus_slot_unref(self->inhibitCall_);
  int fd = -1;
  if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "h", &fd) < 0 || fd < 0) {
    const sd_bus_error* error = sd_bus_message_get_error(m);
    std::fprintf(stderr, "pivora: logind gave no sleep inhibitor: %s\n",
                 error && error->message ? error->message : "no descriptor");
    return 0;
  }
  // The message owns its descriptor; ours must outlive it, and no child may
  // inherit it (sleep would wait on the child).
  const int held = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (held < 0) return 0;
  if (!self->holdSleep_ || self->sleepFd_ >= 0) close(held);  // let go while asked
  else self->sleepFd_ = held;
  return 0;
}

int LogindCalls::OnLock(sd_bus_message*, void* data, sd_bus_error*) {
  Self(data)->listener_->OnLockRequest(true);
  return 0;
}

int LogindCalls::OnUnlock(sd_bus_message*, void* data, sd_bus_error*) {
  Self(data)->listener_->OnLockRequest(false);
  return 0;
}

int LogindCalls::OnSleep(sd_bus_message* m, void* data, sd_bus_error*) {
  int sleeping = 0;
  // logind sends true before sleep and false after waking.
  if (sd_bus_message_read(m, "b", &sleeping) >= 0) Self(data)->listener_->OnPrepareForSleep(sleeping != 0);
  return 0;
}

int LogindCalls::OnSessionChanged(sd_bus_message*, void* data, sd_bus_error*) {
  LogindClient* self = Self(data);
  // PropertiesChanged covers other properties of the session too, so the hint is read afresh and
  // compared.
  const bool locked = self->Locked();
  if (locked == self->lockedHint_) return 0;
  self->lockedHint_ = locked;
  self->listener_->OnLockedHint(locked);
  return 0;
}

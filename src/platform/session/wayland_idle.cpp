// The idle source of Wayland compositors: a connection of the watcher's own
// (the show has its own in each child), the first seat, and one idle
// notification, ext-idle-notify-v1 where offered, else org_kde_kwin_idle.
// With either, the compositor already counts an application's
// zwp_idle_inhibitor_v1 (a playing video) as activity.
#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"
#include "platform/session/idle_source.h"

namespace {

// Reports to a SessionListener when the user goes idle and comes back, as the compositor announces
// it. Connect opens the display, binds the globals in one round trip and adds the socket to the
// PollSet; Arm needs those globals, so it comes after a Connect that succeeded. From then on the
// poll loop drives everything: Readable dispatches what arrives, and the static callbacks get the
// object back from their data pointer and pass the news to the listener. A lost connection ends in
// Gone, which takes the socket out of the PollSet but leaves the Wayland objects to the
// destructor.
class WaylandIdle : public IdleSource {
 public:
  WaylandIdle(PollSet* polls, SessionListener* listener) : polls_(polls), listener_(listener) {}
  ~WaylandIdle() override;
  bool Connect(std::string* why);
  const char* Name() const override { return notifier_ ? "ext-idle-notify-v1" : "org_kde_kwin_idle"; }
  bool Arm(uint32_t seconds) override;

 // Wayland's callbacks.
  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
  static void OnIdled(void* data, ext_idle_notification_v1*) { static_cast<WaylandIdle*>(data)->listener_->OnIdle(); }
  static void OnResumed(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdle*>(data)->listener_->OnResumed();
  }
  static void OnKdeIdle(void* data, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdle*>(data)->listener_->OnIdle(); }
  static void OnKdeResumed(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdle*>(data)->listener_->OnResumed();
  }
 private:
  void Readable(short revents);
  void Gone();
  void DropNotification();

  PollSet* polls_;
  SessionListener* listener_;
  // 0 while nothing is registered with polls_; Gone and the destructor both rely on it so that the
  // source is removed once.
  int pollId_ = 0;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* notifier_ = nullptr;
  org_kde_kwin_idle* kdeIdle_ = nullptr;
  ext_idle_notification_v1* notification_ = nullptr;
  org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
};

// libwayland keeps the pointer to a listener table and does not copy it, so the table has to
// outlive the registry object.
const wl_registry_listener kRegistryListener = {&WaylandIdle::OnGlobal, &WaylandIdle::OnGlobalRemove};

}  // namespace

// Runs inside Connect's round trip, once for each global the compositor announces. Version 1 is
// bound throughout: whoever offers the interface has it, and the listener tables here fill only
// its events.
void WaylandIdle::OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* self = static_cast<WaylandIdle*>(data);
  // With several seats the first announced stays; a later one matches no branch and is not bound.
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_) {
    self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
    self->notifier_ =
        static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
    self->kdeIdle_ = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
  }
}

bool WaylandIdle::Connect(std::string* why) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // Checked here because wl_display_connect(nullptr) would fall back to "wayland-0" when the
  // variable is missing, and could so reach a compositor this session does not name.
  if (!name || !*name) {
    *why = "no Wayland session (WAYLAND_DISPLAY is not set)";
    return false;
  }
  display_ = wl_display_connect(nullptr);
  if (!display_) {
    *why = std::string("the Wayland compositor at \"") + name + "\" does not answer";
    return false;
  }
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The globals arrive as events, so seat_, notifier_ and kdeIdle_ are still null until this round
  // trip has dispatched them.
  if (wl_display_roundtrip(display_) < 0) {
    *why = "the Wayland compositor closed the connection";
    return false;
  }
  if (!seat_ || (!notifier_ && !kdeIdle_)) {
    *why = "the Wayland compositor offers neither ext-idle-notify-v1 nor org_kde_kwin_idle";
    return false;
  }
  PollSet::Source source;
  source.fd = wl_display_get_fd(display_);
  // Events already read into libwayland's queue do not make the socket readable again, so they are
  // handled before the wait. The flush comes second, to send also what those handlers requested.
  source.beforeWait = [this] {
    wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
  };
  source.ready = [this](short revents) { Readable(revents); };
  pollId_ = polls_->Add(std::move(source));
  return true;
}

// A dispatch that succeeds ends the turn even if POLLHUP came along with POLLIN. The hang-up shows
// again at the next poll, and once nothing is left to read the dispatch fails and Gone follows.
void WaylandIdle::Readable(short revents) {
  // Input first: a compositor that ends may have sent its last events.
  if ((revents & POLLIN) && wl_display_dispatch(display_) >= 0) return;
  // POLLIN belongs in this mask: it gets here only when the dispatch above failed, which means the
  // connection is broken.
  if (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) Gone();
}

void WaylandIdle::Gone() {
  polls_->Remove(pollId_);
  pollId_ = 0;
  listener_->OnSessionGone("the Wayland compositor went away");
}

void WaylandIdle::DropNotification() {
  if (notification_) ext_idle_notification_v1_destroy(notification_);
  if (kdeTimeout_) org_kde_kwin_idle_timeout_release(kdeTimeout_);
  notification_ = nullptr;
  kdeTimeout_ = nullptr;
}

// Replaces the notification rather than adding one, so at most one exists and a second Arm
// restarts the count with the new time. The ext protocol is preferred when both are bound, the
// same choice Name reports.
bool WaylandIdle::Arm(uint32_t seconds) {
  static const ext_idle_notification_v1_listener notificationListener = {&OnIdled, &OnResumed};
  static const org_kde_kwin_idle_timeout_listener kdeListener = {&OnKdeIdle, &OnKdeResumed};
  DropNotification();
  const uint32_t ms = seconds * 1000;
  if (notifier_) {
    notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, ms, seat_);
    ext_idle_notification_v1_add_listener(notification_, &notificationListener, this);
  } else {
    kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, ms);
    org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &kdeListener, this);
  }
  // EAGAIN means the socket is full for now: the requests stay in libwayland's buffer and
  // beforeWait flushes them later, so the arming still counts as done.
  return wl_display_flush(display_) >= 0 || errno == EAGAIN;
}

WaylandIdle::~WaylandIdle() {
  // The callbacks in the PollSet hold this, so they go before anything they use.
  if (pollId_) polls_->Remove(pollId_);
  if (!display_) return;
  // Objects go before the managers they came from, and all proxies before the disconnect, which
  // frees the display they belong to.
  DropNotification();
  if (notifier_) ext_idle_notifier_v1_destroy(notifier_);
  if (kdeIdle_) org_kde_kwin_idle_destroy(kdeIdle_);
  if (seat_) wl_seat_destroy(seat_);
  if (registry_) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

std::unique_ptr<IdleSource> OpenWaylandIdle(PollSet* polls, SessionListener* listener, std::string* why) {
  auto source = std::make_unique<WaylandIdle>(polls, listener);
  // After a failed Connect the destructor releases whatever had been made by then, which is why it
  // tests each pointer.
  if (!source->Connect(why)) return nullptr;
  return source;
}

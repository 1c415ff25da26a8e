// The supervisor of a show on Wayland: it keeps its own connection to learn
// the outputs, runs one show process per output, starts one for an output
// that comes and lets one whose output went away end alone. Its output
// listeners record into the output's record, the show's own output's too.
#include "platform/backends/wayland/outputs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/backends/monitors.h"
#include "platform/backends/wayland/host.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace {

using Outputs = std::vector<std::unique_ptr<WaylandOutput>>;

// The signal handlers' way to the supervisor's loop.
int selfPipe[2] = {-1, -1};
// A type that a signal handler may write while the loop reads it.
volatile sig_atomic_t endSignal = 0;

// Runs inside signal handlers, so it uses just write, and restores errno for the code it
// interrupted. The pipe does not block: if it is full the write fails, but the bytes already there
// wake the loop anyway.
void Wake() {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(selfPipe[1], &byte, 1);
  errno = saved;
}
// The number is stored before the wake, so the loop finds it set when poll returns.
void OnEndSignal(int number) {
  endSignal = number;
  Wake();
}
// Reaping is left to the loop's waitpid, which can change the records outside a signal handler.
void OnChild(int) { Wake(); }

void OnGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
                int32_t) {
  auto* o = static_cast<WaylandOutput*>(data);
  if (o->xdgOutput) return;  // the logical place comes from there
  o->x = x;
  o->y = y;
}
void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto* o = static_cast<WaylandOutput*>(data);
  // A compositor may also announce modes that are not in use; those must not overwrite the size.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  o->width = width;
  o->height = height;
}
void OnDone(void* data, wl_output*) { static_cast<WaylandOutput*>(data)->ready = true; }
void OnScale(void* data, wl_output*, int32_t factor) {
  auto* o = static_cast<WaylandOutput*>(data);
  // The record starts at scale 1, so a first event of 1 does not count as a change. Factors below
  // 1 are refused because positions are multiplied by the scale.
  if (factor < 1 || factor == o->scale) return;
  o->scale = factor;
  o->rescaled = true;
}
// Bound at version 2: the name and description events never come.
const wl_output_listener outputListener = {&OnGeometry, &OnMode, &OnDone, &OnScale, nullptr, nullptr};

void OnLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  auto* o = static_cast<WaylandOutput*>(data);
  o->x = x;
  o->y = y;
}
void OnLogicalSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
void OnXdgDone(void*, zxdg_output_v1*) {}
void OnXdgName(void*, zxdg_output_v1*, const char*) {}
void OnXdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener xdgOutputListener = {&OnLogicalPosition, &OnLogicalSize, &OnXdgDone, &OnXdgName,
                                                   &OnXdgDescription};

// Globals come in any order. Outputs announced before the manager get their xdg output in the loop
// here, later ones inside BindOutput.
void OnGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
  auto& client = *static_cast<WaylandClient*>(data);
  if (std::strcmp(interface, wl_output_interface.name) == 0) {
    BindOutput(client, name, version);
  } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
    client.outputManager = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(client.registry, name, &zxdg_output_manager_v1_interface, version < 2 ? version : 2));
    for (auto& o : client.outputs) WatchXdgOutput(client, o.get());
  }
}

// Just marks the record: it must stay until its show has been reaped, and DropGone then frees it.
// Names of other globals match nothing.
void OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
  for (auto& o : static_cast<WaylandClient*>(data)->outputs)
    if (o->name == name) o->gone = true;
}
const wl_registry_listener registryListener = {&OnGlobal, &OnGlobalRemove};

// The test for > 0 matters: kill with 0 would signal our own process group, and with -1, the mark
// of a failed start, every process we may signal.
void TellAll(const Outputs& outputs, int signal) {
  for (auto& o : outputs)
    if (o->show > 0) kill(o->show, signal);
}

int Running(const Outputs& outputs) {
  int count = 0;
  for (auto& o : outputs)
    if (o->show > 0) ++count;
  return count;
}

WaylandOutput* OwnerOf(const Outputs& outputs, pid_t pid) {
  for (auto& o : outputs)
    if (o->show == pid) return o.get();
  return nullptr;
}

// One show for each output that is ready and has none; the child keeps
// nothing of the supervisor's connection.
void StartShows(WaylandClient& client, int (*run)(uint32_t, const std::string&)) {
  for (auto& o : client.outputs) {
    // Ready means that the output's first batch of properties is complete, so the area below is
    // known. A show of -1 is a failed start and is skipped like a running one.
    if (!o->ready || o->gone || o->show != 0) continue;
    // The slot is named after the output's area: place 1920,0 with mode 2560x1440 gives the
    // rectangle 1920,0,4480,1440.
    const std::string slot = AreaName(RECT{o->x, o->y, o->x + o->width, o->y + o->height});
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // The death signal covers just a parent that dies after prctl. If it died before, getppid
      // already differs from the pid taken ahead of the fork, and the child leaves.
      if (getppid() != parent) _exit(0);
      // The fork inherits the supervisor's handlers, which would swallow SIGTERM and write to its
      // pipe; they are reset before the pipe is closed.
      struct sigaction plain{};
      plain.sa_handler = SIG_DFL;
      for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD}) sigaction(number, &plain, nullptr);
      close(selfPipe[0]);
      close(selfPipe[1]);
      close(wl_display_get_fd(client.display));  // the supervisor's; ours is our own
      const int status = run(o->name, slot);
      // _exit skips the exit handlers and static destructors inherited from the supervisor, and
      // with them the flushing of stdio, so that is done by hand.
      std::fflush(nullptr);
      _exit(status);
    }
    if (pid < 0) {
      std::perror("pivora: cannot start the show of an output");
      o->show = -1;  // never tried again
      continue;
    }
    o->show = pid;
  }
}

// A gone output is kept while its show runs, because OwnerOf needs the record to match the pid.
// Its proxies are destroyed before the record their listeners point to.
void DropGone(Outputs& outputs) {
  std::erase_if(outputs, [](const std::unique_ptr<WaylandOutput>& o) {
    if (!o->gone || o->show > 0) return false;
    ReleaseOutput(*o);
    return true;
  });
}

void Release(WaylandClient& client) {
  // Proxies must be destroyed while the connection still exists, so the disconnect comes after
  // them.
  for (auto& o : client.outputs) ReleaseOutput(*o);
  client.outputs.clear();
  if (client.outputManager) zxdg_output_manager_v1_destroy(client.outputManager);
  client.outputManager = nullptr;
  wl_registry_destroy(client.registry);
  wl_display_disconnect(client.display);
  close(selfPipe[0]);
  close(selfPipe[1]);
  selfPipe[0] = selfPipe[1] = -1;
}

// Reads and hands out the connection's events, waiting at most timeoutMs
// beside the self-pipe. False when the connection is lost.
bool Dispatch(wl_display* display, int timeoutMs) {
  // prepare_read fails while events are queued, so these are handed out first. Once it succeeds,
  // each way out must read or cancel.
  while (wl_display_prepare_read(display) != 0)
    if (wl_display_dispatch_pending(display) < 0) return false;
  // EAGAIN means the socket is full for now; the unsent requests stay buffered.
  if (wl_display_flush(display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display);
    return false;
  }
  pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {selfPipe[0], POLLIN, 0}};
  const int ready = poll(fds, 2, timeoutMs);
  // A hangup or error also sets revents, and the read then reports the loss. When a signal
  // interrupts poll, revents stay 0, so the read is cancelled and the loop goes on.
  if (ready > 0 && fds[0].revents != 0) {
    if (wl_display_read_events(display) < 0) return false;
  } else {
    wl_display_cancel_read(display);
  }
  if (fds[1].revents != 0) {
    char buffer[64];
    // Emptied completely, so that many signals cost one wake; the pipe does not block, which ends
    // this loop.
    while (read(selfPipe[0], buffer, sizeof buffer) > 0) {
    }
  }
  return wl_display_dispatch_pending(display) >= 0;
}

// A show killed by a signal gets 128 plus its number, as in shells: SIGTERM, 15, gives 143.
int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Ends every show still running and waits for them.
void EndAll(const Outputs& outputs) {
  TellAll(outputs, SIGTERM);
  int status = 0;
  pid_t pid;
  // Goes on until no child is left. A further signal may interrupt the wait, hence the retry on
  // EINTR.
  while ((pid = waitpid(-1, &status, 0)) > 0 || (pid < 0 && errno == EINTR)) {
    if (WaylandOutput* o = OwnerOf(outputs, pid)) o->show = 0;
  }
}

}  // namespace

// The record is held by pointer, so the address given to the listeners stays valid when the list
// grows.
WaylandOutput* BindOutput(WaylandClient& client, uint32_t name, uint32_t version) {
  auto o = std::make_unique<WaylandOutput>();
  o->name = name;
  o->output =
      static_cast<wl_output*>(wl_registry_bind(client.registry, name, &wl_output_interface, version < 2 ? version : 2));
  wl_output_add_listener(o->output, &outputListener, o.get());
  WatchXdgOutput(client, o.get());
  client.outputs.push_back(std::move(o));
  return client.outputs.back().get();
}

// Does nothing without a manager or when already watched, so both BindOutput and the manager's
// arrival can call it.
void WatchXdgOutput(WaylandClient& client, WaylandOutput* o) {
  if (!client.outputManager || o->xdgOutput) return;
  o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(client.outputManager, o->output);
  zxdg_output_v1_add_listener(o->xdgOutput, &xdgOutputListener, o);
}

void ReleaseOutput(WaylandOutput& o) {
  if (o.xdgOutput) zxdg_output_v1_destroy(o.xdgOutput);
  if (o.output) wl_output_destroy(o.output);
  o.xdgOutput = nullptr;
  o.output = nullptr;
}

bool WaylandDisplayOpens() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  wl_display_disconnect(display);
  return true;
}

// Returns 1 when it cannot begin, otherwise the status of the show that ended by itself, or 0
// after a signal, a lost connection or the last output's removal.
int RunOnEachOutput(int (*run)(uint32_t output, const std::string& slot)) {
  WaylandClient client;
  client.display = wl_display_connect(nullptr);
  if (!client.display) {
    std::fprintf(stderr, "pivora: cannot connect to the Wayland compositor (WAYLAND_DISPLAY)\n");
    return 1;
  }
  if (pipe2(selfPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("pivora: pipe");
    wl_display_disconnect(client.display);
    return 1;
  }
  struct sigaction action{};
  action.sa_handler = &OnEndSignal;
  // Installed after the pipe exists, since the handlers write to it.
  for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(number, &action, nullptr);
  action.sa_handler = &OnChild;
  action.sa_flags = SA_NOCLDSTOP;
  sigaction(SIGCHLD, &action, nullptr);

  wl_display* display = client.display;
  Outputs& outputs = client.outputs;
  client.registry = wl_display_get_registry(display);
  wl_registry_add_listener(client.registry, &registryListener, &client);
  // The first roundtrip brings the globals and binds them; the second brings the events of the
  // outputs just bound.
  bool connected = wl_display_roundtrip(display) >= 0 && wl_display_roundtrip(display) >= 0;
  if (connected && outputs.empty()) {
    std::fprintf(stderr, "pivora: the Wayland compositor has no output\n");
    Release(client);
    return 1;
  }
  int result = 0;
  bool started = false;
  while (connected && !endSignal) {
    StartShows(client, run);
    // Until a first show has run, having none means that no output is ready yet, not that all are
    // gone.
    started = started || Running(outputs) > 0;
    if (started && Running(outputs) == 0) break;  // every output went away
    int status = 0;
    // Takes one child per pass. The branches that go on return here before sleeping, since several
    // exits may share one wake.
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      WaylandOutput* owner = OwnerOf(outputs, pid);
      if (owner) owner->show = 0;
      // An output unplugged may end its show before we hear of it.
      connected = wl_display_roundtrip(display) >= 0;
      // Either sign is enough: the removal event, or the show's own exit status. Marking the
      // record gone also keeps StartShows from starting a show on it again.
      const bool outputGone = owner && (owner->gone || ExitStatus(status) == kOutputGoneStatus);
      if (outputGone) {
        if (owner) owner->gone = true;
        DropGone(outputs);
        continue;
      }
      // A show that ends on an output still present ends the whole run, and its status becomes
      // ours.
      if (owner) {
        result = ExitStatus(status);
        break;
      }
      continue;
    }
    // Frees outputs that left without a running show, then sleeps until an event or a signal
    // comes.
    DropGone(outputs);
    connected = Dispatch(display, -1);
  }
  // A compositor that went away took the shows with it: not a failure.
  if (!connected) result = 0;
  // Needs the pids in the records, so it precedes Release.
  EndAll(outputs);
  Release(client);
  struct sigaction plain{};
  plain.sa_handler = SIG_DFL;
  for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD}) sigaction(number, &plain, nullptr);
  return result;
}

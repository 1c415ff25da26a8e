// Test helper: a virtual pointer on the compositor's seat, driven by its
// arguments: "move DX DY", "click" (left button), "scroll", "wait MS";
// without arguments, by those actions read from standard input, one a line,
// so that the pointer can be there before the program under test starts.
// The pointer lives until the last action is done.
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <string>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <linux/input-event-codes.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

// Binds the seat and the pointer manager as the registry announces them, creates one pointer from
// the two, then turns words into pointer requests until they run out. Arguments fill the word list
// once; otherwise each input line refills it. Actions that send events end in a frame and a
// roundtrip, so the compositor has handled one before the next is read. Exit code 1 means the
// setup failed, 2 an action that could not be understood.
wl_seat* seat = nullptr;
zwlr_virtual_pointer_manager_v1* manager = nullptr;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  // With several seats, the first one announced is kept.
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
    seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {&OnGlobal, &OnGlobalRemove};

uint32_t Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Milliseconds cut to 32 bits, so the value wraps after about 49.7 days.
  return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "virtual_pointer: no compositor\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, nullptr);
  // Returns once the globals have been announced, so a pointer still null after it means the
  // compositor does not offer that one.
  wl_display_roundtrip(display);
  if (!seat || !manager) {
    std::fprintf(stderr, "virtual_pointer: no seat or virtual-pointer manager\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  wl_display_roundtrip(display);
  std::vector<std::string> words(argv + 1, argv + argc);
  const bool fromInput = argc == 1;
  char line[256];
  for (size_t i = 0;; ++i) {
    if (i >= words.size()) {
      if (!fromInput || !std::fgets(line, sizeof line, stdin)) break;
      words.clear();
      // Set after the loop's own increment, so the new line's first word is not skipped.
      i = 0;
      for (char* word = std::strtok(line, " \t\n"); word; word = std::strtok(nullptr, " \t\n")) words.push_back(word);
      if (words.empty()) continue;
    }
    const std::string& action = words[i];
    // "move 10 5" has three words, and 0 + 2 < 3 holds; "move 10" fails the test and ends as an
    // unknown action.
    if (action == "move" && i + 2 < words.size()) {
      const double dx = std::atof(words[i + 1].c_str()), dy = std::atof(words[i + 2].c_str());
      i += 2;
      zwlr_virtual_pointer_v1_motion(pointer, Now(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
    } else if (action == "click") {
      zwlr_virtual_pointer_v1_button(pointer, Now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
      // Closes the press as an event group of its own; the release gets the shared frame below.
      zwlr_virtual_pointer_v1_frame(pointer);
      zwlr_virtual_pointer_v1_button(pointer, Now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (action == "scroll") {
      zwlr_virtual_pointer_v1_axis(pointer, Now(), WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_int(10));
    } else if (action == "wait" && i + 1 < words.size()) {
      usleep(static_cast<useconds_t>(std::atoi(words[++i].c_str())) * 1000);
      // Nothing was sent, so there is no frame to close.
      continue;
    } else {
      std::fprintf(stderr, "virtual_pointer: unknown action %s\n", action.c_str());
      return 2;
    }
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  // Disconnecting does not flush, so this gets the destroy request out first.
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}

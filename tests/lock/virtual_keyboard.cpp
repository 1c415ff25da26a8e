// A virtual keyboard for the lock tests, faster than wtype: it sends key
// events without waiting for the compositor after each one.
//   virtual_keyboard [--keymap=FILE] flood N   N events: 'z' pressed, let go, ...
//   virtual_keyboard --dump                    the keymap it uses by default
// --keymap uploads FILE as the keyboard's keymap (with whatever bytes it holds).
// --until-eof sends the N events again every 100 ms, keeping the keyboard,
// until its standard input ends: keys sent before a client took the new
// keyboard are lost, so a test that needs some to arrive waits for their
// effect and then closes the pipe.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

wl_seat* seat = nullptr;
zwp_virtual_keyboard_manager_v1* manager = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
    seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
    manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {&Global, &GlobalRemove};

std::string DefaultKeymap() {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  std::string out = text ? text : "";
  std::free(text);
  if (keymap) xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string keymap;
  int i = 1;
  if (i < argc && std::strcmp(argv[i], "--dump") == 0) {
    std::fputs(DefaultKeymap().c_str(), stdout);
    return 0;
  }
  if (i < argc && std::strncmp(argv[i], "--keymap=", 9) == 0) {
    std::ifstream in(argv[i] + 9, std::ios::binary);
    keymap.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ++i;
  } else {
    keymap = DefaultKeymap();
  }
  const bool untilEof = argc > i + 2 && std::strcmp(argv[argc - 1], "--until-eof") == 0;
  if (untilEof) --argc;
  if (i + 2 != argc || std::strcmp(argv[i], "flood") != 0 || keymap.empty()) {
    std::fputs("usage: virtual_keyboard [--keymap=FILE] flood N [--until-eof] | --dump\n", stderr);
    return 2;
  }
  const long events = std::atol(argv[i + 1]);
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 1;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (!seat || !manager) {
    std::fputs("virtual_keyboard: no seat or no virtual keyboard manager\n", stderr);
    return 1;
  }
  zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, keymap.c_str(), keymap.size() + 1) != static_cast<ssize_t>(keymap.size() + 1)) return 1;
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, keymap.size() + 1);
  close(fd);
  wl_display_roundtrip(display);
  constexpr uint32_t kKeyZ = 44;  // evdev
  for (;;) {
    for (long n = 0; n < events; ++n) {
      zwp_virtual_keyboard_v1_key(keyboard, static_cast<uint32_t>(n), kKeyZ,
                                  n % 2 == 0 ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
      // Waiting now and then keeps the socket from filling up.
      if (n % 200 == 199 && wl_display_roundtrip(display) < 0) return 1;
    }
    if (wl_display_roundtrip(display) < 0) return 1;
    if (!untilEof) break;
    pollfd in{0, POLLIN, 0};
    if (poll(&in, 1, 100) > 0) {
      char byte;
      if (read(0, &byte, 1) <= 0) break;
    }
  }
  zwp_virtual_keyboard_v1_destroy(keyboard);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}

// The seat of the wayland host: pointer motion, buttons and scrolling, and
// keys read through libxkbcommon in the user's layout, turned into the
// window messages the show takes. The pointer's place is only known inside
// our surface, so positions are kept relative to where it came in: entering
// and the first motion after it place the pointer, they do not move it.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/backends/wayland/host.h"
#include "platform/window/window.h"

namespace {

wl_seat* seat = nullptr;
wl_pointer* pointer = nullptr;
wl_keyboard* keyboard = nullptr;
xkb_context* context = nullptr;
xkb_keymap* keymap = nullptr;
xkb_state* keyState = nullptr;

POINT cursor{0, 0};       // what the show sees, display pixels
POINT anchor{0, 0};       // the surface position that stands for cursor
POINT anchorCursor{0, 0};
bool placing = false;     // entered: the next motion places the pointer
WORD buttons = 0;         // MK_*
bool cursorVisible = false;
uint32_t enterSerial = 0;

POINT Pixels(wl_fixed_t x, wl_fixed_t y) {
  const int scale = Wayland().scale;
  return POINT{wl_fixed_to_int(x) * scale, wl_fixed_to_int(y) * scale};
}

void PlaceAt(POINT at) {
  anchor = at;
  anchorCursor = cursor;
}

WORD Keys() {
  WORD keys = buttons;
  if (keyState && xkb_state_mod_name_is_active(keyState, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0)
    keys |= MK_SHIFT;
  if (keyState && xkb_state_mod_name_is_active(keyState, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0)
    keys |= MK_CONTROL;
  return keys;
}

void ApplyCursor() {
  if (pointer && enterSerial && !cursorVisible) wl_pointer_set_cursor(pointer, enterSerial, nullptr, 0, 0);
}

void OnEnter(void*, wl_pointer*, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  enterSerial = serial;
  ApplyCursor();
  PlaceAt(Pixels(x, y));
  placing = true;
}
void OnLeave(void*, wl_pointer*, uint32_t, wl_surface*) { enterSerial = 0; }

void OnMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  const POINT at = Pixels(x, y);
  if (placing) {
    placing = false;
    PlaceAt(at);
    return;
  }
  cursor = POINT{anchorCursor.x + at.x - anchor.x, anchorCursor.y + at.y - anchor.y};
  PostInputMessage(WM_MOUSEMOVE, Keys(), MAKELONG(cursor.x, cursor.y));
}

void OnButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t pressed) {
  const bool down = pressed == WL_POINTER_BUTTON_STATE_PRESSED;
  WORD mask = 0;
  UINT message = 0;
  if (button == BTN_LEFT) {
    mask = MK_LBUTTON;
    message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  } else if (button == BTN_RIGHT) {
    mask = MK_RBUTTON;
    message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
  } else if (button == BTN_MIDDLE) {
    mask = MK_MBUTTON;
    message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  } else {
    return;
  }
  buttons = down ? (buttons | mask) : (buttons & ~mask);
  PostInputMessage(message, Keys(), MAKELONG(cursor.x, cursor.y));
}

// The wheel is a button, as X11 reports it: a turn is a press and release.
void OnAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t value) {
  if (value == 0) return;
  PostInputMessage(WM_MBUTTONDOWN, Keys(), MAKELONG(cursor.x, cursor.y));
  PostInputMessage(WM_MBUTTONUP, Keys(), MAKELONG(cursor.x, cursor.y));
}

void OnFrame(void*, wl_pointer*) {}
void OnAxisSource(void*, wl_pointer*, uint32_t) {}
void OnAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void OnAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener pointerListener = {&OnEnter,  &OnLeave,      &OnMotion,   &OnButton,
                                             &OnAxis,   &OnFrame,      &OnAxisSource, &OnAxisStop,
                                             &OnAxisDiscrete, nullptr};  // seat version 5: no value120

// ---- keyboard ------------------------------------------------------------------

void FreeKeymap() {
  if (keyState) xkb_state_unref(keyState);
  if (keymap) xkb_keymap_unref(keymap);
  keyState = nullptr;
  keymap = nullptr;
}

void OnKeymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !context) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  xkb_keymap* fresh = xkb_keymap_new_from_string(context, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (!fresh) return;
  FreeKeymap();
  keymap = fresh;
  keyState = xkb_state_new(keymap);
}

WORD VirtualKey(xkb_keysym_t sym) {
  if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return static_cast<WORD>('A' + (sym - XKB_KEY_a));
  if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return static_cast<WORD>(sym);
  if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return static_cast<WORD>(sym);
  switch (sym) {
    case XKB_KEY_BackSpace: return VK_BACK;
    case XKB_KEY_Tab: return VK_TAB;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return VK_RETURN;
    case XKB_KEY_Escape: return VK_ESCAPE;
    case XKB_KEY_space: return VK_SPACE;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R: return VK_SHIFT;
    default: return static_cast<WORD>(0x80 | (sym & 0x7F));
  }
}

void OnKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t pressed) {
  if (pressed != WL_KEYBOARD_KEY_STATE_PRESSED || !keyState) return;
  const xkb_keycode_t code = key + 8;  // evdev to xkb
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(keyState, code);
  const bool alt = xkb_state_mod_name_is_active(keyState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
  // The character in one byte: ASCII and Latin-1, control keys included.
  const uint32_t character = xkb_state_key_get_utf32(keyState, code);
  const BYTE byte = !alt && character < 0x100 ? static_cast<BYTE>(character) : 0;
  PostKeyInput(VirtualKey(sym), byte, alt);
}

void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                 uint32_t group) {
  if (keyState) xkb_state_update_mask(keyState, depressed, latched, locked, 0, 0, group);
}

void OnKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void OnKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener keyboardListener = {&OnKeymap, &OnKeyboardEnter, &OnKeyboardLeave,
                                               &OnKey,    &OnModifiers,     &OnRepeatInfo};

// Devices come and go (a virtual pointer or keyboard, a plugged mouse).
void OnCapabilities(void*, wl_seat* s, uint32_t capabilities) {
  const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (hasPointer && !pointer) {
    pointer = wl_seat_get_pointer(s);
    wl_pointer_add_listener(pointer, &pointerListener, nullptr);
  } else if (!hasPointer && pointer) {
    wl_pointer_destroy(pointer);
    pointer = nullptr;
    enterSerial = 0;
    buttons = 0;
  }
  if (hasKeyboard && !keyboard) {
    keyboard = wl_seat_get_keyboard(s);
    wl_keyboard_add_listener(keyboard, &keyboardListener, nullptr);
  } else if (!hasKeyboard && keyboard) {
    wl_keyboard_destroy(keyboard);
    keyboard = nullptr;
  }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener seatListener = {&OnCapabilities, &OnSeatName};

}  // namespace

void BindSeat(wl_registry* registry, uint32_t name, uint32_t version) {
  seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
  Wayland().seat = seat;
  if (!context) context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  wl_seat_add_listener(seat, &seatListener, nullptr);
}

void ReleaseSeat() {
  if (pointer) wl_pointer_destroy(pointer);
  if (keyboard) wl_keyboard_destroy(keyboard);
  if (seat) wl_seat_destroy(seat);
  pointer = nullptr;
  keyboard = nullptr;
  seat = nullptr;
  FreeKeymap();
  if (context) xkb_context_unref(context);
  context = nullptr;
  placing = false;
  buttons = 0;
  enterSerial = 0;
}

POINT SeatCursor() { return cursor; }

void SetSeatCursorVisible(bool visible) {
  cursorVisible = visible;
  ApplyCursor();
}

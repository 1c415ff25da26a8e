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

// Each listener here is registered with the client record as its data, so this cast holds for all
// of them.
WaylandClient& ClientOf(void* data) { return *static_cast<WaylandClient*>(data); }

// Turns a surface position into buffer pixels with the scale of the first output, which for a show
// is its own; with no output the scale is 1. The fraction is cut before multiplying: 10.75 at
// scale 2 gives 20, not 21.
POINT Pixels(const WaylandClient& client, wl_fixed_t x, wl_fixed_t y) {
  const int scale = client.outputs.empty() ? 1 : client.outputs.front()->scale;
  return POINT{wl_fixed_to_int(x) * scale, wl_fixed_to_int(y) * scale};
}

// Ties a surface position to the present cursor without moving it; later motions are measured from
// this pair.
void PlaceAt(WaylandSeat& seat, POINT at) {
  seat.anchor = at;
  seat.anchorCursor = seat.cursor;
}

// Builds the MK_* word of a mouse message from the held buttons and the keyboard's effective
// modifiers. The test is > 0 because xkbcommon answers -1 for a modifier the keymap lacks, which
// would otherwise count as pressed.
WORD Keys(const WaylandSeat& seat) {
  WORD keys = seat.buttons;
  xkb_state* keyState = seat.keyState;
  if (keyState && xkb_state_mod_name_is_active(keyState, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0)
    keys |= MK_SHIFT;
  if (keyState && xkb_state_mod_name_is_active(keyState, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0)
    keys |= MK_CONTROL;
  return keys;
}

// A null surface hides the pointer. The request must carry the serial of the latest enter, so
// nothing is sent while enterSerial is 0, as it is after a leave. A visible cursor sends no
// request.
void ApplyCursor(const WaylandSeat& seat) {
  if (seat.pointer && seat.enterSerial && !seat.cursorVisible)
    wl_pointer_set_cursor(seat.pointer, seat.enterSerial, nullptr, 0, 0);
}

// Records the serial and anchors the cursor, but sends nothing: SettleSeat sets the image later,
// once cursorDue is seen.
void OnEnter(void* data, wl_pointer*, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  WaylandSeat& seat = ClientOf(data).seat;
  seat.enterSerial = serial;
  seat.cursorDue = true;
  PlaceAt(seat, Pixels(ClientOf(data), x, y));
  seat.placing = true;
}
void OnLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
  ClientOf(data).seat.enterSerial = 0;
  ClientOf(data).seat.cursorDue = false;
}

// The cursor is the anchored one plus the distance from the anchor. With the cursor at 500,300 and
// scale 2, a first motion at 12,10 sets the anchor to 24,20 and posts nothing; the next at 15,12
// is pixel 30,24, so the cursor becomes 506,304.
void OnMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  WaylandSeat& seat = ClientOf(data).seat;
  const POINT at = Pixels(ClientOf(data), x, y);
  if (seat.placing) {
    seat.placing = false;
    PlaceAt(seat, at);
    return;
  }
  seat.cursor = POINT{seat.anchorCursor.x + at.x - seat.anchor.x, seat.anchorCursor.y + at.y - seat.anchor.y};
  PostInputMessage(WM_MOUSEMOVE, Keys(seat), MAKELONG(seat.cursor.x, seat.cursor.y));
}

void OnButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t pressed) {
  WaylandSeat& seat = ClientOf(data).seat;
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
  // Updated before the message is built, so a press carries its own button in the key word and a
  // release no longer does.
  seat.buttons = down ? (seat.buttons | mask) : (seat.buttons & ~mask);
  PostInputMessage(message, Keys(seat), MAKELONG(seat.cursor.x, seat.cursor.y));
}

// The wheel is a button, as X11 reports it: a turn is a press and release.
void OnAxis(void* data, wl_pointer*, uint32_t, uint32_t, wl_fixed_t value) {
  // Amount, axis and direction are not passed on: each nonzero event is one middle click where the
  // cursor stands. The held buttons stay unchanged, as nothing remains pressed afterwards.
  if (value == 0) return;
  const WaylandSeat& seat = ClientOf(data).seat;
  PostInputMessage(WM_MBUTTONDOWN, Keys(seat), MAKELONG(seat.cursor.x, seat.cursor.y));
  PostInputMessage(WM_MBUTTONUP, Keys(seat), MAKELONG(seat.cursor.x, seat.cursor.y));
}

// Empty but needed: libwayland aborts when an event meets a null handler, and a pointer of version
// 5 can send these.
void OnFrame(void*, wl_pointer*) {}
void OnAxisSource(void*, wl_pointer*, uint32_t) {}
void OnAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void OnAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener pointerListener = {&OnEnter,  &OnLeave,      &OnMotion,   &OnButton,
                                             &OnAxis,   &OnFrame,      &OnAxisSource, &OnAxisStop,
                                             &OnAxisDiscrete, nullptr};  // seat version 5: no value120

// ---- keyboard ------------------------------------------------------------------

void FreeKeymap(WaylandSeat& seat) {
  // Both fields are nulled after the release, so a second call does nothing and the handlers that
  // test keyState see that there is no keymap.
  if (seat.keyState) xkb_state_unref(seat.keyState);
  if (seat.keymap) xkb_keymap_unref(seat.keymap);
  seat.keyState = nullptr;
  seat.keymap = nullptr;
}

// The descriptor is ours to close on every path; the mapping outlives it. The new keymap is
// compiled before the old one is freed, so text that cannot be mapped or parsed leaves the former
// layout working.
void OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  WaylandSeat& seat = ClientOf(data).seat;
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !seat.context) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  xkb_keymap* fresh = xkb_keymap_new_from_string(seat.context, static_cast<const char*>(text),
                                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (!fresh) return;
  FreeKeymap(seat);
  seat.keymap = fresh;
  seat.keyState = xkb_state_new(fresh);
}

// Maps a keysym to a virtual key; both cases of a letter give the capital. Other keysyms keep
// their low seven bits with the top bit set, so they cannot be taken for the codes of letters or
// digits: F1, 0xffbe, gives 0xBE. Different keysyms may share a code.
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

void OnKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t pressed) {
  xkb_state* keyState = ClientOf(data).seat.keyState;
  // Releases are dropped, and so are presses before a keymap has come, since without one a key has
  // no meaning.
  if (pressed != WL_KEYBOARD_KEY_STATE_PRESSED || !keyState) return;
  const xkb_keycode_t code = key + 8;  // evdev to xkb
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(keyState, code);
  const bool alt = xkb_state_mod_name_is_active(keyState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
  // The character in one byte: ASCII and Latin-1, control keys included.
  const uint32_t character = xkb_state_key_get_utf32(keyState, code);
  // With Alt held, or for a character beyond Latin-1, the byte is 0 and just the virtual key
  // tells: é (0xE9) passes, the euro sign (0x20AC) does not.
  const BYTE byte = !alt && character < 0x100 ? static_cast<BYTE>(character) : 0;
  PostKeyInput(VirtualKey(sym), byte, alt);
}

void OnModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                 uint32_t group) {
  xkb_state* keyState = ClientOf(data).seat.keyState;
  // The compositor sends the complete modifier state, so it replaces ours; key events are not fed
  // into the state as well. The group is the layout in force.
  if (keyState) xkb_state_update_mask(keyState, depressed, latched, locked, 0, 0, group);
}

void OnKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void OnKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener keyboardListener = {&OnKeymap, &OnKeyboardEnter, &OnKeyboardLeave,
                                               &OnKey,    &OnModifiers,     &OnRepeatInfo};

// Devices come and go (a virtual pointer or keyboard, a plugged mouse).
void OnCapabilities(void* data, wl_seat* s, uint32_t capabilities) {
  // The event lists all present capabilities, so comparing them with the devices held shows what
  // came and what went. An unchanged device is left alone.
  WaylandSeat& seat = ClientOf(data).seat;
  const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (hasPointer && !seat.pointer) {
    seat.pointer = wl_seat_get_pointer(s);
    wl_pointer_add_listener(seat.pointer, &pointerListener, data);
  } else if (!hasPointer && seat.pointer) {
    wl_pointer_destroy(seat.pointer);
    seat.pointer = nullptr;
    seat.enterSerial = 0;
    seat.cursorDue = false;
    // A destroyed pointer sends no more releases, so a button held at that moment would otherwise
    // stay set in each later message.
    seat.buttons = 0;
  }
  if (hasKeyboard && !seat.keyboard) {
    seat.keyboard = wl_seat_get_keyboard(s);
    wl_keyboard_add_listener(seat.keyboard, &keyboardListener, data);
  } else if (!hasKeyboard && seat.keyboard) {
    wl_keyboard_destroy(seat.keyboard);
    seat.keyboard = nullptr;
  }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener seatListener = {&OnCapabilities, &OnSeatName};

}  // namespace

// The version is capped at 5, which the pointer listener is laid out for. The context is made
// before any keymap event can be dispatched, as OnKeymap discards keymaps without one. The
// client's address goes to the listeners, so the record must not move while the seat is bound.
void BindSeat(WaylandClient& client, uint32_t name, uint32_t version) {
  WaylandSeat& seat = client.seat;
  seat.seat = static_cast<wl_seat*>(
      wl_registry_bind(client.registry, name, &wl_seat_interface, version < 5 ? version : 5));
  if (!seat.context) seat.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  wl_seat_add_listener(seat.seat, &seatListener, &client);
}

// Devices go before their seat, and the keymap before the context. All handles are nulled, so a
// second call is harmless and BindSeat can start afresh.
void ReleaseSeat(WaylandSeat& seat) {
  if (seat.pointer) wl_pointer_destroy(seat.pointer);
  if (seat.keyboard) wl_keyboard_destroy(seat.keyboard);
  if (seat.seat) wl_seat_destroy(seat.seat);
  FreeKeymap(seat);
  if (seat.context) xkb_context_unref(seat.context);
  seat.pointer = nullptr;
  seat.keyboard = nullptr;
  seat.seat = nullptr;
  seat.context = nullptr;
  seat.placing = false;
  seat.buttons = 0;
  seat.enterSerial = 0;
  seat.cursorDue = false;
}

// Meant to run after a dispatch; the flag is cleared first, so each enter sets the image once.
void SettleSeat(WaylandSeat& seat) {
  if (!seat.cursorDue) return;
  seat.cursorDue = false;
  ApplyCursor(seat);
}

// The wish is remembered even when the pointer is elsewhere; the next enter then applies it
// through SettleSeat.
void SetSeatCursorVisible(WaylandSeat& seat, bool visible) {
  seat.cursorVisible = visible;
  ApplyCursor(seat);
}

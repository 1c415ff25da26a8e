/*
 * Locks a Wayland session through ext-session-lock-v1, covers the outputs and takes the password.
 * RunSessionLock connects, asks for the lock and runs Loop; the Wayland callbacks and the helpers
 * share one global Lock. Registry events create outputs and seats, a configure event sizes an
 * output and starts its picture child, and key events feed the password field. Loop hands a due
 * password to PAM and unlocks only when PAM accepts it and the compositor has said the session is
 * locked. If the connection is lost after that, Disconnect, Connect and AskForLock rebuild it in
 * that order while the field is kept.
 */
#include "platform/lock/session_lock.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "ext-session-lock-v1-client-protocol.h"
#include "lock/password_field.h"
#include "lock/restart_budget.h"
#include "platform/lock/field_painter.h"
#include "platform/lock/pam_check.h"
#include "platform/lock/parent_report.h"
#include "platform/lock/picture_child.h"
#include "platform/lock/secret_memory.h"

namespace {

constexpr uint32_t kPlainColour = 0xFF1E2A36;
constexpr int64_t kFirstFrameMs = 30000;  // a child silent this long after starting is hung
constexpr int64_t kRestartPauseMs = 1000; // between a child's end and the next one
constexpr size_t kSecretSize = 4096;
// The field is drawn at most once a frame, so that a flood of keys is read
// as fast as it comes: a compositor drops a client that falls behind.
constexpr int64_t kFieldFrameMs = 16;

// Monotonic, so that setting the wall clock neither shortens nor stretches a wait. 12 s and
// 345678901 ns give 12345.
int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

// A shared memory buffer with our own mapping of it. The release listener keeps its address, so it
// must not move while buffer is set. For the field's buffers, busy lasts from the commit until the
// compositor's release, and the pixels must not be written in that time.
struct ShmBuffer {
  wl_buffer* buffer = nullptr;
  uint32_t* pixels = nullptr;
  size_t size = 0;
  int width = 0;
  int height = 0;
  bool busy = false;
};

void BufferReleased(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }
const wl_buffer_listener kShmBufferListener = {&BufferReleased};

// An empty buffer passes through unchanged, so callers need not test first. The reset at the end
// prevents a second free.
void FreeShm(ShmBuffer* b) {
  if (b->buffer) wl_buffer_destroy(b->buffer);
  if (b->pixels) munmap(b->pixels, b->size);
  *b = ShmBuffer{};
}

// The old buffer goes first, so a failure leaves b empty, which callers see as a null b->buffer. A
// pixel takes four bytes: 1920 by 1080 needs 8294400.
bool MakeShm(wl_shm* shm, int width, int height, uint32_t format, ShmBuffer* b) {
  FreeShm(b);
  const size_t size = static_cast<size_t>(width) * height * 4;
  const int fd = memfd_create("pivora-lock", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return false;
  }
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
  b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, format);
  // The buffer keeps the pool's memory alive and the mapping outlives its descriptor, so both the
  // pool and fd can go now.
  wl_shm_pool_destroy(pool);
  close(fd);
  b->pixels = static_cast<uint32_t*>(pixels);
  b->size = size;
  b->width = width;
  b->height = height;
  wl_buffer_add_listener(b->buffer, &kShmBufferListener, b);
  return true;
}

// A child's frame: destroyed once the compositor lets go of it.
void PictureReleased(void*, wl_buffer* buffer) { wl_buffer_destroy(buffer); }
const wl_buffer_listener kPictureListener = {&PictureReleased};

// One monitor and what covers it. Listeners hold raw pointers to it and to the buffers inside,
// which is why Lock keeps each one behind a unique_ptr: the vector may grow, but the Output must
// not move.
struct Output {
  uint32_t name = 0;
  uint32_t version = 0;
  wl_output* output = nullptr;
  wl_surface* surface = nullptr;
  ext_session_lock_surface_v1* lockSurface = nullptr;
  wl_surface* fieldSurface = nullptr;
  wl_subsurface* fieldSub = nullptr;
  int width = 0;
  int height = 0;
  ShmBuffer plain;
  // Two, so that one can be drawn while the compositor still reads the other.
  ShmBuffer field[2];
  bool fieldMapped = false;
  // The last draw found both buffers unusable; UpdateField tries this output again.
  bool fieldDirty = false;
  PictureChild child;
  RestartBudget budget;
  int64_t restartAtMs = -1;     // a child to start then; -1: none waiting
  int64_t firstFrameByMs = -1;  // the started child's first frame is due
  wl_buffer* picture = nullptr; // attached now; released when replaced
  bool covered = false;          // a buffer was committed to its lock surface
};

// Keymap and modifiers arrive per keyboard, so each seat has its own state. Both xkb pointers stay
// null until a first keymap has compiled.
struct Seat {
  uint32_t name = 0;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;
};

struct Lock {
  LockOptions options;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wl_shm* shm = nullptr;
  ext_session_lock_manager_v1* manager = nullptr;
  ext_session_lock_v1* lock = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;
  std::vector<std::unique_ptr<Seat>> seats;
  xkb_context* xkb = nullptr;
  bool locked = false;
  bool finished = false;
  PasswordField* field = nullptr;
  FieldPainter* painter = nullptr;
  std::string lastLook;  // what the field shows now, to redraw only on change
  // Lets the very first draw through even at time 0: 0 - (-16) is 16, which is not below
  // kFieldFrameMs.
  int64_t lastDrawMs = -kFieldFrameMs;
  bool drawDue = false;  // a change waits for the next frame
  bool reported = false; // the parent was told the session is locked
};

Lock lock;

// ---- what each output shows ----------------------------------------------------

void ShowPlain(Output* o) {
  // The plain buffer is made by the first configure event, and the protocol forbids a commit
  // before that event is acknowledged.
  if (!o->plain.buffer || !o->surface) return;
  wl_surface_attach(o->surface, o->plain.buffer, 0, 0);
  wl_surface_damage_buffer(o->surface, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(o->surface);
  o->picture = nullptr;  // the attached picture is released and destroys itself
  o->covered = true;
}

void ShowPicture(Output* o, int fd, const FrameRecord& frame) {
  // The pool must reach the end of the last row. With offset 4096, stride 7680 and height 1080
  // that is 4096 + 8294400 = 8298496 bytes. The stride is widened first so that the product is
  // computed in 64 bits.
  const uint64_t poolSize = frame.offset + uint64_t{frame.stride} * frame.height;
  wl_shm_pool* pool = wl_shm_create_pool(lock.shm, fd, static_cast<int32_t>(poolSize));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(frame.offset), static_cast<int32_t>(frame.width),
                                                static_cast<int32_t>(frame.height), static_cast<int32_t>(frame.stride),
                                                WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  wl_buffer_add_listener(buffer, &kPictureListener, nullptr);
  wl_surface_attach(o->surface, buffer, 0, 0);
  wl_surface_damage_buffer(o->surface, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(o->surface);
  o->picture = buffer;
  o->covered = true;
}

void StartChild(Output* o, int64_t now) {
  // Both timers are cleared before anything can return, so an output without a picture program or
  // a size has nothing due.
  o->restartAtMs = -1;
  o->firstFrameByMs = -1;
  if (lock.options.pictureProgram.empty() || o->width <= 0) return;
  if (!o->child.Start(lock.options.pictureProgram, o->width, o->height)) {
    std::fputs("pivora-lock: cannot start the picture child\n", stderr);
    return;
  }
  o->firstFrameByMs = now + kFirstFrameMs;
}

// A child gone (crashed, hung or broken): the plain colour, and a new child
// after a pause, once the budget allows.
void ChildLost(Output* o, int64_t now) {
  // Needed for a hung child, which is still alive here. After Gone or Bad the child has already
  // been stopped and this changes nothing.
  o->child.Stop();
  o->firstFrameByMs = -1;
  ShowPlain(o);
  // Only a due time is set: a child lost at 5000 may start again from 6000, when RunTimers asks
  // the budget.
  o->restartAtMs = now + kRestartPauseMs;
}

void ReadChild(Output* o, int64_t now) {
  // At most 16 messages a call, so that a child sending without pause cannot keep the loop away
  // from the keyboard. What is left makes the next poll return at once.
  for (int i = 0; i < 16 && o->child.running(); ++i) {
    FrameRecord frame;
    int fd = -1;
    std::string why;
    switch (o->child.Receive(&frame, &fd, &why)) {
      case PictureChild::Read::Nothing: return;
      case PictureChild::Read::Frame:
        o->firstFrameByMs = -1;
        ShowPicture(o, fd, frame);
        // libwayland duplicates a descriptor when the request is queued, so ours can be closed
        // right away.
        close(fd);
        break;
      case PictureChild::Read::Bad:
        std::fprintf(stderr, "pivora-lock: the picture child sent %s; it is started again\n", why.c_str());
        ChildLost(o, now);
        return;
      case PictureChild::Read::Gone:
        ChildLost(o, now);
        return;
    }
  }
}

// ---- the password field --------------------------------------------------------

FieldLook LookNow(int64_t now) {
  FieldLook look;
  look.dots = lock.field->dots();
  look.capsLock = lock.field->capsLock();
  look.opacity = lock.field->Opacity(now);
  switch (lock.field->phase(now)) {
    case PasswordField::Phase::Checking: look.message = "Checking..."; break;
    case PasswordField::Phase::Wrong: look.message = "Wrong password"; break;
    case PasswordField::Phase::Waiting: {
      const int64_t left = lock.field->NextChangeMs(now);
      // Rounded up to whole seconds, so the text does not show 0 while time is left: 1 ms and 1000
      // ms both give 1 s, 1001 ms gives 2 s.
      look.message = "Wrong password - wait " + std::to_string((left + 999) / 1000) + " s";
      break;
    }
    case PasswordField::Phase::Typing:
      if (lock.field->truncated()) look.message = "Too long";
      break;
  }
  return look;
}

// The compositor repaints a lock surface on its own commits only: after
// the field changed, the lock surface is committed with the field's place
// damaged.
void CommitUnderField(Output* o) {
  // The same formula as the subsurface position in LockSurfaceConfigure; the two must agree, or
  // the wrong area is repainted. On an output smaller than the field, the max keeps it at the left
  // or top edge.
  wl_surface_damage_buffer(o->surface, std::max(0, (o->width - kFieldWidth) / 2),
                           std::max(0, (o->height - kFieldHeight) / 2), kFieldWidth, kFieldHeight);
  wl_surface_commit(o->surface);
}

void DrawField(Output* o, const FieldLook& look) {
  // Drawing ends in a commit of the lock surface, which must wait until a configure event has
  // produced the plain buffer.
  if (!o->fieldSurface || !o->plain.buffer) return;
  o->fieldDirty = false;
  if (look.opacity == 0) {
    if (!o->fieldMapped) return;
    // Attaching no buffer unmaps the subsurface, so a fully transparent field costs no drawing.
    wl_surface_attach(o->fieldSurface, nullptr, 0, 0);
    wl_surface_commit(o->fieldSurface);
    o->fieldMapped = false;
    CommitUnderField(o);
    return;
  }
  ShmBuffer* free = nullptr;
  for (ShmBuffer& b : o->field) {
    // Buffers are made when first needed. If one cannot be made, the other is still tried.
    if (!b.buffer && !MakeShm(lock.shm, kFieldWidth, kFieldHeight, WL_SHM_FORMAT_ARGB8888, &b)) continue;
    if (!b.busy) {
      free = &b;
      break;
    }
  }
  if (!free) {
    o->fieldDirty = true;  // drawn again when a buffer comes back
    return;
  }
  lock.painter->Draw(free->pixels, look);
  wl_surface_attach(o->fieldSurface, free->buffer, 0, 0);
  wl_surface_damage_buffer(o->fieldSurface, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(o->fieldSurface);
  // Claims the buffer until BufferReleased clears the flag; without this the next draw could write
  // into pixels being shown.
  free->busy = true;
  o->fieldMapped = true;
  CommitUnderField(o);
}

// Redraws when the look has changed, but not more often than kFieldFrameMs. A change 6 ms after
// the last draw only sets drawDue; NextTimeout then wakes the loop 10 ms later, and this method
// draws whatever the look is by then.
void UpdateField(int64_t now, bool force) {
  lock.field->Tick(now);
  const FieldLook look = LookNow(now);
  const std::string key = std::to_string(look.dots) + "/" + std::to_string(look.capsLock) + "/" +
                          std::to_string(look.opacity) + "/" + look.message;
  // Nothing new to show, so only the outputs that lacked a free buffer are drawn.
  if (!force && key == lock.lastLook && !lock.drawDue) {
    for (auto& o : lock.outputs)
      if (o->fieldDirty) DrawField(o.get(), look);
    return;
  }
  if (!force && now - lock.lastDrawMs < kFieldFrameMs) {
    lock.drawDue = true;
    return;
  }
  lock.drawDue = false;
  lock.lastDrawMs = now;
  lock.lastLook = key;
  for (auto& o : lock.outputs) DrawField(o.get(), look);
}

// ---- lock surfaces -------------------------------------------------------------

void LockSurfaceConfigure(void* data, ext_session_lock_surface_v1* surface, uint32_t serial, uint32_t width,
                          uint32_t height) {
  auto* o = static_cast<Output*>(data);
  // The protocol wants the acknowledgement before the commit that answers this configure, so it
  // comes ahead of every ShowPlain and commit below.
  ext_session_lock_surface_v1_ack_configure(surface, serial);
  if (width == 0 || height == 0 || width > kFrameMaxSide || height > kFrameMaxSide) return;
  const bool resized = static_cast<int>(width) != o->width || static_cast<int>(height) != o->height;
  // A missing plain buffer counts as well, so a configure of the same size retries an allocation
  // that failed.
  if (resized || !o->plain.buffer) {
    o->width = static_cast<int>(width);
    o->height = static_cast<int>(height);
    if (!MakeShm(lock.shm, o->width, o->height, WL_SHM_FORMAT_XRGB8888, &o->plain)) {
      std::fputs("pivora-lock: out of memory for a lock surface\n", stderr);
      return;
    }
    for (size_t i = 0; i < o->plain.size / 4; ++i) o->plain.pixels[i] = kPlainColour;
    wl_subsurface_set_position(o->fieldSub, std::max(0, (o->width - kFieldWidth) / 2),
                               std::max(0, (o->height - kFieldHeight) / 2));
  }
  // After a resize the old picture has the wrong size, so the plain colour covers the output at
  // once. Otherwise the picture stays, and a bare commit is enough to apply the acknowledged
  // configure.
  if (resized || !o->picture) ShowPlain(o);
  else wl_surface_commit(o->surface);
  // A child learns its frame size on its command line, so a new size needs a new child. Start
  // stops the old one first.
  if (resized) StartChild(o, NowMs());
}
const ext_session_lock_surface_v1_listener kLockSurfaceListener = {&LockSurfaceConfigure};

void CoverOutput(Output* o) {
  // Called both when an output appears and when the lock is requested. Whichever comes second does
  // the work, and the surface test keeps an output from being covered twice.
  if (!lock.lock || o->surface) return;
  o->surface = wl_compositor_create_surface(lock.compositor);
  o->fieldSurface = wl_compositor_create_surface(lock.compositor);
  o->fieldSub = wl_subcompositor_get_subsurface(lock.subcompositor, o->fieldSurface, o->surface);
  // Commits of the field take effect by themselves; in synchronised mode they would be held back
  // until the lock surface is committed.
  wl_subsurface_set_desync(o->fieldSub);
  // No buffer is attached or committed here: the first content waits for the configure event this
  // request brings.
  o->lockSurface = ext_session_lock_v1_get_lock_surface(lock.lock, o->surface, o->output);
  ext_session_lock_surface_v1_add_listener(o->lockSurface, &kLockSurfaceListener, o);
}

// Gives the role objects back before the surfaces they belong to. The null tests allow for an
// output that was never covered, as when the program leaves before asking for the lock.
void DropOutput(Output* o) {
  o->child.Stop();
  if (o->lockSurface) ext_session_lock_surface_v1_destroy(o->lockSurface);
  if (o->fieldSub) wl_subsurface_destroy(o->fieldSub);
  if (o->fieldSurface) wl_surface_destroy(o->fieldSurface);
  if (o->surface) wl_surface_destroy(o->surface);
  FreeShm(&o->plain);
  for (ShmBuffer& b : o->field) FreeShm(&b);
  // The release request exists from wl_output version 3; older ones can only be destroyed on the
  // client side.
  if (o->version >= 3) wl_output_release(o->output);
  else wl_output_destroy(o->output);
}

void Locked(void*, ext_session_lock_v1*) { lock.locked = true; }
void Finished(void*, ext_session_lock_v1*) { lock.finished = true; }
const ext_session_lock_v1_listener kLockListener = {&Locked, &Finished};

// ---- keyboard ------------------------------------------------------------------

void Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  auto* seat = static_cast<Seat*>(data);
  // The descriptor belongs to this client, so it is closed on the refusal path too. The limit is
  // 64 * 1048576 = 67108864 bytes.
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0 || size > (64u << 20)) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  // Stops at the terminating zero, and at the end of the mapping if there is none.
  const size_t length = strnlen(static_cast<const char*>(text), size);
  xkb_keymap* fresh = xkb_keymap_new_from_buffer(lock.xkb, static_cast<const char*>(text), length,
                                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  // A keymap that does not compile leaves the one before in place.
  if (!fresh) return;
  // The new pair is complete before the old one is dropped, so a failure leaves the seat with a
  // usable keymap.
  xkb_state* state = xkb_state_new(fresh);
  if (!state) {
    xkb_keymap_unref(fresh);
    return;
  }
  if (seat->state) xkb_state_unref(seat->state);
  if (seat->keymap) xkb_keymap_unref(seat->keymap);
  seat->keymap = fresh;
  seat->state = state;
}

void Enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void Leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}

void Key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t pressed) {
  auto* seat = static_cast<Seat*>(data);
  if (pressed != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  const int64_t now = NowMs();
  // Without a keymap the key cannot be turned into text, but it still brings the field up.
  if (!seat->state) {
    lock.field->Wake(now);
    return;
  }
  // Wayland sends evdev codes, and XKB keycodes are 8 higher: the A key is 30 there and 38 here.
  const xkb_keycode_t code = key + 8;
  switch (xkb_state_key_get_one_sym(seat->state, code)) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: lock.field->Submit(now); return;
    case XKB_KEY_Escape: lock.field->Clear(now); return;
    case XKB_KEY_BackSpace: lock.field->Backspace(now); return;
    default: break;
  }
  char text[16];
  const int length = xkb_state_key_get_utf8(seat->state, code, text, sizeof text);
  // A length of 16 or more means the text was cut to fit, so it is not typed. Control characters
  // only wake the field: Ctrl+A gives 0x01. The cast matters where char is signed, because the
  // first byte of an accented letter, such as 0xC3, would otherwise be negative and fail the test.
  if (length > 0 && length < static_cast<int>(sizeof text) && static_cast<unsigned char>(text[0]) >= 0x20 &&
      text[0] != 0x7F)
    lock.field->Type(text, static_cast<size_t>(length), now);
  else lock.field->Wake(now);
  // The buffer held a piece of the password.
  WipeSecret(text, sizeof text);
}

void Modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
               uint32_t group) {
  auto* seat = static_cast<Seat*>(data);
  if (!seat->state) return;
  // The compositor sends the whole modifier state each time, so nothing is added up here. The
  // group goes in as the locked layout, the last argument.
  xkb_state_update_mask(seat->state, depressed, latched, locked, 0, 0, group);
  // The call gives -1 when the keymap has no such modifier; comparing with 0 makes that count as
  // off.
  lock.field->SetCapsLock(xkb_state_mod_name_is_active(seat->state, XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0);
}

// Wayland leaves key repeat to the client and none is done here, so a held key types one character
// and a held Backspace is one Backspace.
void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {&Keymap, &Enter, &Leave, &Key, &Modifiers, &RepeatInfo};

void PointerEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t) {
  // A null surface hides the pointer. It has to be set again on each enter, with that event's
  // serial.
  wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) lock.field->Wake(NowMs());
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
// The null entry stands for an event newer than version 5, the highest at which Global binds a
// seat, so it is not called.
const wl_pointer_listener kPointerListener = {&PointerEnter, &PointerLeave,     &PointerMotion,
                                              &PointerButton, &PointerAxis,     &PointerFrame,
                                              &PointerAxisSource, &PointerAxisStop, &PointerAxisDiscrete,
                                              nullptr};

void Capabilities(void* data, wl_seat* wlSeat, uint32_t caps) {
  auto* seat = static_cast<Seat*>(data);
  // A keyboard asked for while the seat had none (keyboards that come and
  // go, as virtual ones do) stays dead for good: each change of the seat
  // gets a new one.
  if (seat->keyboard) {
    wl_keyboard_release(seat->keyboard);
    seat->keyboard = nullptr;
  }
  if (caps & WL_SEAT_CAPABILITY_KEYBOARD) {
    seat->keyboard = wl_seat_get_keyboard(wlSeat);
    wl_keyboard_add_listener(seat->keyboard, &kKeyboardListener, seat);
  }
  // Unlike the keyboard, a pointer is kept for as long as the seat keeps the capability.
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !seat->pointer) {
    seat->pointer = wl_seat_get_pointer(wlSeat);
    wl_pointer_add_listener(seat->pointer, &kPointerListener, seat);
  } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && seat->pointer) {
    wl_pointer_release(seat->pointer);
    seat->pointer = nullptr;
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {&Capabilities, &SeatName};

// ---- globals -------------------------------------------------------------------

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  // wl_surface_damage_buffer needs version 4. An older compositor global is left unbound, and
  // CanLock then refuses.
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
    lock.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
    lock.subcompositor =
        static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    lock.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, ext_session_lock_manager_v1_interface.name) == 0) {
    lock.manager = static_cast<ext_session_lock_manager_v1*>(
        wl_registry_bind(registry, name, &ext_session_lock_manager_v1_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
    auto seat = std::make_unique<Seat>();
    seat->name = name;
    // Capped at what the listeners handle: an offer of 9 is bound at 5, an offer of 3 at 3.
    seat->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
    // The listener keeps the raw pointer, which stays good because moving the unique_ptr does not
    // move the Seat.
    wl_seat_add_listener(seat->seat, &kSeatListener, seat.get());
    lock.seats.push_back(std::move(seat));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    auto o = std::make_unique<Output>();
    o->name = name;
    o->version = std::min(version, 3u);
    o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, o->version));
    // Does nothing while no lock has been requested; an output plugged in later is covered
    // straight away.
    CoverOutput(o.get());
    lock.outputs.push_back(std::move(o));
  }
}

void GlobalRemove(void*, wl_registry*, uint32_t name) {
  for (auto it = lock.outputs.begin(); it != lock.outputs.end(); ++it)
    if ((*it)->name == name) {
      DropOutput(it->get());
      // The erase invalidates the iterator, so the method returns without another step.
      lock.outputs.erase(it);
      return;
    }
}
const wl_registry_listener kRegistryListener = {&Global, &GlobalRemove};

// The desktop's own locker, where ours cannot lock.
void AskDesktopLocker() {
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("loginctl", "loginctl", "lock-session", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // Waits for the command, since its exit status is the only sign of success. A missing loginctl
  // ends as 127 and is reported as well.
  if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::fputs("pivora-lock: loginctl lock-session did not succeed either\n", stderr);
}

// ---- the loop ------------------------------------------------------------------

// Locked means the compositor said so and every output shows our surface.
void ReportWhenLocked() {
  // With no outputs connected the loop below finds nothing uncovered, so the locked event alone is
  // enough.
  if (lock.reported || !lock.locked) return;
  for (auto& o : lock.outputs)
    if (!o->covered) return;
  lock.reported = true;
  wl_display_flush(lock.display);  // the commits reach the compositor first
  ReportLocked(lock.options.reportFd);
}

// Gives the milliseconds until the earliest timer, or a negative number when none is set. At time
// 1000 with next at 500, a restart due at 1200 lowers it to 200, and one due at 900 lowers it to
// 0.
int64_t NextTimeout(int64_t now) {
  int64_t next = lock.field->NextChangeMs(now);
  auto sooner = [&](int64_t at) {
    if (at < 0) return;
    const int64_t wait = std::max<int64_t>(0, at - now);
    if (next < 0 || wait < next) next = wait;
  };
  for (auto& o : lock.outputs) {
    sooner(o->restartAtMs);
    sooner(o->firstFrameByMs);
  }
  if (lock.drawDue) sooner(lock.lastDrawMs + kFieldFrameMs);
  return next;
}

void RunTimers(int64_t now) {
  for (auto& o : lock.outputs) {
    // ChildLost clears this timer and sets the restart a second ahead, so the test below does not
    // start a new child in the same pass.
    if (o->firstFrameByMs >= 0 && now >= o->firstFrameByMs) {
      std::fputs("pivora-lock: the picture child sent no frame; it is started again\n", stderr);
      ChildLost(o.get(), now);
    }
    if (o->restartAtMs >= 0 && now >= o->restartAtMs) {
      // Take is asked once per restart. When it refuses, the due time moves to the moment the
      // budget names, so the loop sleeps instead of spinning.
      if (o->budget.Take(now)) StartChild(o.get(), now);
      else o->restartAtMs = o->budget.NextAllowedMs(now);
    }
  }
}

// Loop's end when the connection broke: the compositor went away, or it
// dropped this client (a client that falls behind on its events is dropped).
constexpr int kConnectionLost = -1;

// One pass runs the timers, starts a check if one is due, redraws, sleeps in poll, then handles
// what arrived. It returns a lock status or kConnectionLost; the caller decides whether to
// reconnect.
int Loop(PamCheck* pam) {
  for (;;) {
    if (lock.finished) {
      std::fputs("pivora-lock: the compositor ended the lock: another locker holds the session\n", stderr);
      return kLockFinished;
    }
    int64_t now = NowMs();
    RunTimers(now);
    // One check at a time: the next try waits until Finish has joined the thread of the last.
    if (!pam->running() && lock.field->TryDue(now)) pam->Start(lock.field->text());
    UpdateField(now, false);

    // Fails while events are still queued, so they are dispatched first; otherwise poll could
    // sleep on top of them. Once it succeeds, it must be paired with one wl_display_read_events or
    // wl_display_cancel_read, which is why the error exits below cancel.
    while (wl_display_prepare_read(lock.display) != 0)
      if (wl_display_dispatch_pending(lock.display) < 0) return kConnectionLost;
    // EAGAIN only means the socket is full; what remains goes out on a later pass.
    if (wl_display_flush(lock.display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(lock.display);
      return kConnectionLost;
    }
    // Slots 0 and 1 are fixed and the children follow from 2. A child that is not running gives
    // -1, which poll ignores.
    std::vector<pollfd> fds{{wl_display_get_fd(lock.display), POLLIN, 0}, {pam->fd(), POLLIN, 0}};
    for (auto& o : lock.outputs) fds.push_back({o->child.fd(), POLLIN, 0});
    const int64_t timeout = NextTimeout(now);
    // Capped at a minute so that the value fits an int. Waking early does no harm, as the timers
    // are worked out anew.
    const int ready = poll(fds.data(), fds.size(), timeout < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeout, 60000)));
    // An interrupted poll goes on below: ready is negative, so the read is cancelled and no
    // revents are looked at.
    if (ready < 0 && errno != EINTR) {
      wl_display_cancel_read(lock.display);
      return kLockFailed;
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
      if (wl_display_read_events(lock.display) < 0) return kConnectionLost;
    } else {
      wl_display_cancel_read(lock.display);
    }
    if (wl_display_dispatch_pending(lock.display) < 0) return kConnectionLost;
    ReportWhenLocked();
    // Taken again because poll may have slept for a long time since the first reading.
    now = NowMs();
    if (ready > 0 && (fds[1].revents & POLLIN) && pam->running()) {
      const bool accepted = pam->Finish();
      lock.field->Answer(accepted, now);
      // Unlocking before the compositor has sent its locked event is a protocol error.
      if (accepted && lock.locked) {
        ext_session_lock_v1_unlock_and_destroy(lock.lock);
        lock.lock = nullptr;
        // Waits until the compositor has handled the unlock. If the process left with the request
        // unsent, the session would stay locked.
        wl_display_roundtrip(lock.display);
        ReportUnlocked(lock.options.reportFd);
        return kLockUnlocked;
      }
    }
    // Outputs may have come or gone during dispatch: match fds by descriptor.
    for (size_t i = 2; i < fds.size(); ++i) {
      // If a number was reused by a child started during dispatch, ReadChild merely finds nothing,
      // since Receive does not block.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || fds[i].fd < 0) continue;
      for (auto& o : lock.outputs)
        if (o->child.fd() == fds[i].fd) ReadChild(o.get(), now);
    }
  }
}

// A connection with its globals bound; false when the compositor cannot be
// reached.
bool Connect() {
  lock.display = wl_display_connect(nullptr);
  if (!lock.display) return false;
  lock.registry = wl_display_get_registry(lock.display);
  wl_registry_add_listener(lock.registry, &kRegistryListener, nullptr);
  // The registry sends its globals in answer to the request above, so after this round trip Global
  // has seen them and CanLock can judge.
  return wl_display_roundtrip(lock.display) >= 0;
}

void FreeProxy(void* proxy) {
  // Frees the client's side only and sends no request, which suits a connection that no longer
  // carries any.
  if (proxy) wl_proxy_destroy(static_cast<wl_proxy*>(proxy));
}

// Everything of a broken connection, freed here only: the compositor has
// already let go of it. The field, PAM and the keymap context stay.
void Disconnect() {
  for (auto& o : lock.outputs) {
    if (o->picture) wl_buffer_destroy(o->picture);
    DropOutput(o.get());
  }
  lock.outputs.clear();
  for (auto& seat : lock.seats) {
    FreeProxy(seat->keyboard);
    FreeProxy(seat->pointer);
    FreeProxy(seat->seat);
    if (seat->state) xkb_state_unref(seat->state);
    if (seat->keymap) xkb_keymap_unref(seat->keymap);
  }
  lock.seats.clear();
  for (void* proxy : {static_cast<void*>(lock.lock), static_cast<void*>(lock.manager), static_cast<void*>(lock.shm),
                      static_cast<void*>(lock.subcompositor), static_cast<void*>(lock.compositor),
                      static_cast<void*>(lock.registry)})
    FreeProxy(proxy);
  // Comes last, since the proxies freed above belong to this display.
  if (lock.display) wl_display_disconnect(lock.display);
  // Starting from defaults makes locked and finished false again, so the new connection has to
  // report them itself. The field and the painter are only pointed to; RunSessionLock owns them.
  Lock fresh;
  fresh.options = std::move(lock.options);
  fresh.xkb = lock.xkb;
  fresh.field = lock.field;
  fresh.painter = lock.painter;
  // Told once: the report's descriptor is closed, its number may be reused.
  fresh.reported = lock.reported;
  lock = std::move(fresh);
}

void AskForLock() {
  lock.lock = ext_session_lock_manager_v1_lock(lock.manager);
  ext_session_lock_v1_add_listener(lock.lock, &kLockListener, nullptr);
  // These outputs were announced before the lock existed, so CoverOutput had skipped them.
  // lock.lock must be set first, or it would skip them again.
  for (auto& o : lock.outputs) CoverOutput(o.get());
}

bool CanLock() { return lock.manager && lock.compositor && lock.subcompositor && lock.shm; }

}  // namespace

int RunSessionLock(const LockOptions& options) {
  lock.options = options;
  if (!Connect()) {
    std::fputs("pivora-lock: cannot reach the Wayland compositor\n", stderr);
    return kLockFailed;
  }
  // Tested ahead of CanLock, because only a missing lock protocol is answered by asking the
  // desktop's locker.
  if (!lock.manager) {
    std::fputs("pivora-lock: this compositor does not offer ext-session-lock-v1 "
               "(ext_session_lock_manager_v1), so Pivora cannot lock it; asking the desktop's own locker "
               "(loginctl lock-session)\n",
               stderr);
    AskDesktopLocker();
    return kLockNotOffered;
  }
  if (!CanLock()) {
    std::fputs("pivora-lock: the compositor lacks wl_compositor 4, wl_subcompositor or wl_shm\n", stderr);
    return kLockFailed;
  }
  // Declared before pam and field, so it is destroyed after both: the page is unmapped only when
  // the PAM thread has been joined.
  SecretPage secret;
  PamCheck pam;
  if (!secret.Allocate(kSecretSize) || !pam.ok()) {
    std::fputs("pivora-lock: out of memory\n", stderr);
    return kLockFailed;
  }
  PasswordField field(secret.data(), secret.size(), &WipeSecret);
  FieldPainter painter;
  lock.field = &field;
  lock.painter = &painter;
  lock.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  // Limits the reconnects, so a compositor that drops each new connection ends in kLockFailed and
  // not in an endless loop.
  RestartBudget reconnects;
  AskForLock();
  int status = Loop(&pam);
  // Dropped after the session was locked: it stays locked without us (the
  // compositor paints it), so this process takes it back as a new client,
  // as a second lock would take over an abandoned one.
  bool held = lock.locked;
  while (status == kConnectionLost && held) {
    Disconnect();
    // The break leaves status at kConnectionLost, which is turned into kLockFailed below.
    // Disconnect has to run before Connect, which overwrites the display pointer.
    if (!reconnects.Take(NowMs()) || !Connect() || !CanLock()) break;
    // What was typed stays: keys lost with the connection make it a wrong
    // password, which the field then says.
    std::fputs("pivora-lock: the compositor dropped the lock's connection; taking the session back\n", stderr);
    AskForLock();
    status = Loop(&pam);
    held = held || lock.locked;
  }
  if (status == kConnectionLost) {
    std::fputs("pivora-lock: the compositor went away\n", stderr);
    status = kLockFailed;
  }
  // Loop can return in the middle of a check. The thread is joined here, while the password's
  // memory still exists.
  if (pam.running()) pam.Finish();
  for (auto& o : lock.outputs) DropOutput(o.get());
  lock.outputs.clear();
  // Sends the destroy requests just queued; only after an unlock is the connection known to have
  // been working.
  if (status == kLockUnlocked) wl_display_flush(lock.display);
  // The field is a local that ends with this method, so the global must not keep its address.
  lock.field = nullptr;
  return status;
}

// GTK 3 dialog controls. Widgets sit in a GtkFixed at pixel positions worked
// out from dialog units; a style sheet takes away GTK's generous padding so
// the layout keeps the template's proportions. Input becomes posted messages:
// Enter presses the focused push button or else the default one, Escape is
// IDCANCEL, the close box is the system menu's Close. Tab follows the
// template's order, not GTK's order by position.
#include "platform/dialog/gtk_controls.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/font_families.h"
#include "platform/window/window.h"

namespace {

const char kStyleSheet[] =
    "entry { min-height: 0; padding: 0 2px; border: 1px solid #000; border-radius: 0; }\n"
    "button { min-height: 0; min-width: 0; padding: 0; }\n"
    "checkbutton { min-height: 0; padding: 0; }\n"
    "check { min-width: 10px; min-height: 10px; margin: 0 3px; }\n";
// Must agree with the entry rule in kStyleSheet: 1 pixel of border and 2 of padding make 3 on each
// side, 6 in all. MakeEdit takes it off the field's width.
constexpr int kEditFramePixels = 6;  // border and padding on both sides

// Handles what is waiting and returns without blocking. GTK gets no main loop of its own here: the
// program's event pump calls this, and so do the steps below that want their effect seen at once.
void PumpGtkEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Windows marks mnemonics with '&'; GTK with '_'.
std::string MnemonicText(const std::string& text) {
  // "Save && E&xit" becomes "Save & E_xit". A plain underscore is doubled, or GTK would take it
  // for a mnemonic mark.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      out += "__";
    } else if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') {
      out += '&';
      // Skips the second ampersand of the pair, which would otherwise be read as a mnemonic mark
      // of its own.
      ++i;
    } else {
      out += text[i] == '&' ? '_' : text[i];
    }
  }
  return out;
}

// The template's face as the families the GDI text uses for it, best first.
std::string JoinedFamilies(const std::string& faceName, const char* quote) {
  // The style sheet wants each family name in quotes and Pango wants them bare, so the caller
  // passes the quote mark. Both take a list parted by commas.
  std::string list;
  for (const std::string& family : FamilyList(faceName))
    list += (list.empty() ? "" : ",") + (quote + family + quote);
  return list;
}

// Every widget of the dialog draws in the template's font.
void UseDialogFont(const DialogTemplate& t) {
  // One provider serves all dialogs and its reference is kept for the next call. Loading a rule
  // replaces the one before, so rules do not pile up and the font of the dialog made last is in
  // force.
  static GtkCssProvider* css = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return provider;
  }();
  const std::string rule = "* { font-family: " + JoinedFamilies(t.faceName, "\"") +
                           "; font-size: " + std::to_string(t.pointSize) + "pt; }\n";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
}

DialogBaseUnits MeasureBaseUnits(GtkWidget* widget, const DialogTemplate& t) {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, JoinedFamilies(t.faceName, "").c_str());
  // Pango counts font sizes in 1/PANGO_SCALE of a point.
  pango_font_description_set_size(font, t.pointSize * PANGO_SCALE);
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  pango_layout_set_font_description(layout, font);
  int width = 0, height = 0;
  // With a width of 390 pixels, 390 / 26 is 15 and (15 + 1) / 2 is 8, which is 7.5 rounded up. The
  // lower bound of 1 keeps an unmeasurable font from giving units of zero.
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  pango_font_description_free(font);
  // The average of the 52 letters, rounded, as Windows works it out.
  return DialogBaseUnits{std::max(1, (width / 26 + 1) / 2), std::max(1, height)};
}

// The caller owns the returned pixbuf and must drop its reference once a widget or window has
// taken its own.
GdkPixbuf* IconPixbuf(const IconResource& icon) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x) {
      const uint32_t argb = icon.argb[static_cast<size_t>(y) * icon.width + x];
      // Rows are stepped by the stride, which may be larger than width * 4. The bytes go in as
      // red, green, blue, alpha: 0xFF102030 is stored as 10 20 30 FF.
      guchar* p = pixels + y * stride + x * 4;
      p[0] = (argb >> 16) & 0xFF;
      p[1] = (argb >> 8) & 0xFF;
      p[2] = argb & 0xFF;
      p[3] = argb >> 24;
    }
  return pixbuf;
}

gboolean DrawBlack(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  // TRUE ends the draw signal here, so no further handler paints over the black.
  return TRUE;
}

class GtkControls : public DialogControls {
 public:
  GtkControls(HWND owner, const DialogTemplate& dialogTemplate);
  ~GtkControls() override;
  bool HasControl(int id) const override { return items_.count(id) != 0; }
  void SetText(int id, const std::string& text) override;
  std::string GetText(int id) const override;
  void SetCheck(int id, bool checked) override;
  bool GetCheck(int id) const override;
  void Show() override;
  std::string ChooseFolder(const std::string& title, const std::string& startFolder) override;

 private:
  // One control and its widget. Signal handlers receive the address of an Item, so Items live on
  // the heap and must not move while their widgets exist; `owner` leads a static handler back to
  // the dialog.
  struct Item {
    ControlTemplate control;
    GtkWidget* widget = nullptr;
    int textWidth = 0;  // pixels an edit field's text may fill
    GtkControls* owner = nullptr;
  };
  GtkWidget* MakeWidget(Item* item);
  GtkWidget* MakeEdit(Item* item);
  static void OnClicked(GtkButton*, gpointer data);
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data);
  static void OnInsertText(GtkEditable* editable, gchar* text, gint length, gint* position, gpointer data);
  static bool Fits(const Item* item, const std::string& text);
  void MoveFocus(bool backwards);
  // The push button with the focus, or null.
  const Item* FocusedButton() const;

  HWND owner_;
  GtkWidget* window_ = nullptr;
  DialogBaseUnits units_{1, 1};
  // What Enter sends when no push button has the focus. It stays IDOK unless the template has a
  // DefPushButton; with several, the last one counts.
  int defaultId_ = IDOK;
  // Owns the items in template order, including those without an id. MoveFocus and Show depend on
  // this order.
  std::vector<std::unique_ptr<Item>> all_;
  // Borrowed pointers into all_, for controls with an id of 0 or more.
  std::map<int, Item*> items_;
};

// The units must be measured before the loop, because every position and size, and the text width
// that MakeEdit works out, come from them.
GtkControls::GtkControls(HWND owner, const DialogTemplate& t) : owner_(owner) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), t.caption.c_str());
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  UseDialogFont(t);
  units_ = MeasureBaseUnits(window_, t);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, units_.X(t.cx), units_.Y(t.cy));
  gtk_container_add(GTK_CONTAINER(window_), fixed);
  for (const ControlTemplate& control : t.controls) {
    auto item = std::make_unique<Item>();
    item->control = control;
    item->owner = this;
    if (control.kind == ControlKind::DefPushButton) defaultId_ = control.id;
    GtkWidget* widget = MakeWidget(item.get());
    item->widget = widget;
    gtk_fixed_put(GTK_FIXED(fixed), widget, units_.X(control.x), units_.Y(control.y));
    // Icons keep their own pixel size. Other controls get the template's size, with a height of at
    // least one pixel so that a flat line still shows.
    if (control.kind != ControlKind::Icon)
      gtk_widget_set_size_request(widget, units_.X(control.cx), std::max(1, units_.Y(control.cy)));
    // If two controls share an id, the later one answers the dialog calls; both stay in all_ and
    // on the screen.
    if (control.id >= 0) items_[control.id] = item.get();
    all_.push_back(std::move(item));
  }
  if (const IconResource* icon = FindIcon(100)) {
    GdkPixbuf* pixbuf = IconPixbuf(*icon);
    gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
    // The window holds its own reference, so ours is dropped.
    g_object_unref(pixbuf);
  }
  gtk_window_move(GTK_WINDOW(window_), units_.X(t.x), units_.Y(t.y));
  // This handler runs before the window passes the key to the focused widget, which lets OnKey
  // take Enter, Escape and Tab away from the entries and buttons.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
}

GtkControls::~GtkControls() {
  // The widgets go first, while the Items their handlers point to are still alive; the members are
  // destroyed only after this body. Pumping then lets the window vanish from the screen without
  // waiting for the next event round.
  gtk_widget_destroy(window_);
  PumpGtkEvents();
}

GtkWidget* GtkControls::MakeWidget(Item* item) {
  const ControlTemplate& c = item->control;
  switch (c.kind) {
    case ControlKind::Icon: {
      const IconResource* icon = FindIcon(std::atoi(c.text.c_str()));
      // An unknown icon number gives an empty image, so the caller always has a widget to place.
      if (!icon) return gtk_image_new();
      GdkPixbuf* pixbuf = IconPixbuf(*icon);
      GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
      g_object_unref(pixbuf);
      return image;
    }
    case ControlKind::StaticText: {
      // With CF_NOPREFIX an ampersand is ordinary text; otherwise it marks the mnemonic and has to
      // be translated first.
      GtkWidget* label = (c.flags & CF_NOPREFIX) ? gtk_label_new(c.text.c_str())
                                                 : gtk_label_new_with_mnemonic(MnemonicText(c.text).c_str());
      gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
      gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
      gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
      return label;
    }
    case ControlKind::BlackRect: {
      GtkWidget* area = gtk_drawing_area_new();
      g_signal_connect(area, "draw", G_CALLBACK(DrawBlack), nullptr);
      return area;
    }
    case ControlKind::Edit: return MakeEdit(item);
    case ControlKind::AutoCheckBox: {
      GtkWidget* box = gtk_check_button_new_with_label(c.text.c_str());
      // Right-to-left direction moves the box to the right of its label, which is what text on the
      // left asks for.
      if (c.flags & CF_LEFTTEXT) gtk_widget_set_direction(box, GTK_TEXT_DIR_RTL);
      return box;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      GtkWidget* button = gtk_button_new_with_mnemonic(MnemonicText(c.text).c_str());
      g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), item);
      return button;
    }
  }
  return gtk_label_new("");
}

GtkWidget* GtkControls::MakeEdit(Item* item) {
  GtkWidget* entry = gtk_entry_new();
  // GTK does not make a widget smaller than its own minimum, and an entry's default is many
  // characters wide. One character lets the template's width decide.
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
  gtk_entry_set_has_frame(GTK_ENTRY(entry), (item->control.flags & CF_BORDER) != 0);
  if (item->control.flags & CF_PASSWORD) {
    gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
    gtk_entry_set_invisible_char(GTK_ENTRY(entry), '*');
  }
  if (item->control.flags & CF_AUTOHSCROLL) {
    gtk_entry_set_max_length(GTK_ENTRY(entry), kScrollingEditLimit);
    // A scrolling field is limited by length alone, so it gets no OnInsertText handler and its
    // textWidth stays unused.
    return entry;
  }
  // With a field 100 pixels wide, 94 are left for the text. Fits compares against this value.
  item->textWidth = units_.X(item->control.cx) - kEditFramePixels;
  g_signal_connect(entry, "insert-text", G_CALLBACK(OnInsertText), item);
  return entry;
}

bool GtkControls::Fits(const Item* item, const std::string& text) {
  // The limit counts bytes, because the callers' buffers do: 40 characters of two bytes each make
  // 80 and are refused, however narrow they are.
  if (text.size() > static_cast<size_t>(kDialogTextBuffer - 1)) return false;
  std::string shown = text;
  // A password is measured as it is displayed, one asterisk for each character and not for each
  // byte.
  if (item->control.flags & CF_PASSWORD) shown.assign(g_utf8_strlen(text.c_str(), -1), '*');
  // A layout made from the widget uses the widget's own font, so the width matches what the entry
  // will draw.
  PangoLayout* layout = gtk_widget_create_pango_layout(item->widget, shown.c_str());
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  return width <= item->textWidth;
}

// Keeps as much of the insertion as fits the field, whole characters only.
void GtkControls::OnInsertText(GtkEditable* editable, gchar* text, gint length, gint* position, gpointer data) {
  Item* item = static_cast<Item*>(data);
  // GTK passes a negative length for text that ends at its terminator.
  const std::string insert(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
  const std::string current = gtk_entry_get_text(GTK_ENTRY(editable));
  // GTK gives the position in characters, while std::string inserts by bytes. After one two-byte
  // character the position is 1 and the offset 2.
  const char* at = g_utf8_offset_to_pointer(current.c_str(), *position);
  const size_t offset = static_cast<size_t>(at - current.c_str());
  size_t fit = 0;
  // Tries the insertion one character longer each time, set into the whole current text. If "abc"
  // is pasted and only "ab" still fits, the loop ends with fit at 2.
  for (size_t next = 0; next < insert.size();) {
    next = static_cast<size_t>(g_utf8_next_char(insert.c_str() + next) - insert.c_str());
    std::string candidate = current;
    candidate.insert(offset, insert, 0, next);
    if (!Fits(item, candidate)) break;
    fit = next;
  }
  // Everything fits, so the signal goes on and the entry's default handler does the insertion.
  if (fit == insert.size()) return;
  // Without this the default handler, which runs after this one, would still insert the full text.
  g_signal_stop_emission_by_name(editable, "insert-text");
  gtk_widget_error_bell(GTK_WIDGET(editable));
  if (fit == 0) return;
  // The shortened insertion raises the same signal again. Blocking the handler keeps it from being
  // measured a second time.
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(OnInsertText), data);
  // This moves *position past the inserted part, so the caller puts the cursor after it.
  gtk_editable_insert_text(editable, insert.c_str(), static_cast<gint>(fit), position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(OnInsertText), data);
}

void GtkControls::OnClicked(GtkButton*, gpointer data) {
  const Item* item = static_cast<Item*>(data);
  // Posted, not sent: the answer may close the dialog and destroy this button, which must not
  // happen while GTK is still inside its signal.
  PostMessage(item->owner->owner_, WM_COMMAND, static_cast<WPARAM>(item->control.id), 0);
}

gboolean GtkControls::OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  GtkControls* self = static_cast<GtkControls*>(data);
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
      // A focused push button wins over the default one, so Enter on Cancel cancels.
      const Item* button = self->FocusedButton();
      PostMessage(self->owner_, WM_COMMAND, static_cast<WPARAM>(button ? button->control.id : self->defaultId_), 0);
      return TRUE;
    }
    case GDK_KEY_Escape: PostMessage(self->owner_, WM_COMMAND, IDCANCEL, 0); return TRUE;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
      // Shift with Tab may arrive as a key of its own or as Tab with the shift state set; both go
      // backwards.
      self->MoveFocus(event->keyval == GDK_KEY_ISO_Left_Tab || (event->state & GDK_SHIFT_MASK) != 0);
      return TRUE;
    default: return FALSE;
  }
}

void GtkControls::MoveFocus(bool backwards) {
  std::vector<GtkWidget*> stops;
  // Stays -1 when the focus is on no tab stop; NextTabStop then picks the first or the last.
  int at = -1;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
  for (const auto& item : all_)
    if (item->control.flags & CF_TABSTOP) {
      if (item->widget == focus) at = static_cast<int>(stops.size());
      stops.push_back(item->widget);
    }
  // NextTabStop cannot work with a count of zero.
  if (stops.empty()) return;
  gtk_widget_grab_focus(stops[NextTabStop(at, static_cast<int>(stops.size()), backwards)]);
}

// Check boxes do not count as push buttons, so Enter on one of them presses the default button.
const GtkControls::Item* GtkControls::FocusedButton() const {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
  for (const auto& item : all_)
    if (item->widget == focus &&
        (item->control.kind == ControlKind::PushButton || item->control.kind == ControlKind::DefPushButton))
      return item.get();
  return nullptr;
}

gboolean GtkControls::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  PostMessage(static_cast<GtkControls*>(data)->owner_, WM_SYSCOMMAND, SC_CLOSE, 0);
  return TRUE;  // the dialog decides; the window stays until it is destroyed
}

void GtkControls::SetText(int id, const std::string& text) {
  // at() throws on an unknown id; callers ask HasControl first, as the dialog item calls do. The
  // same holds for the three methods below.
  Item* item = items_.at(id);
  if (GTK_IS_ENTRY(item->widget)) {
    // Text put in by the program is kept whole, as Windows keeps it.
    g_signal_handlers_block_by_func(item->widget, reinterpret_cast<gpointer>(OnInsertText), item);
    gtk_entry_set_text(GTK_ENTRY(item->widget), text.c_str());
    g_signal_handlers_unblock_by_func(item->widget, reinterpret_cast<gpointer>(OnInsertText), item);
  } else if (GTK_IS_LABEL(item->widget)) {
    // Sets the text literally: an ampersand or underscore in it marks no mnemonic.
    gtk_label_set_text(GTK_LABEL(item->widget), text.c_str());
  } else if (GTK_IS_BUTTON(item->widget)) {
    gtk_button_set_label(GTK_BUTTON(item->widget), text.c_str());
  }
}

std::string GtkControls::GetText(int id) const {
  const Item* item = items_.at(id);
  if (GTK_IS_ENTRY(item->widget)) return gtk_entry_get_text(GTK_ENTRY(item->widget));
  // GTK leaves the mnemonic mark out, so a label made from "&Name" reads back as "Name".
  if (GTK_IS_LABEL(item->widget)) return gtk_label_get_text(GTK_LABEL(item->widget));
  if (GTK_IS_BUTTON(item->widget)) return item->control.text;
  return std::string();
}

void GtkControls::SetCheck(int id, bool checked) {
  Item* item = items_.at(id);
  // Only check boxes are toggle buttons here; for other controls the call does nothing, and
  // GetCheck answers false.
  if (GTK_IS_TOGGLE_BUTTON(item->widget)) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(item->widget), checked);
}

bool GtkControls::GetCheck(int id) const {
  const Item* item = items_.at(id);
  return GTK_IS_TOGGLE_BUTTON(item->widget) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(item->widget));
}

// Shows the window with the focus on the first tab stop.
void GtkControls::Show() {
  gtk_widget_show_all(window_);
  for (const auto& item : all_)
    if (item->control.flags & CF_TABSTOP) {
      gtk_widget_grab_focus(item->widget);
      break;
    }
  gtk_window_present(GTK_WINDOW(window_));
  // Gets the window on the screen before Create returns to its caller.
  PumpGtkEvents();
}

// The desktop's own chooser where it has one (a portal), else GTK's; modal,
// so the dialog under it takes no input until it is answered.
std::string GtkControls::ChooseFolder(const std::string& title, const std::string& startFolder) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title.c_str(), GTK_WINDOW(window_),
                                                              GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", "_Cancel");
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  // Only folders with a local path are offered, since the result is handed back as a host path.
  gtk_file_chooser_set_local_only(files, TRUE);
  if (!startFolder.empty()) gtk_file_chooser_set_current_folder(files, startFolder.c_str());
  std::string chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    // Even an accepted chooser can have no file name to give; the result then stays empty, as
    // after a cancel. The returned string belongs to us and is freed.
    if (gchar* name = gtk_file_chooser_get_filename(files)) {
      chosen = name;
      g_free(name);
    }
  }
  // The native chooser is a plain object and not a widget, so it is released by reference and not
  // destroyed as a window is.
  g_object_unref(chooser);
  PumpGtkEvents();
  return chosen;
}

}  // namespace

bool GtkDialogsAvailable() {
  // Tried once, and the answer is kept: a failed start is not repeated, and the style sheet and
  // the event pump are added a single time.
  static const bool available = [] {
    // Without a display gtk_init_check returns false, where gtk_init would end the program.
    if (!gtk_init_check(nullptr, nullptr)) return false;
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kStyleSheet, -1, nullptr);
    // The font rule of UseDialogFont has the same priority, but the two set different properties
    // and so do not override each other.
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    AddEventPump(PumpGtkEvents);
    return true;
  }();
  return available;
}

std::unique_ptr<DialogControls> MakeGtkControls(HWND owner, const DialogTemplate& dialogTemplate) {
  // Null makes CreateDialogControls fall back to the headless set.
  if (!GtkDialogsAvailable()) return nullptr;
  return std::make_unique<GtkControls>(owner, dialogTemplate);
}

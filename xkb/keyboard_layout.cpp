/*
 * Turns an XKB keymap into labels for the keys whose caps differ from the US layout. OfDesktop()
 * tries the live X keymap, the environment and the system file in that order, while Named()
 * compiles a layout from its names. Both routes end in LabelsOf(), which takes the layout group
 * the state gives for each key and compares the label with that of a US keymap compiled for the
 * purpose.
 */
#include "xkb/keyboard_layout.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

namespace tolvaren {
namespace {

// The evdev codes a keyboard's keys have; X keycodes are these + 8.
constexpr unsigned kLastEvdevKey = 247;
// The Q key of a US keyboard, evdev code 16, is thus keycode 24.
constexpr xkb_keycode_t kEvdevToXkb = 8;

// The xkb objects are counted references, and each pointer gives up the one it holds.
struct ContextFree {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapFree {
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct StateFree {
  void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
struct ConnectionFree {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Context = std::unique_ptr<xkb_context, ContextFree>;
using Keymap = std::unique_ptr<xkb_keymap, KeymapFree>;
using State = std::unique_ptr<xkb_state, StateFree>;

// The flag keeps libxkbcommon from filling names left null, such as the options, from XKB_DEFAULT_
// variables. Otherwise the environment could alter the US keymap that serves as reference.
Context NewContext() { return Context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES)); }

// A list such as "fr,us" gives a keymap with several layout groups. The result is null when the
// names do not compile.
Keymap CompileNamed(xkb_context* context, const std::string& layout, const std::string& variant) {
  xkb_rule_names names{};
  names.rules = "evdev";
  names.layout = layout.c_str();
  names.variant = variant.empty() ? nullptr : variant.c_str();
  return Keymap(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

// What a dead key prints on its cap: the accent on its own.
xkb_keysym_t SpacingAccentOf(xkb_keysym_t sym) {
  // A dead key's symbol stands for no character of its own, so CapLabel() would find nothing to
  // print without this mapping. Other symbols pass through unchanged.
  switch (sym) {
    case XKB_KEY_dead_grave: return XKB_KEY_grave;
    case XKB_KEY_dead_acute: return XKB_KEY_acute;
    case XKB_KEY_dead_circumflex: return XKB_KEY_asciicircum;
    case XKB_KEY_dead_tilde: return XKB_KEY_asciitilde;
    case XKB_KEY_dead_macron: return XKB_KEY_macron;
    case XKB_KEY_dead_breve: return XKB_KEY_breve;
    case XKB_KEY_dead_abovedot: return XKB_KEY_abovedot;
    case XKB_KEY_dead_diaeresis: return XKB_KEY_diaeresis;
    case XKB_KEY_dead_abovering: return XKB_KEY_degree;
    case XKB_KEY_dead_doubleacute: return XKB_KEY_doubleacute;
    case XKB_KEY_dead_caron: return XKB_KEY_caron;
    case XKB_KEY_dead_cedilla: return XKB_KEY_cedilla;
    case XKB_KEY_dead_ogonek: return XKB_KEY_ogonek;
    default: return sym;
  }
}

// Only a level with exactly one symbol counts; none or several give NoSymbol. The array belongs to
// the keymap, so just the value is returned.
xkb_keysym_t SymAt(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t layout, xkb_level_index_t level) {
  const xkb_keysym_t* syms = nullptr;
  const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout, level, &syms);
  return count == 1 ? syms[0] : XKB_KEY_NoSymbol;
}

// The cap label of a key in one layout of a keymap, empty when the key
// prints nothing. Letters show as capitals (the shifted symbol is the
// capital of the plain one); other symbols as they are.
std::string CapLabel(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t layout) {
  xkb_keysym_t sym = SpacingAccentOf(SymAt(keymap, key, layout, 0));
  if (sym == XKB_KEY_NoSymbol) return {};
  const xkb_keysym_t upper = xkb_keysym_to_upper(sym);
  // The capital is used only if Shift really gives it. On a German keyboard ü has Ü at level 1 and
  // shows as Ü; the French é has the digit 2 there and stays é.
  if (upper != sym && SymAt(keymap, key, layout, 1) == upper) sym = upper;
  // This is 0 for a symbol without a character, which the range check below rejects along with the
  // controls.
  const std::uint32_t character = xkb_keysym_to_utf32(sym);
  // Controls, the space and keys without a character keep their names.
  if (character <= 0x20 || (character >= 0x7F && character <= 0xA0)) return {};
  char text[8] = {};
  // The returned size includes the terminating zero, so 1 means an empty text, and 0 or less a
  // failure.
  if (xkb_keysym_to_utf8(sym, text, sizeof text) <= 1) return {};
  return text;
}

std::map<unsigned, std::string> LabelsOf(xkb_keymap* keymap, xkb_state* state) {
  std::map<unsigned, std::string> labels;
  const Context context = NewContext();
  // If the US keymap cannot be built, nothing is filtered out and each printable key gets a label.
  const Keymap us = context ? CompileNamed(context.get(), "us", {}) : Keymap();
  for (unsigned evdev = 1; evdev <= kLastEvdevKey; ++evdev) {
    const xkb_keycode_t key = evdev + kEvdevToXkb;
    // Asked for each key, since keys may have fewer groups than the keymap. A key without any
    // layout gives XKB_LAYOUT_INVALID.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state, key);
    if (layout == XKB_LAYOUT_INVALID) continue;
    std::string label = CapLabel(keymap, key, layout);
    if (label.empty()) continue;
    // Compares what is printed, not the symbols. In French, key 16 gives "A" against the US "Q"
    // and is kept; in German both give "Q" and it is left out.
    if (us && CapLabel(us.get(), key, 0) == label) continue;
    labels.emplace(evdev, std::move(label));
  }
  return labels;
}

// Trailing blanks and a carriage return go first, so that a closing quote before them is
// recognised. One pair of matching quotes is then removed; a single quote character alone stays.
std::string Unquoted(std::string_view value) {
  while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// An unset variable and an empty one look the same to the callers.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// As a friend of KeyboardLayout it can use the private constructor, which keeps the xkb types out
// of the header.
struct KeyboardLayoutBuilder {
  static KeyboardLayout FromKeymap(xkb_keymap* keymap, xkb_state* state) {
    return KeyboardLayout(LabelsOf(keymap, state));
  }

  // The core keyboard's keymap and its present layout group on the X display.
  static std::optional<KeyboardLayout> FromXDisplay() {
    if (Environment("DISPLAY").empty()) return std::nullopt;
    const std::unique_ptr<xcb_connection_t, ConnectionFree> connection(xcb_connect(nullptr, nullptr));
    if (!connection || xcb_connection_has_error(connection.get())) return std::nullopt;
    // The extension has to be set up on this connection before the keyboard's id, keymap and state
    // can be asked for.
    if (!xkb_x11_setup_xkb_extension(connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
      return std::nullopt;
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection.get());
    const Context context = NewContext();
    if (device < 0 || !context) return std::nullopt;
    const Keymap keymap(
        xkb_x11_keymap_new_from_device(context.get(), connection.get(), device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return std::nullopt;
    // This state carries the group active on the device: with "us,fr" switched to French, the
    // French labels are shown.
    const State state(xkb_x11_state_new_from_device(keymap.get(), connection.get(), device));
    if (!state) return std::nullopt;
    return FromKeymap(keymap.get(), state.get());
  }
};

KeyboardLayout KeyboardLayout::Named(const std::string& layout, const std::string& variant) {
  const Context context = NewContext();
  if (!context || layout.empty()) return {};
  const Keymap keymap = CompileNamed(context.get(), layout, variant);
  if (!keymap) return {};
  // A new state starts in the first group, so "fr,us" gives the French labels.
  const State state(xkb_state_new(keymap.get()));
  if (!state) return {};
  return KeyboardLayoutBuilder::FromKeymap(keymap.get(), state.get());
}

KeyboardLayout KeyboardLayout::OfDesktop() {
  // Any keymap read from X ends the search, even one without labels, as on a US desktop. In the
  // same way, a layout set in the environment is final even if it does not compile.
  if (std::optional<KeyboardLayout> shown = KeyboardLayoutBuilder::FromXDisplay()) return std::move(*shown);
  if (const std::string layout = Environment("XKB_DEFAULT_LAYOUT"); !layout.empty())
    return Named(layout, Environment("XKB_DEFAULT_VARIANT"));
  // A missing file leaves both names empty, and Named() then returns no labels.
  const LayoutNames system = ReadLayoutNames("/etc/default/keyboard");
  return Named(system.layout, system.variant);
}

std::optional<std::string> KeyboardLayout::LabelOfEvdevKey(unsigned evdevCode) const {
  const auto it = labels_.find(evdevCode);
  if (it == labels_.end()) return std::nullopt;
  return it->second;
}

// When a name is assigned twice, the later line wins. A commented assignment such as
// "#XKBLAYOUT=us" has "#XKBLAYOUT" as its name and matches nothing.
LayoutNames ReadLayoutNames(const std::string& path) {
  LayoutNames names;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::string_view text(line);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // 7 is the length of "export " with its space.
    if (text.starts_with("export ")) text.remove_prefix(7);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = text.substr(0, equals);
    if (name == "XKBLAYOUT") names.layout = Unquoted(text.substr(equals + 1));
    if (name == "XKBVARIANT") names.variant = Unquoted(text.substr(equals + 1));
  }
  return names;
}

}  // namespace tolvaren

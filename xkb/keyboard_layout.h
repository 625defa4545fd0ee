// The user's keyboard layout, as the labels it gives the keys.
//
// Only what is shown follows the layout: key codes, profile files and the
// keyboard's memory do not. Standard C++ and libxkbcommon; no Qt.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace tolvaren {

class KeyboardLayout {
 public:
  // No labels: every key keeps its own name (the US layout).
  KeyboardLayout() = default;

  // The layout in use on this desktop: the live keymap of the X display
  // (XWayland follows the compositor's layout), else XKB_DEFAULT_LAYOUT and
  // XKB_DEFAULT_VARIANT, else XKBLAYOUT and XKBVARIANT of
  // /etc/default/keyboard; none of them: no labels.
  static KeyboardLayout OfDesktop();
  // A layout by its XKB names ("fr", "de" with variant "nodeadkeys", ...);
  // no labels when the layout cannot be compiled.
  static KeyboardLayout Named(const std::string& layout, const std::string& variant = {});

  // The label of the key with this evdev code: the layout's symbol without
  // modifiers, in upper case as keycaps print it, for keys where it differs
  // from the US layout's and is printable; nullopt for the others.
  std::optional<std::string> LabelOfEvdevKey(unsigned evdevCode) const;

  // Every key the layout labels differently, by evdev code.
  const std::map<unsigned, std::string>& Labels() const { return labels_; }

 private:
  explicit KeyboardLayout(std::map<unsigned, std::string> labels) : labels_(std::move(labels)) {}
  friend struct KeyboardLayoutBuilder;

  std::map<unsigned, std::string> labels_;
};

// XKBLAYOUT and XKBVARIANT of a file in the format of /etc/default/keyboard
// (shell assignments, values optionally quoted); empty when missing.
struct LayoutNames {
  std::string layout;
  std::string variant;
};
LayoutNames ReadLayoutNames(const std::string& path);

}  // namespace tolvaren

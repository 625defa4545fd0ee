// Skin layout files: geometry values and the placement of controls.
//
// A geometry value is "x,y,w,h" in pixels of the dialog's client area. A missing
// key or file reads as "1,1,1,1,x"; an image button placed at x = 1, y = 1 is
// one the skin does not use, and it is disabled.
//
// The placement functions work on the two small interfaces below, which the
// widgets implement; they hold no state and only read the skin file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tolvaren {

inline constexpr std::string_view kSkinButtonSection = "BUTTONINFO";
inline constexpr std::string_view kSkinArrowSection = "BUTTONINFO2";
inline constexpr std::string_view kSkinScreenSection = "SCREEN";
inline constexpr std::string_view kSkinGeometryDefault = "1,1,1,1,x";
// Where the main dialog's link button leads when its skin names no address.
inline constexpr std::string_view kDefaultLinkAddress = "https://halvoren.example/";

struct SkinRect {
  int x = 1;
  int y = 1;
  int w = 1;
  int h = 1;
  bool operator==(const SkinRect&) const = default;
  // The mark of a control the skin does not use.
  bool Unused() const { return x == 1 && y == 1; }
};

// Parses "x,y,w,h"; text after the fourth number is ignored. Numbers that are
// missing or unreadable keep the default 1.
SkinRect ParseSkinRect(std::string_view value);
// Reads key of section in the skin file with the default "1,1,1,1,x".
SkinRect ReadSkinRect(const std::filesystem::path& ini, std::string_view section,
                      std::string_view key);

// Any control a skin places.
class SkinControl {
 public:
  virtual ~SkinControl() = default;
  // Moves and sizes the control (no repaint needed).
  virtual void SetSkinGeometry(const SkinRect& rect) = 0;
  // Moves the control, keeping its size, and repaints it.
  virtual void MoveSkinControl(int x, int y) = 0;
};

// A button whose face in each state is cut from a full-dialog picture.
class SkinImageButton : public SkinControl {
 public:
  // The face offset: the button shows the part of its state pictures whose
  // top-left corner is (x - 1, y - 1).
  virtual void SetFaceOffset(int x, int y) = 0;
  // Disables the button (a control the skin does not use).
  virtual void DisableSkinButton() = 0;
};

// Image button: placed at its rectangle with the face offset (x, y), so that its
// face is the part of the dialog's state pictures under it; disabled when x = 1
// and y = 1. Returns the rectangle read.
SkinRect PlaceImageButton(SkinImageButton& button, const std::filesystem::path& ini,
                          std::string_view section, std::string_view key);
// Any control: placed at its rectangle.
SkinRect PlaceControl(SkinControl& control, const std::filesystem::path& ini,
                      std::string_view section, std::string_view key);
// Any control: moved to the rectangle's corner, keeping its size.
SkinRect PlaceControlAt(SkinControl& control, const std::filesystem::path& ini,
                        std::string_view section, std::string_view key);
// Arrow button: placed at the rectangle of key, with the face offset given by
// key2 of section2 (only x and y of that value count).
SkinRect PlaceArrowButton(SkinImageButton& button, const std::filesystem::path& ini,
                          std::string_view section, std::string_view key,
                          std::string_view section2, std::string_view key2);

// The [SCREEN] section: background picture, shape mask (default: the background)
// and, in the main dialog's skin, the link address.
struct SkinScreen {
  std::string main;
  std::string mask;
  std::string link;
};
SkinScreen ReadSkinScreen(const std::filesystem::path& ini);

// A picture named in a skin file, resolved in the folder of that skin file.
// Names that are absolute or climb out of the folder ("..") resolve to an empty
// path, as a missing picture would.
std::filesystem::path ResolveSkinPicture(const std::filesystem::path& ini, std::string_view name);

// Skin key of a key button of the keyboard picture: "KEY_" and the key's table row
// in three upper-case hexadecimal digits.
std::string KeyButtonSkinKey(int row);

}  // namespace tolvaren

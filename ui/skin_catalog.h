// What each skinned window takes from the skin: the controls it places (id,
// skin key, how the key is read, what kind of control it is) and the pictures
// it loads. The windows, the skin viewer and the skin checks all read these
// tables, so a key or picture that a window uses is known to exist in the
// shipped skin.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/text_keys.h"

namespace tolvaren {

// How a control's skin key is read (see files/skin.h).
enum class SkinReader {
  kImageButton,  // PlaceImageButton
  kControl,      // PlaceControl
  kControlAt,    // PlaceControlAt: an alternative corner for a placed control
  kArrowButton,  // PlaceArrowButton, face offset from [BUTTONINFO2]
  // An image button whose faces lie elsewhere in the state pictures than
  // the button stands: its rectangle from [BUTTONINFO], its face offset from
  // the same key in [BUTTONINFO2] (D1..D6, which stand where F1..F4 do).
  kSpriteButton,
};

enum class ControlKind {
  kImageButton,       // CPngButton, face from the window's state pictures
  kLabel,             // ColorStatic
  kPicture,           // CPngButton showing one picture file (toggle images)
  kSlider,            // CBitmapSlider
  kColorButton,       // CSkinColorBtn
  kComboBox,          // drop-down list
  kEditableComboBox,  // drop-down list with an edit field
  kEdit,
  kList,
  kCheckBox,
};

// Composite editor pages a control belongs to (bit set); 0 = every page.
enum SkinPage : unsigned {
  kAllPages = 0,
  kKeyPage = 1u << 0,
  kMacroPage = 1u << 1,
  kMediaPage = 1u << 2,
  kFunctionPage = 1u << 3,
};

struct SkinControlEntry {
  int id;
  std::string key;
  SkinReader reader;
  ControlKind kind;
  // The caption the window draws over the face, or the label's text: the
  // language text captionText, with `caption` as the text where there is
  // none. All empty when the picture itself carries the look.
  TextKey captionText = {};
  std::string caption = {};
  // Picture file shown by a kPicture control when the window opens.
  std::string picture = {};
  unsigned pages = kAllPages;
};

// The full-window state pictures of a window class, by file name in Skins/.
struct StateFiles {
  std::string normal;
  std::string hover;
  std::string pressed;
  std::string disabled;
  std::string extra;
};

struct SkinWindowTable {
  int templateId;
  std::string_view name;     // "main", "profile", "composite"
  std::string_view iniFile;  // file name in Skins/
  std::vector<SkinControlEntry> controls;
};

// Keys of Main.ini's [SCREEN] section naming the main window's state pictures.
inline constexpr std::string_view kMainStateKeys[] = {"Normal", "Over", "Down", "Disable", "Extra"};

const SkinWindowTable& MainWindowSkin();
const SkinWindowTable& ProfileWindowSkin();
const SkinWindowTable& CompositeWindowSkin();
// The window of a name ("main", "profile", "composite"), or nullptr.
const SkinWindowTable* SkinWindowByName(std::string_view name);

// The profile dialog's state pictures (the pressed one serves as disabled).
StateFiles ProfileStateFiles();

// The composite editor's page picture sets, each a full-window picture per
// state. "macro2" is the macro page opened from the macro button, with the
// other pages locked.
struct CompositePage {
  std::string_view name;  // "key", "macro", "macro2", "media", "function"
  unsigned page;          // the SkinPage whose controls it shows
  StateFiles files;
};
const std::vector<CompositePage>& CompositePages();

// Picture files of the main window's lighting panel and indicators.
const std::vector<std::string>& LightingPictureFiles();
// Brightness slider picture for position n (0..4) and speed slider picture
// for position n (0..4, speed 4 - n).
std::string BrightnessSliderPicture(int position);
std::string SpeedSliderPicture(int position);
// Busy indicator frame n (0..9).
std::string BusyFramePicture(int frame);

// The legend of a key button's cap in the US layout ("Q", "PrtSc", "Fn",
// "D1"; empty for the space bar and for other controls). The program draws
// it, or the label of the user's layout, unless the skin's pictures carry
// their own legends (kSkinKeyLegendsKey).
std::string KeyCapLegend(int controlId);
// Main.ini's [SCREEN] key that says so, with the value "1".
inline constexpr std::string_view kSkinKeyLegendsKey = "KeyLegendsInPictures";

// Tray icon pictures (icons 128 absent, 141 present, 142 keyboard event),
// relative to the program folder.
std::string TrayIconFile(int iconId);
inline constexpr int kTrayIconIds[] = {128, 141, 142};

}  // namespace tolvaren

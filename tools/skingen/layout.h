// The skin's layout table: where every control of every window sits and how
// its face looks. The generator draws the pictures and writes the skin files'
// geometry from these same entries, so faces and pictures always line up.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <string>
#include <vector>

namespace tolvaren::skingen {

enum class Look {
  kKey,        // keycap without a legend: the program draws it
  kGKey,       // G keycap
  kButton,     // rounded push button
  kPrimary,    // the window's main action
  kTab,        // flat tab
  kIcon,       // small square button showing a glyph
  kCloseIcon,  // like kIcon, turns red under the pointer
  kIndicator,  // lock light
  kLink,       // text link
  kPill,       // static pill (version)
  kArea,       // panel behind a composite editor page
  kTitle,      // composite editor title
  kBare,       // drawn at run time (labels, lists, sliders, pictures)
  kUnused,     // not in this skin: written as "1,1,1,1"
};

enum class Glyph {
  kNone, kClose, kMinimize, kHelp, kMenu, kGlobe, kChat, kShare, kLeft, kRight,
  kPlus, kMinus, kKeyboard, kEraser, kFolder,
};

struct Element {
  std::string key;
  QRect rect;
  Look look = Look::kBare;
  QString text = {};
  Glyph glyph = Glyph::kNone;
  unsigned pages = 0;  // composite editor pages (ui/skin_catalog.h SkinPage), 0 = all
  // Where the state pictures carry the element's faces when not under its
  // place (written to [BUTTONINFO2]); empty: under its place.
  QRect face = {};
};

// An x,y entry of [BUTTONINFO2]: the face offset of an arrow sprite, drawn
// into the state pictures outside the window's area.
struct Sprite {
  std::string key;
  QRect rect;
  bool bright;
  bool pointsLeft;
};

struct WindowLayout {
  std::string name;     // "main", "profile", "composite"
  std::string iniFile;  // "Main.ini"
  QSize size;
  std::string background;
  std::string mask;
  std::vector<std::pair<std::string, std::string>> screenExtras;  // more [SCREEN] keys
  std::vector<Element> elements;
  std::vector<Sprite> sprites;

  const Element* Find(const std::string& key) const;
};

WindowLayout MainLayout();
WindowLayout ProfileLayout();
WindowLayout CompositeLayout();

}  // namespace tolvaren::skingen

// Draws the skin: every picture of the three skinned windows, the lighting
// panel's pictures and the tray icons, and writes the skin files with the
// geometry of the same layout table.
//
//   tolvaren_skingen OUTPUT_FOLDER
//   tolvaren_skingen --icons THEME_FOLDER
//
// writes OUTPUT_FOLDER/Skins/... and OUTPUT_FOLDER/Icons/...; with --icons,
// the program's and the profile files' icons as a hicolor icon theme tree
// (THEME_FOLDER/<size>x<size>/apps/..., scalable/...). Exit status 0 on
// success, 1 when the layout and the windows' control tables disagree or a
// file cannot be written, 2 for bad usage.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>

#include "tools/skingen/layout.h"
#include "tools/skingen/painting.h"
#include "ui/skin_catalog.h"

namespace tolvaren::skingen {
namespace {

// Writes through QSaveFile, which replaces the target only on commit, so a failed write leaves an
// existing picture as it was. The conditions run in order, and commit is not reached if encoding
// fails.
void Save(const QImage& image, const QString& path) {
  // The ending picks the format, and any name not ending in .jpg or .png is written as BMP. The
  // test is case-sensitive.
  const char* format = path.endsWith(".jpg") ? "JPG" : path.endsWith(".png") ? "PNG" : "BMP";
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, format, 95) || !file.commit()) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
}

// The order is x, y, width, height, not two corners: the cap at 122,174 of 56 by 36 becomes
// "122,174,56,36".
QString Geometry(QRect r) {
  return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Every key a window reads is in the layout, and the layout holds nothing else.
void CheckAgainstCatalog(const WindowLayout& layout, const SkinWindowTable& table) {
  // Works on keys alone, so an entry marked unused counts as placed. The first mismatch throws.
  std::set<std::string> expected;
  for (const SkinControlEntry& control : table.controls) expected.insert(control.key);
  std::set<std::string> placed;
  for (const Element& element : layout.elements) {
    // insert reports false in second when the key is already there; without this check the set
    // would hide a key listed twice.
    if (!placed.insert(element.key).second) throw std::runtime_error(layout.iniFile + ": " + element.key + " twice");
  }
  for (const std::string& key : expected) {
    if (!placed.count(key)) throw std::runtime_error(layout.iniFile + ": no place for " + key);
  }
  // The reverse direction catches misspelt keys and keys the catalog has dropped.
  for (const std::string& key : placed) {
    if (!expected.count(key)) throw std::runtime_error(layout.iniFile + ": " + key + " is read by no window");
  }
}

// Builds the whole text in memory and writes it in one go as UTF-8, with sections and lines in the
// order of the layout's lists.
void WriteIni(const WindowLayout& layout, const QDir& skins) {
  QString text;
  QTextStream out(&text);
  out << "; The " << QString::fromStdString(layout.name)
      << " window's skin. Written by tolvaren_skingen from its layout table\n"
         "; (tools/skingen/layout.cpp): change the table, not this file.\n"
         "; A control at 1,1 is one this skin leaves out.\n\n[SCREEN]\n";
  out << "Main=" << QString::fromStdString(layout.background) << "\n";
  out << "Mask=" << QString::fromStdString(layout.mask) << "\n";
  for (const auto& [key, value] : layout.screenExtras) {
    out << QString::fromStdString(key) << "=" << QString::fromStdString(value) << "\n";
  }
  out << "\n[BUTTONINFO]\n";
  for (const Element& e : layout.elements) {
    out << QString::fromStdString(e.key) << "="
        << (e.look == Look::kUnused ? QStringLiteral("1,1,1,1") : Geometry(e.rect)) << "\n";
  }
  // The second section appears only when there is something to put in it: sprites, or an element
  // whose face lies away from its place. Both kinds go into the same section.
  const bool faces = std::any_of(layout.elements.begin(), layout.elements.end(),
                                 [](const Element& e) { return !e.face.isEmpty(); });
  if (!layout.sprites.empty() || faces) {
    out << "\n[BUTTONINFO2]\n";
    for (const Sprite& s : layout.sprites) out << QString::fromStdString(s.key) << "=" << Geometry(s.rect) << "\n";
    for (const Element& e : layout.elements) {
      if (!e.face.isEmpty()) out << QString::fromStdString(e.key) << "=" << Geometry(e.face) << "\n";
    }
  }
  out.flush();
  QSaveFile file(skins.filePath(QString::fromStdString(layout.iniFile)));
  // write returns a negative count on failure, and commit reports errors that show up later, so
  // both are checked.
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    throw std::runtime_error("cannot write " + layout.iniFile);
  }
}

// Draws one picture for each distinct file name. The scene is a copy, so setting its state here
// does not affect the caller.
void WriteStatePictures(const WindowLayout& layout, const StateFiles& files, Scene scene,
                        const QDir& skins) {
  const std::pair<const std::string*, FaceState> states[] = {
      {&files.normal, FaceState::kNormal},     {&files.hover, FaceState::kHover},
      {&files.pressed, FaceState::kPressed},   {&files.disabled, FaceState::kDisabled},
      {&files.extra, FaceState::kExtra}};
  // Covers one call only: if two composite pages named the same file, the later page's picture
  // would replace the earlier one.
  std::set<std::string> written;
  for (const auto& [file, state] : states) {
    // A file that serves two states is drawn for the first of them.
    if (!written.insert(*file).second) continue;
    // When pressed and disabled share a file, the picture is drawn once, with the sunken face in
    // place of the pressed one. The disabled turn is then skipped, as its name is already in the
    // set.
    scene.state = state == FaceState::kPressed && files.pressed == files.disabled ? FaceState::kSunken : state;
    Save(PaintStatePicture(layout, scene), skins.filePath(QString::fromStdString(*file)));
  }
}

// Writes a window's skin file, background and mask; the state pictures are separate because their
// names come from different places.
void WriteWindow(const WindowLayout& layout, const Scene& scene, const QDir& skins) {
  const SkinWindowTable* table = SkinWindowByName(layout.name);
  if (!table) throw std::runtime_error("no window named " + layout.name);
  // Runs before the window's first file is written, so a mismatch leaves none of its output half
  // updated. Windows finished earlier stay on disk.
  CheckAgainstCatalog(layout, *table);
  WriteIni(layout, skins);
  Save(PaintBackground(layout, scene), skins.filePath(QString::fromStdString(layout.background)));
  Save(PaintMask(layout), skins.filePath(QString::fromStdString(layout.mask)));
}

void Generate(const QDir& out) {
  if (!out.mkpath("Skins") || !out.mkpath("Icons")) throw std::runtime_error("cannot create folders");
  const QDir skins(out.filePath("Skins"));

  const WindowLayout main = MainLayout();
  WriteWindow(main, Scene{}, skins);
  // Rebuilds the file set from the [SCREEN] pairs of MainLayout. Other pairs, such as the link,
  // match no state key and are passed over.
  StateFiles mainFiles;
  for (const auto& [key, value] : main.screenExtras) {
    if (key == kMainStateKeys[0]) mainFiles.normal = value;
    if (key == kMainStateKeys[1]) mainFiles.hover = value;
    if (key == kMainStateKeys[2]) mainFiles.pressed = value;
    if (key == kMainStateKeys[3]) mainFiles.disabled = value;
    if (key == kMainStateKeys[4]) mainFiles.extra = value;
  }
  WriteStatePictures(main, mainFiles, Scene{}, skins);
  for (const std::string& file : LightingPictureFiles()) {
    Save(PaintLightingPicture(QString::fromStdString(file), main), skins.filePath(QString::fromStdString(file)));
  }

  const WindowLayout profile = ProfileLayout();
  WriteWindow(profile, Scene{}, skins);
  WriteStatePictures(profile, ProfileStateFiles(), Scene{}, skins);

  const WindowLayout composite = CompositeLayout();
  // The composite window has one background for all its pages, painted with the key page's tab and
  // title; the loop below then draws a set of state pictures for each page.
  Scene keyPage{FaceState::kNormal, kKeyPage, "CONTROL_KEY", false, QStringLiteral("KEY ASSIGNMENT")};
  WriteWindow(composite, keyPage, skins);
  for (const CompositePage& page : CompositePages()) {
    const bool macroOnly = page.name == "macro2";
    Scene scene{FaceState::kNormal, page.page, {}, macroOnly,
                macroOnly ? QStringLiteral("MACRO") : QStringLiteral("KEY ASSIGNMENT")};
    // A page value that is none of the first three selects the function tab, so a new page needs
    // its own case here.
    scene.selectedTab = page.page == kKeyPage     ? "CONTROL_KEY"
                        : page.page == kMacroPage ? "CONTROL_MACRO"
                        : page.page == kMediaPage ? "CONTROL_MEDIA"
                                                  : "CONTROL_FUNCTION";
    WriteStatePictures(composite, page.files, scene, skins);
  }

  // Tray icon names are resolved against the output folder itself, not the Skins folder used
  // above.
  for (int icon : kTrayIconIds) Save(PaintTrayIcon(icon), out.filePath(QString::fromStdString(TrayIconFile(icon))));
}

// The sizes desktops look up in the hicolor theme.
constexpr int kThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr char kApplicationIconName[] = "org.tolvaren.Tolvaren";
// Icon themes look up a file type's icon by its MIME type with the slash turned into a dash, so
// this name has to follow the type.
constexpr char kProfileFileIconName[] = "application-x-tolvaren-profile";

using IconDrawing = void (*)(QPainter&, int);

// Redraws the icon at each size instead of scaling one bitmap, then once more as SVG. The draw
// function gets the side length in pixels.
void WriteThemeIcon(const QDir& theme, const QString& context, const QString& name, IconDrawing draw) {
  for (int size : kThemeSizes) {
    // One arg call fills both markers: 48 with "apps" gives "48x48/apps".
    const QString folder = QStringLiteral("%1x%1/").arg(size) + context;
    if (!theme.mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before drawing.
    image.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is saved.
      QPainter p(&image);
      draw(p, size);
    }
    Save(image, theme.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
  }
  const QString folder = QStringLiteral("scalable/") + context;
  if (!theme.mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
  // The same drawing as SVG paths: a 64 by 64 view box that scales to any size.
  const QString path = theme.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".svg"));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path.toStdString());
  {
    // The generator writes into the open file, and the painter, declared last, is destroyed first
    // and finishes the drawing. Both must be gone before the commit below.
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(QSize(64, 64));
    svg.setViewBox(QRect(0, 0, 64, 64));
    svg.setTitle(name);
    QPainter p(&svg);
    draw(p, 64);
  }
  if (!file.commit()) throw std::runtime_error("cannot write " + path.toStdString());
}

void GenerateIcons(const QDir& theme) {
  WriteThemeIcon(theme, QStringLiteral("apps"), QLatin1String(kApplicationIconName), DrawApplicationIcon);
  WriteThemeIcon(theme, QStringLiteral("mimetypes"), QLatin1String(kProfileFileIconName), DrawProfileFileIcon);
}

}  // namespace
}  // namespace tolvaren::skingen

int main(int argc, char** argv) {
  // The option counts only with exactly one folder after it; other three-word calls get the usage
  // text.
  const bool icons = argc == 3 && std::strcmp(argv[1], "--icons") == 0;
  if (argc != 2 && !icons) {
    std::fprintf(stderr, "usage: tolvaren_skingen OUTPUT_FOLDER | --icons THEME_FOLDER\n");
    return 2;
  }
  // Drawing needs fonts but no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt picks its platform plugin in this constructor, so the variable has to be set before it. A
  // value already in the environment is kept.
  QGuiApplication app(argc, argv);
  try {
    if (icons) tolvaren::skingen::GenerateIcons(QDir(QString::fromLocal8Bit(argv[2])));
    else tolvaren::skingen::Generate(QDir(QString::fromLocal8Bit(argv[1])));
  } catch (const std::exception& error) {
    // Failures below are thrown as exceptions and end here with their message. Files committed
    // before the error remain in the folder.
    std::fprintf(stderr, "tolvaren_skingen: %s\n", error.what());
    return 1;
  }
  return 0;
}

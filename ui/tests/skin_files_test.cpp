// The shipped skin: every key and picture the windows read exists, and every
// button's face lines up with the picture under it.
#include <QApplication>
#include <QTest>
#include <set>

#include "files/ini_file.h"
#include "files/paths.h"
#include "files/skin.h"
#include "keys/key_buttons.h"
#include "keys/key_table.h"
#include "ui/base_dialog.h"
#include "ui/png_button.h"
#include "ui/skin_catalog.h"
#include "ui/skin_window.h"

using namespace tolvaren;

namespace {

// A file that can't be read gives a null image, not an error, so callers have to check isNull() or
// compare sizes.
QImage Load(const std::filesystem::path& path) { return QImage(QString::fromStdString(path.string())); }

QSize WindowSize(const SkinWindowTable& table) {
  const std::filesystem::path ini = SkinFile(table.iniFile);
  return Load(ResolveSkinPicture(ini, ReadSkinScreen(ini).main)).size();
}

// Averages qGray over `area`, giving 0 to 255. QRect's right and bottom are inclusive, hence the
// `<=`: a rectangle 2 wide and 1 high at (0,0) has right 1 and bottom 0, which makes two pixels.
// The area must lie inside the picture.
double Luminance(const QImage& image, const QRect& area) {
  double sum = 0;
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      sum += qGray(image.pixel(x, y));
      ++count;
    }
  }
  return count ? sum / count : 0;
}

// Mean difference between the face a button shows from `state` and the
// background picture under the button.
double FaceMismatch(const QImage& background, const QImage& state, const QRect& r) {
  double sum = 0;
  for (int y = 0; y < r.height(); ++y) {
    for (int x = 0; x < r.width(); ++x) {
      const QRgb a = background.pixel(r.x() + x, r.y() + y);
      // The state picture is read one pixel up and to the left of the background: for a button at
      // (10,20), background pixel (10,20) is compared with state pixel (9,19).
      const QRgb b = state.pixel(r.x() - 1 + x, r.y() - 1 + y);
      sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
  }
  // The result is the mean per colour channel, so a face that is off by 12 in red alone on every
  // pixel scores 4.0. An empty rectangle gives 0/0, a NaN that fails the callers' `< 4.0` checks.
  return sum / (3.0 * r.width() * r.height());
}

QRect RectOf(const SkinRect& r) { return QRect(r.x, r.y, r.w, r.h); }

StateFiles MainStateFiles() {
  const std::filesystem::path ini = SkinFile("Main.ini");
  StateFiles f;
  // The pointers pair up with kMainStateKeys by index, so both lists must keep the same order or
  // pictures end up under the wrong state.
  std::string* names[] = {&f.normal, &f.hover, &f.pressed, &f.disabled, &f.extra};
  for (int i = 0; i < 5; ++i) *names[i] = ReadIniString(ini, "SCREEN", kMainStateKeys[i], "");
  return f;
}

}  // namespace

// QTest runs each private slot as a test of its own. They share no members: each reads the skin
// files through SkinFile again, so they can run alone or in another order.
class SkinFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void everyKeyEveryWindowReadsIsInItsSkin() {
    for (const SkinWindowTable* table : {&MainWindowSkin(), &ProfileWindowSkin(), &CompositeWindowSkin()}) {
      const std::filesystem::path ini = SkinFile(table->iniFile);
      for (const SkinControlEntry& c : table->controls) {
        // Only the key's presence is checked here, not its value, so an entry that marks a control
        // as unused still passes.
        QVERIFY2(FindIniString(ini, kSkinButtonSection, c.key).has_value(),
                 qPrintable(QString("%1: %2").arg(table->iniFile.data()).arg(c.key.c_str())));
      }
      QVERIFY(WindowSize(*table).isValid());
      const std::string mask = ReadSkinScreen(ini).mask;
      QVERIFY2(!Load(ResolveSkinPicture(ini, mask)).isNull(), mask.c_str());
    }
    for (const char* side : {"LEFT", "RIGHT"}) {
      for (const char* way : {"UP", "DOWN"}) {
        for (int n : {1, 2}) {
          // Yields names such as UP_ARROW_LEFT1; two ways, two sides and two numbers make eight
          // keys.
          const std::string key = std::string(way) + "_ARROW_" + side + std::to_string(n);
          QVERIFY2(FindIniString(SkinFile("Main.ini"), kSkinArrowSection, key).has_value(), key.c_str());
        }
      }
    }
  }

  void everyPictureTheWindowsLoadIsThere() {
    // Names are gathered from every source first and loaded in one loop below, so a new source of
    // pictures only has to be added to this list.
    std::vector<std::string> files = LightingPictureFiles();
    for (const auto& f : {MainStateFiles(), ProfileStateFiles()}) {
      files.insert(files.end(), {f.normal, f.hover, f.pressed, f.disabled, f.extra});
    }
    for (const CompositePage& page : CompositePages()) {
      files.insert(files.end(), {page.files.normal, page.files.hover, page.files.pressed,
                                 page.files.disabled, page.files.extra});
    }
    for (const SkinControlEntry& c : MainWindowSkin().controls) {
      if (!c.picture.empty()) files.push_back(c.picture);
    }
    for (const std::string& file : files) {
      QVERIFY2(!Load(SkinFile(file)).isNull(), file.c_str());
    }
    for (int icon : kTrayIconIds) {
      // Tray icons are looked up from ProgramFolder(), not through SkinFile like the pictures
      // above.
      QVERIFY2(!Load(ProgramFolder() / TrayIconFile(icon)).isNull(), TrayIconFile(icon).c_str());
    }
  }

  void slidersPicturesMatchTheirControls() {
    const QSize slider(ReadSkinRect(SkinFile("Main.ini"), kSkinButtonSection, "CONTROL_LightSlider").w,
                       ReadSkinRect(SkinFile("Main.ini"), kSkinButtonSection, "CONTROL_LightSlider").h);
    // Each of the five slider positions has a picture of its own, and all must have exactly the
    // control's size.
    for (int position = 0; position <= 4; ++position) {
      QCOMPARE(Load(SkinFile(BrightnessSliderPicture(position))).size(), slider);
    }
  }

  void keyButtonsSitOnTheirKeysInGridOrder() {
    const std::filesystem::path ini = SkinFile("Main.ini");
    const QImage background = Load(SkinFile("main_bg.jpg"));
    const QImage normal = Load(SkinFile(MainStateFiles().normal));
    std::vector<std::pair<KeyButton, QRect>> keys;
    for (const KeyButton& key : KeyButtons()) {
      // The Fn button is found by a fixed key, the others through the table row of their code. A
      // code without a row falls back to row 0; two buttons that land on the same row get the same
      // rectangle and fail the overlap check below.
      const std::string skinKey = key.controlId == kFnControlId
                                      ? "KEY_FN"
                                      : KeyButtonSkinKey(RowOfCode(key.code).value_or(0));
      const SkinRect r = ReadSkinRect(ini, kSkinButtonSection, skinKey);
      QVERIFY2(!r.Unused(), skinKey.c_str());
      keys.emplace_back(key, RectOf(r));
    }
    QCOMPARE(keys.size(), std::size_t{105});
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const auto& [key, rect] = keys[i];
      const QString name = QString::number(key.controlId);
      // The face shown from the normal picture is the picture under the button.
      QVERIFY2(FaceMismatch(background, normal, rect) < 4.0, qPrintable(name));
      // The button covers a keycap: brighter than the plate around it.
      const QRect around = rect.adjusted(-2, -2, 2, 2);
      // Three pixels are trimmed from each side so that the keycap's border doesn't count. A 20 by
      // 20 button at (10,10) is measured over 14 by 14 pixels from (13,13).
      const double inside = Luminance(background, rect.adjusted(3, 3, -3, -3));
      // The surroundings are sampled along the top row and left column of the rectangle grown by
      // two pixels: for that same button, row y = 8 and column x = 8, each 24 pixels long. A
      // button therefore needs at least two pixels of picture above it and to its left.
      const double edge = (Luminance(background, QRect(around.topLeft(), QSize(around.width(), 1))) +
                           Luminance(background, QRect(around.topLeft(), QSize(1, around.height())))) / 2;
      QVERIFY2(inside > edge + 6, qPrintable(name));
      // Starting at i + 1 compares each pair once. The checks below are equivalences, so they hold
      // whichever of the two buttons KeyButtons() lists first.
      for (std::size_t j = i + 1; j < keys.size(); ++j) {
        const auto& [other, otherRect] = keys[j];
        QVERIFY2(!rect.intersects(otherRect), qPrintable(name + " " + QString::number(other.controlId)));
        // Positions run left to right within a grid row and rows run downward.
        if (other.GridRow() == key.GridRow()) {
          QVERIFY2((other.position > key.position) == (otherRect.x() > rect.x()), qPrintable(name));
        } else {
          QVERIFY2((other.GridRow() > key.GridRow()) == (otherRect.center().y() > rect.center().y()),
                   qPrintable(name));
        }
      }
    }
  }

  void everyFaceLinesUpInEveryWindow() {
    const std::pair<const SkinWindowTable*, StateFiles> windows[] = {
        {&MainWindowSkin(), MainStateFiles()},
        {&ProfileWindowSkin(), ProfileStateFiles()},
        {&CompositeWindowSkin(), CompositePages().front().files}};
    for (const auto& [table, files] : windows) {
      const std::filesystem::path ini = SkinFile(table->iniFile);
      const QImage background = Load(ResolveSkinPicture(ini, ReadSkinScreen(ini).main));
      const QImage normal = Load(SkinFile(files.normal));
      // State pictures must be 100 pixels wider and higher than the background, so an 800 by 300
      // window needs 900 by 400. The extra strip is where the sprite faces checked below are kept.
      QCOMPARE(normal.size(), background.size() + QSize(100, 100));
      for (const SkinControlEntry& c : table->controls) {
        if (c.reader == SkinReader::kSpriteButton) {
          // Placed in the window, its faces kept in the pictures' margin.
          const SkinRect r = ReadSkinRect(ini, kSkinButtonSection, c.key);
          const SkinRect face = ReadSkinRect(ini, kSkinArrowSection, c.key);
          // Three conditions for a sprite: its place is inside the window, its face is entirely
          // outside the window's area, and the face still fits in the state picture after the
          // one-pixel shift that FaceMismatch also applies.
          QVERIFY2(QRect(QPoint(), background.size()).contains(RectOf(r)), c.key.c_str());
          QVERIFY2(!QRect(QPoint(), background.size()).intersects(RectOf(face)), c.key.c_str());
          QVERIFY2(normal.rect().contains(RectOf(face).translated(-1, -1)), c.key.c_str());
          continue;
        }
        if (c.reader != SkinReader::kImageButton) continue;
        const SkinRect r = ReadSkinRect(ini, kSkinButtonSection, c.key);
        // Unused controls have no place to check, and an empty rectangle would fail the comparison
        // below.
        if (r.Unused()) continue;
        QVERIFY2(QRect(QPoint(), background.size()).contains(RectOf(r)), c.key.c_str());
        // Controls of the editor's other pages are not drawn on this page's picture.
        if (c.pages != kAllPages && !(c.pages & kKeyPage)) continue;
        QVERIFY2(FaceMismatch(background, normal, RectOf(r)) < 4.0, c.key.c_str());
      }
    }
  }

  void windowsBuildFromTheirSkin() {
    for (const SkinWindowTable* table : {&MainWindowSkin(), &ProfileWindowSkin(), &CompositeWindowSkin()}) {
      CBaseDialog window(table->templateId, nullptr, QString::fromStdString(SkinFile(table->iniFile).string()),
                         QString::fromStdString(SkinFile("").string()));
      QVERIFY(window.ApplySkin());
      // The state files are chosen by comparing addresses, which works only as long as each skin
      // function returns the same table object on every call.
      const StateImages faces = LoadStateImages(window, table == &ProfileWindowSkin() ? ProfileStateFiles()
                                                        : table == &MainWindowSkin() ? MainStateFiles()
                                                        : CompositePages().front().files);
      SkinPictures pictures(SkinFile(table->iniFile));
      SkinControls controls;
      // Build gets the faces and the picture cache by name, so both have to exist before it runs.
      controls.Build(window, *table, faces, pictures);
      for (const SkinControlEntry& c : table->controls) {
        if (c.reader != SkinReader::kImageButton && c.reader != SkinReader::kSpriteButton) continue;
        auto* button = controls.Get<CPngButton>(c.id);
        QVERIFY2(button, c.key.c_str());
        const SkinRect r = ReadSkinRect(SkinFile(table->iniFile), kSkinButtonSection, c.key);
        // A sprite button takes its place from the button section and its face from the arrow
        // section; an image button uses one rectangle for both.
        const SkinRect face = c.reader == SkinReader::kSpriteButton
                                  ? ReadSkinRect(SkinFile(table->iniFile), kSkinArrowSection, c.key)
                                  : r;
        QCOMPARE(button->geometry(), RectOf(r));
        QCOMPARE(button->FaceOffset(), QPoint(face.x, face.y));
        // An unused control must still exist as a button, but disabled, so code that asks for it
        // by id gets an object.
        QCOMPARE(button->isEnabled(), !r.Unused());
      }
    }
  }

  // Pictures decoded meanwhile on another thread are those Get loads itself;
  // a picture Get handed out before stays where it was.
  void picturesPreparedInTheBackgroundAreTheSame() {
    const std::filesystem::path ini = SkinFile(MainWindowSkin().iniFile);
    std::vector<std::string> files = ControlPictureFiles(MainWindowSkin());
    // With a single file, the Get below would load everything beforehand and nothing would be left
    // for the background to prepare.
    QVERIFY(files.size() > 1);
    SkinPictures loaded(ini);
    SkinPictures prepared(ini);
    // Taken before the background work starts, so the pointer comparison below shows whether
    // preparing replaces a picture already handed out.
    const QImage* first = prepared.Get(files.front());
    // The name of a file that isn't there goes through both caches too; it must come out as a null
    // image and not stall or break the preparation.
    files.push_back("missing.png");
    prepared.PrepareInBackground(files);
    QCOMPARE(prepared.Get(files.front()), first);
    // Dereferencing compares the pictures' contents, since the two caches hold separate objects.
    for (const std::string& name : files) QCOMPARE(*prepared.Get(name), *loaded.Get(name));
    QVERIFY(prepared.Get("missing.png")->isNull());
  }
};

QTEST_MAIN(SkinFilesTest)
#include "skin_files_test.moc"

// The lighting panel of the main window, driven through its controls
// against the simulated keyboard; what it sends is checked in the keyboard's
// memory, what it shows on the controls.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <vector>

#include "app/lighting_panel.h"
#include "app/tests/program_fixture.h"
#include "app/tolvaren_dlg.h"
#include "config/user_lighting_file.h"
#include "files/paths.h"
#include "files/settings.h"
#include "keys/key_buttons.h"
#include "ui/bitmap_slider.h"
#include "ui/control_ids.h"
#include "ui/png_button.h"
#include "ui/skin_catalog.h"
#include "ui/skin_color_btn.h"
#include "ui/skin_layout.h"

using namespace tolvaren;
using tolvaren::testing::kPatienceMs;
using tolvaren::testing::Program;
namespace fs = std::filesystem;

namespace {

// Every control of the panel that some mode shows.
const std::vector<int> kPanelControls = {
    kIdModeList, kIdBrightnessLabel, kIdBrightnessSlider, kIdSpeedLabel, kIdSpeedSlider, kIdDirectionLabel,
    kIdDirectionLeft, kIdDirectionRight, kIdColourBLabel, kIdColourBButton, kIdMulticolourBLabel, kIdMulticolourB,
    kIdColourALabel, kIdColourAButton, kIdMulticolourALabel, kIdMulticolourA, kIdRed, kIdYellow, kIdGreen, kIdBlue,
    kIdUserColourLabel, kIdUserColourButton, kIdUserBaseColourLabel, kIdUserBaseColourButton, kIdUserToolLabel,
    kIdUserTool1, kIdUserTool2, kIdUserModeList};

// Picks one byte out of a profile's stored lighting record: RecordAddress turns the profile and
// the offset within the record into an index into the ProfileParams area. It reads what is there
// at the moment of the call, so a case first waits for JobsDone, or polls, before trusting the
// byte.
std::uint8_t RecordByte(sim::SimulatedKeyboard& keyboard, std::size_t offset, int profile = 0) {
  return keyboard.Area(sim::MemoryArea::ProfileParams)[RecordAddress(profile, offset)];
}

// The main window's skin file. ShowsPicture looks for the skin's bitmaps in the folder it stands
// in, and the corner case reads expected places from it.
fs::path SkinIni() { return SkinFile(MainWindowSkin().iniFile); }

}  // namespace

// Each case gets a fresh Program with its window shown and the lighting switch off. The usual path
// is SwitchOn, then ChooseMode, then a click, key or signal on a control, then JobsDone, and only
// then a look at the keyboard's memory through RecordByte or at the controls.
class LightingPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // Each case starts with no settings and no user lighting files.
    folders_.emplace();
    // Made after the folders, so that the program starts on this case's empty ones.
    program_ = std::make_unique<Program>(true, true);
    QVERIFY(program_->StartConnected(std::chrono::milliseconds(1)));
    dialog().show();
    // The cases ask isVisible() of child controls, which Qt answers with false as long as the
    // window itself is not shown.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog()));
  }
  // The reverse of init: the program goes while the folders it works in still stand.
  void cleanup() {
    program_.reset();
    folders_.reset();
  }

  void modeChangeWritesTheModeAndShowsItsControlsOnly_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<std::vector<int>>("shown");
    const std::vector<int> base = {kIdModeList, kIdBrightnessLabel, kIdBrightnessSlider};
    // Takes its list by value and adds the base controls to that copy. The order does not matter,
    // since the test only searches the list.
    const auto with = [&](std::vector<int> more) {
      more.insert(more.end(), base.begin(), base.end());
      return more;
    };
    const std::vector<int> speed = {kIdSpeedLabel, kIdSpeedSlider};
    const std::vector<int> direction = {kIdDirectionLabel, kIdDirectionLeft, kIdDirectionRight};
    // The two sets cross over in their names: setA holds the controls with B in their ids, setB
    // those with A.
    const std::vector<int> setA = {kIdColourBLabel, kIdColourBButton, kIdMulticolourBLabel, kIdMulticolourB};
    const std::vector<int> setB = {kIdColourALabel, kIdColourAButton, kIdMulticolourALabel, kIdMulticolourA};
    const auto join = [](std::initializer_list<std::vector<int>> parts) {
      std::vector<int> all;
      for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
      return all;
    };
    // Worked through: 3 base controls, 2 for speed, 3 for direction and 4 of setA make 12 shown,
    // so the other 16 of the 28 in kPanelControls must be hidden.
    QTest::newRow("wave") << 2 << with(join({speed, direction, setA}));
    QTest::newRow("rings") << 6 << with(setB);
    QTest::newRow("up and down") << 12 << with(join({speed, direction}));
    QTest::newRow("four colours") << 17 << with({kIdRed, kIdYellow, kIdGreen, kIdBlue});
    QTest::newRow("outward") << 18 << with(direction);
    QTest::newRow("per key") << 20
                             << with({kIdUserColourLabel, kIdUserColourButton, kIdUserBaseColourLabel,
                                      kIdUserBaseColourButton, kIdUserToolLabel, kIdUserTool1, kIdUserTool2,
                                      kIdUserModeList});
  }
  void modeChangeWritesTheModeAndShowsItsControlsOnly() {
    QFETCH(int, mode);
    QFETCH(std::vector<int>, shown);
    SwitchOn();
    ChooseMode(mode);
    QCOMPARE(RecordByte(keyboard(), lighting_record::Mode), mode);
    // Goes through the whole panel and not just the expected list, so a control left over from
    // another mode fails the case as surely as a missing one.
    for (int id : kPanelControls) {
      const bool expected = std::find(shown.begin(), shown.end(), id) != shown.end();
      QVERIFY2(Ctl(id).isVisible() == expected, qPrintable(QStringLiteral("control %1").arg(id)));
    }
  }

  void brightnessSliderWritesByteOneOfThePressedProfile_data() {
    QTest::addColumn<int>("profile");
    QTest::newRow("profile 1") << 0;
    QTest::newRow("profile 2") << 1;
    QTest::newRow("profile 3") << 2;
  }
  void brightnessSliderWritesByteOneOfThePressedProfile() {
    QFETCH(int, profile);
    const int buttons[] = {kIdOnboardProfile1, kIdOnboardProfile2, kIdOnboardProfile3};
    // The profile is pressed before the switch, and its jobs are waited for, so that the slider
    // then stands for this profile's record.
    QTest::mouseClick(dialog().Control(buttons[profile]), Qt::LeftButton);
    QVERIFY(JobsDone());
    SwitchOn();
    QVERIFY(JobsDone());
    auto* slider = qobject_cast<CBitmapSlider*>(dialog().Control(kIdBrightnessSlider));
    QVERIFY(slider && slider->isVisible());
    QCOMPARE(slider->Pos(), 4);  // the factory brightness
    slider->setFocus();
    // One step to the left takes the slider from 4 to 3.
    QTest::keyClick(slider, Qt::Key_Left);  // reported once the key handler has returned
    // Polls the byte itself: right after the key there may be no job yet, and JobsDone would then
    // be true too early.
    QVERIFY(QTest::qWaitFor(
        [&] { return RecordByte(keyboard(), lighting_record::Brightness, profile) == 3; }, kPatienceMs));
    QCOMPARE(slider->Pos(), 3);
    // The other profiles keep theirs.
    for (int other = 0; other < 3; ++other)
      if (other != profile) QCOMPARE(RecordByte(keyboard(), lighting_record::Brightness, other), std::uint8_t{4});
  }

  // From the keyboard: an arrow on the mode list opens it and moves the
  // highlight there, writing nothing; Space chooses the highlighted mode,
  // which is then written.
  void modeListArrowsHighlightAndSpaceChooses() {
    SwitchOn();
    QVERIFY(JobsDone());
    auto* list = qobject_cast<QComboBox*>(dialog().Control(kIdModeList));
    QVERIFY(list && list->count() > 2);
    list->setFocus(Qt::TabFocusReason);
    const int before = list->currentIndex();
    const std::uint8_t writtenBefore = RecordByte(keyboard(), lighting_record::Mode);
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(QTest::qWaitFor([&] { return list->view()->isVisible(); }, kPatienceMs));
    // Two rows past the chosen one: with row 0 chosen, the highlight is put on row 1 below and
    // Down takes it to row 2.
    const int target = (before + 2) % list->count();
    // Sets the starting row by hand, so the case does not depend on where the arrow that opened
    // the list left the highlight.
    list->view()->setCurrentIndex(list->model()->index((before + 1) % list->count(), 0));
    QTest::keyClick(list->view(), Qt::Key_Down);  // the open list's own arrows move the highlight
    QCOMPARE(list->view()->currentIndex().row(), target);
    QCOMPARE(list->currentIndex(), before);
    // Gives a write that the highlight might have caused time to land before the byte is compared.
    QVERIFY(JobsDone());
    QCOMPARE(RecordByte(keyboard(), lighting_record::Mode), writtenBefore);
    QTest::keyClick(list->view(), Qt::Key_Space);
    QVERIFY(!list->view()->isVisible());
    QCOMPARE(list->currentIndex(), target);
    QVERIFY(JobsDone());
    // The record holds the mode's number, not its row in the list, so the row goes through ModeAt
    // first.
    QCOMPARE(int{RecordByte(keyboard(), lighting_record::Mode)},
             dialog().Lighting().Controller().Modes().ModeAt(target));
  }

  void upDownModePlacesTheDirectionAtTheThirdCorners() {
    SwitchOn();
    ChooseMode(12);
    const std::pair<int, const char*> corners[] = {{kIdDirectionLabel, "CONTROL_BLFXStatic3"},
                                                   {kIdDirectionLeft, "CONTROL_BLFXLStaPic3"},
                                                   {kIdDirectionRight, "CONTROL_BLFXRStaPic3"}};
    for (const auto& [id, key] : corners) {
      // A throwaway widget placed from the same skin key gives the expected position, so no
      // coordinates are written into the test and another layout in the skin does not break it.
      QWidget probe;
      PlaceWidgetAt(probe, SkinIni(), key);
      QCOMPARE(Ctl(id).pos(), probe.pos());
    }
    QTest::mouseClick(dialog().Control(kIdDirectionLeft), Qt::LeftButton);
    QVERIFY(JobsDone());
    QCOMPARE(RecordByte(keyboard(), lighting_record::Direction), kDirectionFirst);
    // In this mode the left and right buttons carry the up and down pictures, whichever of them
    // was pressed.
    QVERIFY(ShowsPicture(kIdDirectionLeft, "updown.bmp"));
    QVERIFY(ShowsPicture(kIdDirectionRight, "downup.bmp"));
  }

  void colourChoiceWritesTheColourAndBothSwatchesShowIt() {
    SwitchOn();
    ChooseMode(1);
    // Starts from 1, so the 0 read after the choice shows that picking a single colour turned
    // multicolour off.
    QCOMPARE(RecordByte(keyboard(), lighting_record::Multicolour), 1);  // the factory multicolour
    auto* button = qobject_cast<CSkinColorBtn*>(dialog().Control(kIdColourBButton));
    const QColor chosen(10, 200, 30);
    // Sends the signal the button gives for a chosen colour, so the case needs no colour dialog.
    emit button->ColorChanged(kIdColourBButton, chosen);
    QVERIFY(JobsDone());
    QCOMPARE(RecordByte(keyboard(), lighting_record::Multicolour), 0);
    // Red, green and blue lie in three bytes in a row: 10, 200 and 30 at Colour, Colour + 1 and
    // Colour + 2.
    QCOMPARE(RecordByte(keyboard(), lighting_record::Colour), 10);
    QCOMPARE(RecordByte(keyboard(), lighting_record::Colour + 1), 200);
    QCOMPARE(RecordByte(keyboard(), lighting_record::Colour + 2), 30);
    // The signal came from the B button alone; the A swatch has to follow it although this mode
    // need not show it.
    for (int id : {kIdColourBButton, kIdColourAButton})
      QCOMPARE(qobject_cast<CSkinColorBtn*>(dialog().Control(id))->Color(), chosen);
    QVERIFY(ShowsPicture(kIdMulticolourB, "sjsup.bmp"));
  }

  // The edit fields are made when the switch first shows them, where the
  // window's table puts them: under the controls after them, and in the Tab
  // order after the control before them.
  void editFieldsAreMadeWhenTheSwitchFirstShowsThem() {
    const auto& table = MainWindowSkin().controls;
    std::vector<std::size_t> edits;
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i].kind == ControlKind::kEdit || table[i].kind == ControlKind::kEditableComboBox) edits.push_back(i);
    }
    QVERIFY(!edits.empty());
    // A null control here means not made yet, which is different from made and hidden.
    for (std::size_t i : edits) QVERIFY(!dialog().Control(table[i].id));

    SwitchOn();
    ChooseMode(20);
    // The widget of a table row, or null for rows read as kControlAt and rows with no widget so
    // far. Both searches below step over the nulls.
    const auto built = [&](std::size_t i) {
      return table[i].reader == SkinReader::kControlAt ? nullptr : dialog().Control(table[i].id);
    };
    const QObjectList& stacking = dialog().children();  // bottom first
    for (std::size_t i : edits) {
      QWidget* edit = built(i);
      QVERIFY2(edit && edit->isVisible(), table[i].key.c_str());
      // Only the nearest built row after the field is compared; the break ends the search there. A
      // field with no built row after it has nothing to be compared with.
      for (std::size_t next = i + 1; next < table.size(); ++next) {
        if (QWidget* above = built(next)) {
          QVERIFY2(stacking.indexOf(edit) < stacking.indexOf(above), table[i].key.c_str());
          break;
        }
      }
      // Walks back from the row before the field down to row 0: for i = 2 it visits 1 and 0, and
      // for i = 0 nothing, so the unsigned index is not used after it wraps.
      for (std::size_t before = i; before-- > 0;) {
        QWidget* previous = built(before);
        // Labels and other controls that Tab passes by cannot come before the field in the Tab
        // order, so the search goes on past them.
        if (!previous || !(previous->focusPolicy() & Qt::TabFocus)) continue;
        // Only plain edit fields are held to following directly; for an editable combo box the
        // search just ends here.
        if (table[i].kind == ControlKind::kEdit) QCOMPARE(previous->nextInFocusChain(), edit);
        break;
      }
    }
    // Made once: switched off and on again, the same fields.
    QWidget* red = dialog().Control(kIdRed8);
    QTest::mouseClick(dialog().Control(kIdLightingSwitch), Qt::LeftButton);
    QVERIFY(red->isHidden());
    QTest::mouseClick(dialog().Control(kIdLightingSwitch), Qt::LeftButton);
    QVERIFY(JobsDone());
    // Compares the pointers: a field made anew would be another widget even if it looked the same.
    QCOMPARE(dialog().Control(kIdRed8), red);
    QVERIFY(red->isVisible());
  }

  void renamingUserModeThreeToNothingWritesAnEmptyName() {
    SwitchOn();
    ChooseMode(20);
    auto* list = qobject_cast<QComboBox*>(dialog().Control(kIdUserModeList));
    QVERIFY(list && list->count() == kUserModeCount);
    // Rows count from 0 and match the file's mode numbers, so row 3 is ModeName(3).
    list->setCurrentIndex(3);
    QVERIFY(JobsDone());
    const QString second = list->itemText(2);
    list->lineEdit()->selectAll();
    // With all the text selected, one Backspace empties the name in a single edit.
    QTest::keyClick(list->lineEdit(), Qt::Key_Backspace);
    // Loads the file afresh without waiting, so both the chosen mode and the empty name must have
    // been stored by the time the key was handled.
    UserLightingFile file = UserLightingFile::OfProfile(0);
    file.Load();
    QCOMPARE(file.PresentMode(), 3);
    QCOMPARE(file.ModeName(3), std::string());
    QCOMPARE(QString::fromStdString(file.ModeName(2)), second);  // the others keep theirs
    QCOMPARE(list->itemText(3), QString());
  }

  void paintingAKeyWithToolZeroUploadsItsColour() {
    SwitchOn();
    ChooseMode(20);
    QTest::mouseClick(dialog().Control(kIdUserTool1), Qt::LeftButton);
    const QColor free(250, 5, 128);
    auto* freeButton = qobject_cast<CSkinColorBtn*>(dialog().Control(kIdUserColourButton));
    // Sets the colour to paint with; nothing is painted until a key is clicked.
    emit freeButton->ColorChanged(kIdUserColourButton, free);
    const KeyButton& key = KeyButtons()[20];
    auto* button = qobject_cast<CPngButton*>(dialog().Control(key.controlId));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(JobsDone());
    const auto colours = keyboard().Area(sim::MemoryArea::KeyColors);
    // Three bytes for each key, found by its position and not by its index in KeyButtons():
    // position 5, for example, has bytes 15, 16 and 17.
    const auto at = static_cast<std::size_t>(key.position) * 3;
    QCOMPARE(colours[at], 250);
    QCOMPARE(colours[at + 1], 5);
    QCOMPARE(colours[at + 2], 128);
    QCOMPARE(button->Tint(), free);
    // A G key is never painted.
    auto* gKey = qobject_cast<CPngButton*>(dialog().Control(kGButtonControlIds[0]));
    // The same tool and colour are still active, so only the kind of key can keep the tint away.
    QTest::mouseClick(gKey, Qt::LeftButton);
    QVERIFY(JobsDone());
    QVERIFY(gKey->Tint() != free);
  }

  void switchOffHidesThePanelAndKeysGoToTheEditor() {
    SwitchOn();
    ChooseMode(20);
    QTest::mouseClick(dialog().Control(kIdLightingSwitch), Qt::LeftButton);
    QVERIFY(!dialog().Lighting().Controller().State().panelSwitch);
    QVERIFY(!ReadLightingSwitchSetting());
    for (int id : kPanelControls) QVERIFY2(Ctl(id).isHidden(), qPrintable(QString::number(id)));
    // Compared at the end, to show that the click on a key painted nothing.
    const auto before = keyboard().Area(sim::MemoryArea::KeyColors);
    // The key editor is asked instead.
    struct EditorRequests final : CompositeEditorPort {
      std::vector<int> buttons;
      // Stands in for the real editor: it notes which button asked and opens no window, so the
      // click returns at once.
      void OpenCompositeEditor(int, int buttonId, bool) override { buttons.push_back(buttonId); }
      bool CompositeEditorOpen() const override { return false; }
    } editor;
    dialog().SetCompositeEditor(&editor);
    const int id = KeyButtons()[20].controlId;
    QTest::mouseClick(dialog().Control(id), Qt::LeftButton);
    dialog().SetCompositeEditor(nullptr);
    QCOMPARE(editor.buttons, std::vector<int>{id});
    QVERIFY(JobsDone());
    QCOMPARE(keyboard().Area(sim::MemoryArea::KeyColors), before);
  }

  void previewRunsOnlyWhileTheWindowIsSeen() {
    SwitchOn();
    ChooseMode(1);
    LightingPanel& panel = dialog().Lighting();
    QVERIFY(panel.PreviewRunning());
    auto* key = qobject_cast<CPngButton*>(dialog().Control(KeyButtons()[20].controlId));
    // A valid tint on a key shows that the preview really draws, and not only that it counts as
    // running.
    QVERIFY(QTest::qWaitFor([&] { return key->Tint().isValid(); }, kPatienceMs));
    dialog().HideToTray();
    QVERIFY(!panel.PreviewRunning());
    dialog().showMinimized();
    QVERIFY(!panel.PreviewRunning());
    dialog().showNormal();
    // Waits, because the window may be seen again only some time after showNormal returns.
    QVERIFY(QTest::qWaitFor([&] { return panel.PreviewRunning(); }, kPatienceMs));
  }

  // The preview repaints key buttons 20 times a second: once the window has
  // its pictures (decoded on first show), each key's face covers it, so the
  // window beneath is not repainted with it.
  void previewRepaintsTheKeysWithoutTheWindowBeneath() {
    SwitchOn();
    ChooseMode(1);
    for (const KeyButton& key : KeyButtons()) {
      auto* button = qobject_cast<CPngButton*>(dialog().Control(key.controlId));
      QVERIFY(button);
      // With this attribute Qt takes the button to paint all of its area and leaves out the parent
      // beneath it. Each key is waited for, as its picture may come after the window is shown.
      QVERIFY2(QTest::qWaitFor([&] { return button->testAttribute(Qt::WA_OpaquePaintEvent); }, kPatienceMs),
               qPrintable(QString::number(key.controlId)));
    }
  }

 private:
  CTolvarenDlg& dialog() { return *program_->dialog; }
  // For controls that must exist: a missing one ends the whole run with its id, where a null
  // pointer would crash without saying which. Where null is a valid answer, the cases call
  // dialog().Control directly.
  QWidget& Ctl(int id) {
    QWidget* control = dialog().Control(id);
    if (!control) qFatal("the skin places no control %d", id);
    return *control;
  }
  sim::SimulatedKeyboard& keyboard() { return *program_->keyboard; }
  // True once the job queue is idle and the busy indicator is gone; false when that takes longer
  // than kPatienceMs.
  bool JobsDone() {
    return QTest::qWaitFor([&] { return !dialog().Session().Jobs()->Busy() && !dialog().BusyIndicatorShown(); }, kPatienceMs);
  }
  // Expects the switch to be off, as it is at the start of a case, since the same click would
  // otherwise turn it off. Checks the state, the stored setting and the button's picture, but does
  // not wait for jobs.
  void SwitchOn() {
    QVERIFY(!dialog().Lighting().Controller().State().panelSwitch);
    QVERIFY(Ctl(kIdModeList).isHidden());
    QTest::mouseClick(dialog().Control(kIdLightingSwitch), Qt::LeftButton);
    QVERIFY(dialog().Lighting().Controller().State().panelSwitch);
    QVERIFY(ReadLightingSwitchSetting());
    QVERIFY(ShowsPicture(kIdLightingSwitch, "dengdown.bmp"));
  }
  // Takes a mode's number and finds its row, which depends on the modes offered; a negative row
  // means the mode is not among them. Returns after the jobs are done, so the record can be read
  // straight away.
  void ChooseMode(int mode) {
    auto* list = qobject_cast<QComboBox*>(dialog().Control(kIdModeList));
    const int position = dialog().Lighting().Controller().Modes().PositionOf(mode);
    QVERIFY2(position >= 0, "the keyboard offers the mode");
    // QComboBox reports only a change of index, so a mode already chosen is deselected first;
    // otherwise choosing it would send nothing.
    if (list->currentIndex() == position) list->setCurrentIndex(-1);
    list->setCurrentIndex(position);
    QVERIFY(JobsDone());
  }
  // Whether a button's normal picture equals a bitmap from the skin folder, pixel for pixel. Both
  // are brought to RGB32 first, because images of different formats do not compare equal; a bitmap
  // that cannot be loaded gives false.
  bool ShowsPicture(int id, const char* file) {
    auto* picture = qobject_cast<CPngButton*>(dialog().Control(id));
    const QImage expected(QString::fromStdString((SkinIni().parent_path() / file).string()));
    return picture && picture->NormalPicture() && !expected.isNull() &&
           picture->NormalPicture()->convertToFormat(QImage::Format_RGB32) ==
               expected.convertToFormat(QImage::Format_RGB32);
  }

  std::optional<testing::ScopedProgramFolders> folders_;
  // Declared after the folders, so that it is also destroyed before them if cleanup has not reset
  // it.
  std::unique_ptr<Program> program_;
};

QTEST_MAIN(LightingPanelTest)
#include "lighting_panel_test.moc"

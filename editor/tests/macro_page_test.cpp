// The macro page on its own controls and a workspace: key events carry the
// native scan codes X11 gives them, the clock is the test's.
#include <QCheckBox>
#include <QHeaderView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "config/workspace.h"
#include "editor/macro_page.h"
#include "editor/tests/native_keys.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/tests/scoped_app_paths.h"
#include "files/settings.h"
#include "files/text_format.h"
#include "files/text_keys.h"

using namespace tolvaren;
namespace fs = std::filesystem;

namespace {

// X11 native scan codes: evdev code + 8.
constexpr quint32 kScanA = 30 + 8;
constexpr quint32 kScanB = 48 + 8;
constexpr quint32 kScanPrint = 99 + 8;

// Answers in place of message boxes: Confirm returns at once with the answer the test has set, and
// both methods keep their texts, so a test can check that the page asked, what it said, and that
// it stayed silent when it should.
class Prompts : public MacroPagePrompts {
 public:
  bool Confirm(const QString& text) override {
    asked.append(text);
    return answer;
  }
  void Inform(const QString& text) override { told.append(text); }
  // Holds for each Confirm until the test changes it, and starts as Yes.
  bool answer = true;
  QStringList asked;
  QStringList told;
};

// The page's controls in a plain window, the page on a workspace.
struct Page {
  // The controls must exist before MacroPage is built on them, so the page is made in the body,
  // last. The window is the Qt parent of each control and deletes them. The clock captures this,
  // so a Page must stay where it was built.
  explicit Page(std::size_t capacity = 4096) {
    c.macroList = new QComboBox(&window);
    c.macroList->setEditable(true);
    c.add = new QPushButton(&window);
    c.remove = new QPushButton(&window);
    c.steps = new QTreeWidget(&window);
    c.record = new QPushButton(&window);
    c.deleteStep = new QPushButton(&window);
    c.clearSteps = new QPushButton(&window);
    c.toTop = new QPushButton(&window);
    c.up = new QPushButton(&window);
    c.down = new QPushButton(&window);
    c.toBottom = new QPushButton(&window);
    c.recordPauses = new QCheckBox(&window);
    c.cycles = new QLineEdit(&window);
    MacroPage::Options options;
    options.macroCapacity = [capacity] { return capacity; };
    options.clock = [this] { return now; };
    page = std::make_unique<MacroPage>(c, workspace, prompts, options);
    window.show();
  }
  // Sets the clock before sending, so the page reads `at` as the moment of the event. The Qt key
  // is 0, which leaves the scan code to identify the key, and the event goes straight to the step
  // list whatever has the focus.
  void Key(QEvent::Type type, quint32 scan, std::uint64_t at, bool repeat = false) {
    now = at;
    QKeyEvent event(type, 0, Qt::NoModifier, scan, 0, 0, QString(), repeat);
    QApplication::sendEvent(c.steps, &event);
  }
  // The texts of one column from top to bottom: column 1 holds the direction arrows, column 2 the
  // pauses.
  QStringList Column(int column) const {
    QStringList texts;
    for (int row = 0; row < c.steps->topLevelItemCount(); ++row) texts << c.steps->topLevelItem(row)->text(column);
    return texts;
  }

  QWidget window;
  MacroPage::Controls c;
  Workspace workspace;
  Prompts prompts;
  std::uint64_t now = 0;
  // Declared last so that it is destroyed first, while the controls, workspace, prompts and clock
  // it was given still exist.
  std::unique_ptr<MacroPage> page;
};

// A macro as it looks once stored: NewMacroRecord's result with isNew cleared.
MacroRecord Applied(std::u16string_view name, std::uint16_t id) {
  MacroRecord macro = NewMacroRecord(name, id);
  macro.isNew = 0;
  return macro;
}

// Looks texts up in the current language, so the expected messages don't depend on which one is
// set.
QString Text(const TextKey& key) { return QString::fromStdString(GetText(key, GetLanguageIndex())); }

}  // namespace

class MacroPageTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs init before and cleanup after each test function, so no two tests share one
  // ScopedAppPaths object.
  void init() {
    folders_.emplace();
  }
  void cleanup() { folders_.reset(); }

  // With the check box off, the real gaps don't count: 900 to 1013 is 113 and 1013 to 1500 is 487,
  // yet both pauses are 50. The last step has 0 because nothing has followed it, and the
  // auto-repeat at 950 adds no row.
  void recordsWithFixedPausesAndStores() {
    Page p;
    p.page->LoadMacroPage();
    QTest::mouseClick(p.c.add, Qt::LeftButton);
    QVERIFY(!p.c.recordPauses->isChecked());
    p.now = 100;
    QTest::mouseClick(p.c.record, Qt::LeftButton);
    QVERIFY(p.page->Recording());
    QVERIFY(!p.c.add->isEnabled());
    p.Key(QEvent::KeyPress, kScanA, 900);
    p.Key(QEvent::KeyPress, kScanA, 950, true);  // auto-repeat
    p.Key(QEvent::KeyRelease, kScanA, 1013);
    p.Key(QEvent::KeyPress, kScanB, 1500);
    QCOMPARE(p.Column(2), (QStringList{"50", "50", "0"}));
    QCOMPARE(p.Column(1), (QStringList{"\u2193", "  \u2191", "\u2193"}));

    // Storing while the recording still runs must end it and enable the add button again. The
    // result is 0 here, against 1 in the test where a key loses its macro.
    QCOMPARE(p.page->StoreMacroList(), 0);
    QVERIFY(!p.page->Recording());
    QVERIFY(p.c.add->isEnabled());
    const LockedImage working = p.workspace.Working();
    QCOMPARE(working->macros.size(), std::size_t{1});
    const auto steps = working->macros[0].Steps();
    QCOMPARE(steps.size(), std::size_t{3});
    QCOMPARE(steps[0].key, kA);
    QCOMPARE(steps[1].delay, 50u);
    QCOMPARE(working->macros[0].isNew, std::uint16_t{0});
  }

  // With the check box on, each pause is the real gap to the next event: 3120 - 3000 = 120 and
  // 3400 - 3120 = 280. The wait from the start at 100 to the first key is not recorded. The Print
  // Screen release without a press becomes two steps, a pause of 2 between them.
  void recordsRealPausesAndALonePrintScreenRelease() {
    Page p;
    p.page->LoadMacroPage();
    QTest::mouseClick(p.c.add, Qt::LeftButton);
    p.c.recordPauses->setChecked(true);
    QVERIFY(ReadRecordDelaySetting(GetLanguageIndex()));  // stored at once
    p.now = 100;
    QTest::mouseClick(p.c.record, Qt::LeftButton);
    p.Key(QEvent::KeyPress, kScanA, 3000);
    p.Key(QEvent::KeyRelease, kScanA, 3120);
    p.Key(QEvent::KeyRelease, kScanPrint, 3400);
    QCOMPARE(p.Column(2), (QStringList{"120", "280", "2", "0"}));
    QCOMPARE(p.page->Editor().Selected()->actions[2].key, KeyCode{0x137});
    QTest::mouseClick(p.c.record, Qt::LeftButton);
    QVERIFY(!p.page->Recording());
  }

  // A new macro may take the id of a deleted one, but a key that played the deleted macro must not
  // play the new one. Key 40 plays macro 2; after the delete and the add, id 2 is in use again,
  // and storing still sets that key to Default.
  void deletedIdIsReusedAndItsKeyFallsBackOnStore() {
    Page p;
    {
      const LockedImage working = p.workspace.Working();
      working->macros = {Applied(u"one", 1), Applied(u"two", 2), Applied(u"three", 3)};
      working->Record(0, 40).SetType(KeyActionType::PlayMacro);
      working->Record(0, 40).value = 2;
    }
    p.page->LoadMacroPage();
    p.c.macroList->setCurrentIndex(1);
    p.prompts.answer = false;
    QTest::mouseClick(p.c.remove, Qt::LeftButton);
    QCOMPARE(p.prompts.asked, QStringList{Text(text::kMacroInUseDeleteConfirm)});
    QCOMPARE(p.c.macroList->count(), 3);  // No keeps it
    p.prompts.answer = true;
    QTest::mouseClick(p.c.remove, Qt::LeftButton);
    QCOMPARE(p.c.macroList->count(), 2);
    QTest::mouseClick(p.c.add, Qt::LeftButton);
    QCOMPARE(p.page->SelectedMacro()->id, std::uint16_t{2});
    // The delete and the add have so far changed the page's own list; the workspace counts as
    // changed only after StoreMacroList, whose result 1 matches the one key that fell back.
    QVERIFY(!p.workspace.ConfigurationChanged());
    QCOMPARE(p.page->StoreMacroList(), 1);
    QVERIFY(p.workspace.ConfigurationChanged());
    QCOMPARE(p.workspace.Working()->Record(0, 40).Type(), KeyActionType::Default);
  }

  // Cycles stay within 1 to 255 and are corrected while typing, without leaving the field: 0 turns
  // into 1 and 300 into 255. A pause is checked when its editing ends.
  void fieldRules() {
    Page p;
    p.page->LoadMacroPage();
    QTest::mouseClick(p.c.add, Qt::LeftButton);
    p.c.cycles->clear();
    QTest::keyClicks(p.c.cycles, "0");
    QCOMPARE(p.c.cycles->text(), QString("1"));
    p.c.cycles->clear();
    QTest::keyClicks(p.c.cycles, "300");
    QCOMPARE(p.c.cycles->text(), QString("255"));
    QCOMPARE(p.page->SelectedMacro()->cycles, 255);

    // A step to edit, then its pause.
    QTest::mouseClick(p.c.record, Qt::LeftButton);
    p.Key(QEvent::KeyPress, kScanA, 10);
    p.Key(QEvent::KeyRelease, kScanA, 20);
    QTest::mouseClick(p.c.record, Qt::LeftButton);
    QTreeWidgetItem* first = p.c.steps->topLevelItem(0);
    // A point 5 pixels into the pause column at the middle of the first row, in viewport
    // coordinates, because an item view takes its mouse clicks on the viewport.
    const QPoint pauseCell(p.c.steps->header()->sectionViewportPosition(2) + 5,
                           p.c.steps->visualItemRect(first).center().y());
    QTest::mouseClick(p.c.steps->viewport(), Qt::LeftButton, {}, pauseCell);
    QCOMPARE(p.page->Editor().SelectedStep(), 0);
    QVERIFY(!p.c.steps->itemWidget(first, 2));  // the first click selects
    QTest::mouseClick(p.c.steps->viewport(), Qt::LeftButton, {}, pauseCell);
    auto* field = qobject_cast<QLineEdit*>(p.c.steps->itemWidget(first, 2));
    QVERIFY(field);
    // setText does not emit editingFinished, so the test emits it by hand. 50000 is over the limit
    // of 40000: the user is told once and the step gets 40000.
    field->setText("50000");
    emit field->editingFinished();
    QCOMPARE(p.prompts.told.size(), 1);
    QCOMPARE(p.prompts.told[0],
             QString::fromStdString(FormatText(GetText(text::kMacroPauseTooLong, GetLanguageIndex()), {40000})));
    QCOMPARE(p.Column(2).value(0), QString("40000"));
  }

  // The first kMaxMacros clicks must pass without a message; one more adds nothing and tells the
  // user the limit.
  void oneHundredMacrosAtMost() {
    Page p;
    p.page->LoadMacroPage();
    for (int i = 0; i < kMaxMacros; ++i) QTest::mouseClick(p.c.add, Qt::LeftButton);
    QVERIFY(p.prompts.told.isEmpty());
    QTest::mouseClick(p.c.add, Qt::LeftButton);
    QCOMPARE(p.c.macroList->count(), kMaxMacros);
    QCOMPARE(p.prompts.told,
             QStringList{QString::fromStdString(FormatText(GetText(text::kTooManyMacros, GetLanguageIndex()), {100}))});
  }

  // The name typed is "paSTE", which differs from the other macro's "Paste" only in case and so
  // counts as taken. The macro then gets a default name instead, and keeps its id 1.
  void renameTakesEffectWhenEditingEnds() {
    Page p;
    {
      const LockedImage working = p.workspace.Working();
      working->macros = {Applied(u"Copy", 1), Applied(u"Paste", 2)};
    }
    p.page->LoadMacroPage();
    QLineEdit* field = p.c.macroList->lineEdit();
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, "pa");  // the start of another name: nothing happens yet
    QCOMPARE(p.page->Editor().Selected()->Name(), std::u16string_view(u"Copy"));
    QTest::keyClicks(field, "STE");
    QTest::keyClick(field, Qt::Key_Return);
    const std::u16string expected = DefaultMacroName(Text(text::kNewMacroNamePrefix).toStdU16String(), 1);
    QCOMPARE(QString::fromStdU16String(std::u16string(p.page->Editor().Selected()->Name())),
             QString::fromStdU16String(expected));
    QCOMPARE(p.c.macroList->currentText(), QString::fromStdU16String(expected));
    QCOMPARE(p.page->SelectedMacro()->id, std::uint16_t{1});
  }

  // While the macros fit, the meter shows their full size; once even the bare size exceeds the
  // capacity of 200, it shows the bare size with a warning. The 25 presses and releases add 50
  // steps, enough to pass 200.
  void meterWarnsWhenTheMacrosDoNotFit() {
    Page p(200);
    p.page->LoadMacroPage();
    QTest::mouseClick(p.c.add, Qt::LeftButton);
    QLabel* meter = p.page->MemoryMeter();
    QVERIFY(meter);
    QVERIFY(meter->property("fits").toBool());
    const MacroAreaSize before = MacroAreaSizes(p.page->Editor().Macros());
    QVERIFY(meter->text().contains(QString::number(before.full)));
    QTest::mouseClick(p.c.record, Qt::LeftButton);
    for (int i = 0; i < 25; ++i) {
      p.Key(QEvent::KeyPress, kScanA, 10 * i);
      p.Key(QEvent::KeyRelease, kScanA, 10 * i + 5);
    }
    const MacroAreaSize after = MacroAreaSizes(p.page->Editor().Macros());
    QVERIFY(after.bare > 200);
    QVERIFY(!meter->property("fits").toBool());
    QVERIFY(meter->text().contains(Text(text::kMacrosDoNotFit)));
    QVERIFY(meter->text().contains(QString::number(after.bare)));
  }

 private:
  // Optional so that init can build a new one for each test and cleanup can end it at a set
  // moment.
  std::optional<testing::ScopedAppPaths> folders_;
};

QTEST_MAIN(MacroPageTest)
#include "macro_page_test.moc"

// The main window's commands against the simulated keyboard: Apply, Default,
// restore and backup, the profile and report-rate buttons, the reload after a
// connection, the flip setting and the keys the window swallows. Each case
// checks what the keyboard holds afterwards.
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QUrl>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include <pwd.h>
#include <unistd.h>

#include "app/tests/program_fixture.h"
#include "app/tolvaren_dlg.h"
#include "config/key_map_page.h"
#include "config/lighting_model.h"
#include "config/macro.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/settings.h"
#include "files/text_format.h"
#include "files/text_keys.h"
#include "keys/key_buttons.h"
#include "profiles/factory_copy.h"
#include "profiles/profile_file.h"
#include "ui/control_ids.h"
#include "ui/png_button.h"

using namespace tolvaren;
using namespace tolvaren::testing;
namespace fs = std::filesystem;

namespace {

// Works on the real window object and reads results out of the simulated keyboard's memory areas.
// A typical case plants state in the keyboard, connects, edits the working image under its lock
// object, clicks controls by id, waits in JobsDone and compares the memory with an encoding made
// on the test's side. State must be planted before Connected, because the connection is what reads
// it. Questions and file dialogs hold up the call that opens them, so the timer that answers them
// is started first. Program is a local of each case and is therefore destroyed before cleanup
// drops the folders.
constexpr KeyCode kKeyA = 0x1E;
constexpr KeyCode kKeyB = 0x30;

// Reads the whole area, overwrites one page and puts the area back. Page p starts at p times
// kKeyMapPageSize, and std::copy checks no bounds, so the page must lie inside the area.
void SetKeyboardPage(sim::SimulatedKeyboard& keyboard, int page, const KeyMapPage& bytes) {
  std::vector<std::uint8_t> maps = keyboard.Area(sim::MemoryArea::KeyMaps);
  std::copy(bytes.begin(), bytes.end(), maps.begin() + page * static_cast<std::ptrdiff_t>(kKeyMapPageSize));
  keyboard.SetArea(sim::MemoryArea::KeyMaps, maps);
}

void SetKeyboardByte(sim::SimulatedKeyboard& keyboard, sim::MemoryArea area, std::size_t offset, std::uint8_t value) {
  std::vector<std::uint8_t> bytes = keyboard.Area(area);
  // at() throws for an offset past the end of the area instead of writing outside it.
  bytes.at(offset) = value;
  keyboard.SetArea(area, bytes);
}

// Key a of `page` in the working configuration sends `sends`; the edit is marked.
void Assign(CTolvarenDlg& dialog, int page, KeyCode key, KeyCode sends) {
  {
    // The inner block ends the lock object's life before MarkChanged is called. KeySlotOfCode is
    // dereferenced unchecked, so the key passed in must have a slot.
    const LockedImage working = dialog.Configuration().Working();
    KeyAction& record = working->Record(page, *KeySlotOfCode(key));
    record.SetType(KeyActionType::Key);
    record.value = sends;
  }
  dialog.Configuration().MarkChanged();
}

// Gives 0 when no button carries the code, so a caller has to check the control it then looks up.
int ButtonOfCode(KeyCode code) {
  for (const KeyButton& key : KeyButtons())
    if (key.code == code) return key.controlId;
  return 0;
}

// A failed check returns from this helper only: the case is marked as failed but carries on after
// the call.
void Click(CTolvarenDlg& dialog, int id) {
  auto* button = qobject_cast<QAbstractButton*>(dialog.Control(id));
  QVERIFY2(button, qPrintable(QString::number(id)));
  // QAbstractButton::click() does nothing on a disabled button, so without this check a click that
  // had no effect would go unnoticed here.
  QVERIFY2(button->isEnabled(), qPrintable(QString::number(id)));
  button->click();
}

// Answers the next Yes/No question the window asks; `asked` gets its text key.
void AnswerNextQuestion(QMessageBox::StandardButton answer, QString* asked = nullptr) {
  // The timer has to outlive this call, so it has no owner and deletes itself once it has
  // answered. Call this just before the action that asks, since a waiting timer answers whichever
  // box comes next with the wanted button.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, asked] {
    // The ticks arrive in the box's own event loop while the click that opened it is still
    // waiting. A box without the wanted button is left alone, so a plain OK message is not taken
    // for the question.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->button(answer)) return;
    if (asked) *asked = box->property("tolvarenTextKey").toString();
    // Stopped before the click, so no further tick can act on the closing box. deleteLater rather
    // than delete, because this code runs inside the timer's own signal.
    timer->stop();
    timer->deleteLater();
    box->button(answer)->click();
  });
  timer->start();
}

// Answers the next file dialog the window opens: the path typed into its
// name field, then Save. `beforeSave` runs first.
void AnswerNextFileDialog(const fs::path& path, std::function<void()> beforeSave = {}) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, path, beforeSave] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // This is the object name of the name field in Qt's own widget dialog. A native dialog has no
    // such child, and the timer would go on polling.
    auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!name) return;
    timer->stop();
    timer->deleteLater();
    // The overwrite question is the file dialog's own, not the window's.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    name->setText(QString::fromStdString(path.string()));
    // Runs as late as possible, with the path already entered, so what it changes affects the
    // saving and not the opening of the dialog.
    if (beforeSave) beforeSave();
    QTest::keyClick(name, Qt::Key_Return);
  });
  timer->start();
}

// Root may write into any folder: a test process running as root takes the
// ids of "nobody" while Drop() is in force, for a read-only folder to be
// read-only. Nothing to do for any other user.
class UnprivilegedWhileDropped {
 public:
  // Only looks the ids up; nothing changes until Drop(). When there is no such user, uid_ stays 0,
  // which Possible() reports and Drop() takes as nothing to do.
  UnprivilegedWhileDropped() {
    if (geteuid() != 0) return;
    if (const passwd* nobody = getpwnam("nobody")) {
      uid_ = nobody->pw_uid;
      gid_ = nobody->pw_gid;
    }
  }
  // Gives the ids back even when a failed check returns early from the case.
  ~UnprivilegedWhileDropped() { Restore(); }
  // A copy made while dropped would carry the flag along and restore the ids a second time, at its
  // own end.
  UnprivilegedWhileDropped(const UnprivilegedWhileDropped&) = delete;
  UnprivilegedWhileDropped& operator=(const UnprivilegedWhileDropped&) = delete;

  // False when running as root and the ids could not be taken.
  bool Possible() const { return geteuid() != 0 || uid_ != 0; }
  void Drop() {
    if (geteuid() != 0 || uid_ == 0) return;
    // The group goes first, because after seteuid the process no longer has the right to change
    // it. Only the effective ids change, so root remains available to Restore().
    dropped_ = setegid(gid_) == 0 && seteuid(uid_) == 0;
  }
  void Restore() {
    if (!dropped_) return;
    // Takes the steps of Drop() in reverse, the user first. If either call fails the flag stays
    // set, so Dropped() shows it and the destructor tries again.
    dropped_ = !(seteuid(0) == 0 && setegid(0) == 0);
  }
  bool Dropped() const { return dropped_; }

 private:
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool dropped_ = false;
};

// Takes the addresses QDesktopServices would hand to the desktop.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  // QDesktopServices finds this method by its name through the meta-object system, so it must
  // remain a slot called Open taking one QUrl.
  void Open(const QUrl& url) { opened.append(url); }
};

}  // namespace

// Qt Test runs each private slot as a case, with init before and cleanup after it, once per row
// where a slot of the same name ending in _data supplies rows. The helpers under the plain private
// section are not run as cases.
class MainWindowCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { folders_.emplace(); }
  void cleanup() { folders_.reset(); }

  void applySendsTheActiveProfileAndTheMacros() {
    Program program(false, true);
    SetKeyboardByte(*program.keyboard, sim::MemoryArea::DeviceInfo, device_info::ActiveProfile, 1);
    QVERIFY(Connected(program));
    // Taken after the connection as the baseline: Apply must send page 1, the active one, and
    // leave page 0 as it is here.
    const KeyMapPage page0 = KeyboardPage(*program.keyboard, 0);
    {
      const LockedImage working = program.dialog->Configuration().Working();
      MacroRecord macro = NewMacroRecord(u"Hello", 1);
      macro.isNew = 0;
      // The old count is the index of the new action and is then raised, which keeps the list and
      // its count in step.
      macro.actions[macro.count++] = {10, 0x1E, 0};
      working->macros.push_back(macro);
    }
    Assign(*program.dialog, 1, kKeyA, kKeyB);
    QVERIFY(ApplyEnabled(program));
    Click(*program.dialog, kIdApply);
    QVERIFY(JobsDone(program));
    QCOMPARE(KeyboardPage(*program.keyboard, 1), EncodedWorkingPage(*program.dialog, 1));
    // The comparison above would also pass if the encoding ignored the edit; this shows that the
    // edit really reached the bytes.
    QVERIFY(KeyboardPage(*program.keyboard, 1) != page0);
    QCOMPARE(KeyboardPage(*program.keyboard, 0), page0);
    std::vector<std::uint8_t> area;
    {
      const LockedImage working = program.dialog->Configuration().Working();
      area.resize(MacroAreaSizes(working->macros).full);
      QVERIFY(BuildMacroArea(working->macros, area, true));
    }
    const auto held = program.keyboard->Area(sim::MemoryArea::Macro);
    // Compares only as many bytes as were built; the keyboard's area may be longer, and what
    // follows is not looked at.
    QVERIFY(std::equal(area.begin(), area.end(), held.begin()));
    QVERIFY(!ApplyEnabled(program));

    // A keyboard that does not answer the send: Apply stays enabled for another try.
    Assign(*program.dialog, 1, kKeyA, 0x2E);
    // Tied to the link's own limit, so that the retries run out instead of a later one getting
    // through. The new value 0x2E differs from the kKeyB already sent, which is why the keyboard's
    // page must differ from the working one below.
    program.keyboard->StaySilentFor(DeviceLink::kMaxAttempts);
    Click(*program.dialog, kIdApply);
    QVERIFY(JobsDone(program));
    QVERIFY(ApplyEnabled(program));
    QVERIFY(KeyboardPage(*program.keyboard, 1) != EncodedWorkingPage(*program.dialog, 1));
  }

  void defaultWithYesClearsTheKeysOfTheActiveProfile() {
    Program program(false, true);
    QVERIFY(Connected(program));
    // The page before any edit. Default with Yes must bring back exactly these bytes.
    const KeyMapPage fresh = KeyboardPage(*program.keyboard, 0);
    Assign(*program.dialog, 0, kKeyA, kKeyB);
    {
      const LockedImage working = program.dialog->Configuration().Working();
      // A G key is changed along with an ordinary key, so both kinds are seen to be cleared.
      KeyAction& g1 = working->Record(0, kFirstGKeySlot);
      g1.SetType(KeyActionType::Key);
      g1.value = kKeyB;
    }
    // Puts the edits on the keyboard first; otherwise the page would equal the fresh one already
    // and neither answer could be told apart.
    program.dialog->Apply();
    QVERIFY(JobsDone(program));
    QVERIFY(KeyboardPage(*program.keyboard, 0) != fresh);

    // No changes nothing.
    QString asked;
    AnswerNextQuestion(QMessageBox::No, &asked);
    // Returns only after the question has been answered, so `asked` is filled in by the next line.
    Click(*program.dialog, kIdDefault);
    QCOMPARE(asked, QStringLiteral("MAIN_PROMPT_DEFAULT"));
    QVERIFY(JobsDone(program));
    QVERIFY(KeyboardPage(*program.keyboard, 0) != fresh);
    // Yes sends the page with its 113 records cleared.
    AnswerNextQuestion(QMessageBox::Yes);
    Click(*program.dialog, kIdDefault);
    QVERIFY(JobsDone(program));
    QCOMPARE(KeyboardPage(*program.keyboard, 0), fresh);
    QVERIFY(!ApplyEnabled(program));
    {
      const LockedImage working = program.dialog->Configuration().Working();
      QVERIFY(working->Record(0, kFirstGKeySlot).Type() == KeyActionType::Default);
      QVERIFY(working->Record(0, *KeySlotOfCode(kKeyA)).Type() == KeyActionType::Default);
    }
  }

  void restoreAndBackup() {
    Program program(false, true);
    QVERIFY(Connected(program));
    // Backup writes the working configuration.
    Assign(*program.dialog, 0, kKeyA, kKeyB);
    const fs::path backup = folders_->Folder() / "backup.fwc";
    QVERIFY(program.dialog->BackupFile(backup));
    auto loaded = std::make_unique<ConfigImage>();
    QCOMPARE(LoadProfileFile(backup, *loaded), ProfileLoad::Ok);
    QVERIFY(loaded->Record(0, *KeySlotOfCode(kKeyA)).Type() == KeyActionType::Key);

    // An invalid file: told, and nothing reaches the keyboard.
    const fs::path junk = folders_->Folder() / "junk.fwc";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(junk) << std::string(40000, 'x');
    const auto before = program.keyboard->Area(sim::MemoryArea::KeyMaps);
    // Counted as well as compared, because sending the same bytes again would leave the memory
    // unchanged.
    const std::size_t packets = program.keyboard->PacketCount();
    QVERIFY(!program.dialog->RestoreFile(junk));
    // One box at a time, the file named in the first; the second once the
    // first is closed.
    QCOMPARE(program.Boxes(), QStringList{QStringLiteral("PROFILE_FORMAT_ERROR")});
    QMessageBox* invalid = program.dialog->OpenMessageBoxes().constFirst();
    QCOMPARE(invalid->text(),
             QString::fromStdString(FormatText(GetText(text::kInvalidProfileFile, 0), {junk.string()})));
    QVERIFY(invalid->text().contains(QString::fromStdString(junk.string())));
    invalid->button(QMessageBox::Ok)->click();
    QCOMPARE(program.Boxes(), QStringList{QStringLiteral("MAIN_PROMPT_INPORT")});
    // Gives a send that should not have been queued the time to reach the keyboard before the
    // packets are counted.
    QTest::qWait(100);
    QCOMPARE(program.keyboard->PacketCount(), packets);
    QCOMPARE(program.keyboard->Area(sim::MemoryArea::KeyMaps), before);

    // The backup restored: on all three profiles.
    QVERIFY(program.dialog->RestoreFile(backup));
    QVERIFY(JobsDone(program));
    // The expected pages are encoded from the image read back from the file, not from the window's
    // working one, so they do not depend on what the restore left in the window.
    for (int p = 0; p < kOnboardProfileCount; ++p)
      QCOMPARE(KeyboardPage(*program.keyboard, p),
               EncodeKeyMapPage(loaded->keys, loaded->macros, p, CurrentDefaultMatrix()));
  }

  void backupThatCannotBeWrittenIsSaid_data() {
    // Two ways for a write to fail. The second needs no change of user, since a path below a plain
    // file cannot be created even by root.
    QTest::addColumn<bool>("overOldBackup");
    QTest::newRow("read-only folder holding an older backup") << true;
    QTest::newRow("a file where the folder should be") << false;
  }

  // A backup from the menu that could not be written says so, naming the
  // file, and leaves what was there as it was.
  void backupThatCannotBeWrittenIsSaid() {
    QFETCH(bool, overOldBackup);
    // Declared before Program, so the ids are handed back only after the window is gone if the
    // case ends early.
    UnprivilegedWhileDropped unprivileged;
    if (overOldBackup && !unprivileged.Possible()) QSKIP("no unprivileged user to write as");
    Program program(false, true);
    QVERIFY(Connected(program));
    Assign(*program.dialog, 0, kKeyA, kKeyB);

    const fs::path folder = folders_->Folder() / (overOldBackup ? "read-only" : "not a folder");
    const fs::path target = folder / "backup.fwc";
    const std::string oldBackup = "an older backup";
    if (overOldBackup) {
      QVERIFY(fs::create_directory(folder));
      testing::WriteBytes(target, oldBackup);
      // Reachable by the unprivileged user, writable by no one.
      fs::permissions(folders_->Folder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    } else {
      testing::WriteBytes(folder, "a plain file");
    }
    // Gives the owner write access again however the case ends, so that the folder can be emptied
    // and removed. An error here is ignored, as it must not hide the result of the case.
    const auto writable = qScopeGuard([&] {
      std::error_code ignored;
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    });

    // The ids are dropped only when the path is about to be accepted, so the window and the dialog
    // are set up with the process's usual rights.
    AnswerNextFileDialog(target, [&] { unprivileged.Drop(); });
    program.dialog->OnCommand(kCmdBackup);
    // Read before Restore(), which clears the flag.
    const bool wasDropped = unprivileged.Dropped();
    unprivileged.Restore();
    QVERIFY(!unprivileged.Dropped());
    // The ids are back by now, so geteuid() tells how the process was started. Run as root, both
    // sides are true; run as another user, Drop() did nothing and both are false.
    if (overOldBackup) QCOMPARE(wasDropped, geteuid() == 0);

    QCOMPARE(program.Boxes(), QStringList{QStringLiteral("MAIN_BACKUP_NOT_WRITTEN")});
    QVERIFY(program.dialog->OpenMessageBoxes().constFirst()->text().contains(QString::fromStdString(target.string())));
    if (overOldBackup) {
      QCOMPARE(testing::ReadBytes(target), oldBackup);
      // Nothing else was left in the folder either.
      QCOMPARE(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    } else {
      QCOMPARE(testing::ReadBytes(folder), std::string("a plain file"));
    }
    // The same file written once it can be: no message then.
    program.dialog->OpenMessageBoxes().constFirst()->button(QMessageBox::Ok)->click();
    // The same file name as before, but directly in the case's own folder, which can be written.
    const fs::path freeTarget = folders_->Folder() / "backup.fwc";
    AnswerNextFileDialog(freeTarget);
    program.dialog->OnCommand(kCmdBackup);
    QVERIFY(program.Boxes().isEmpty());
    auto loaded = std::make_unique<ConfigImage>();
    QCOMPARE(LoadProfileFile(freeTarget, *loaded), ProfileLoad::Ok);
    // The edit is in this file, so the failed attempt did not lose it.
    QVERIFY(loaded->Record(0, *KeySlotOfCode(kKeyA)).Type() == KeyActionType::Key);
  }

  // The stage file and the factory copy, which the window keeps by itself,
  // cannot be written (a plain file where the user data folder should be):
  // each is said once, one after the other, and not again at the next connection.
  void keptFilesThatCannotBeWrittenAreSaidOnce() {
    // Only the parent is created; the plain file then takes the folder's place, so nothing can be
    // created below it. This has to be done before the program starts.
    fs::create_directories(UserDataFolder().parent_path());
    testing::WriteBytes(UserDataFolder(), "a plain file");
    Program program(false, true);
    QVERIFY(Connected(program));
    // The order matters: each box is expected alone, and the next appears once the one before it
    // is closed.
    const std::pair<QString, fs::path> expected[] = {{QStringLiteral("MAIN_STAGE_NOT_WRITTEN"), SlotPath(0)},
                                                     {QStringLiteral("MAIN_FACTORY_COPY_NOT_WRITTEN"), FactoryCopyPath()}};
    for (const auto& [key, file] : expected) {
      QCOMPARE(program.Boxes(), QStringList{key});
      QMessageBox* box = program.dialog->OpenMessageBoxes().constFirst();
      QVERIFY2(box->text().contains(QString::fromStdString(file.string())), qPrintable(box->text()));
      box->button(QMessageBox::Ok)->click();
    }
    QVERIFY(program.Boxes().isEmpty());
    // What the keyboard holds is shown all the same.
    QCOMPARE(EncodedWorkingPage(*program.dialog, 0), KeyboardPage(*program.keyboard, 0));

    program.keyboard->Unplug();
    // The removal must have been noticed before the keyboard is plugged in again, or the two could
    // pass as one uninterrupted connection.
    QTRY_COMPARE_WITH_TIMEOUT(program.dialog->Tray().CurrentIcon(), int(kTrayIconAbsent), kPatienceMs);
    const std::size_t packets = program.keyboard->PacketCount();
    program.keyboard->Plug();
    QTRY_COMPARE_WITH_TIMEOUT(program.dialog->Tray().CurrentIcon(), int(kTrayIconPresent), kPatienceMs);
    QVERIFY(program.Settled());
    QVERIFY(program.keyboard->PacketCount() > packets);  // it was read again
    QTest::qWait(50);
    QVERIFY(program.Boxes().isEmpty());
  }

  void profileButtonSwitchesTheKeyboard() {
    Program program(false, true);
    QVERIFY(Connected(program));
    QCOMPARE(program.dialog->Bar().PressedProfile(), 0);
    Click(*program.dialog, kIdOnboardProfile2);
    QVERIFY(JobsDone(program));
    // Profiles count from 0 here, so the button of profile 2 leads to 1.
    QCOMPARE(KeyboardActiveProfile(*program.keyboard), 1);
    QCOMPARE(program.dialog->Bar().PressedProfile(), 1);
    QVERIFY(program.Boxes().isEmpty());

    // With unsent changes it asks first; No drops them and switches.
    const KeyMapPage held = KeyboardPage(*program.keyboard, 1);
    Assign(*program.dialog, 1, kKeyA, kKeyB);
    QString asked;
    AnswerNextQuestion(QMessageBox::No, &asked);
    Click(*program.dialog, kIdOnboardProfile3);
    QCOMPARE(asked, QStringLiteral("PROFILE_SELECT_PROMPT"));
    QVERIFY(JobsDone(program));
    QCOMPARE(KeyboardActiveProfile(*program.keyboard), 2);
    QCOMPARE(KeyboardPage(*program.keyboard, 1), held);
    QVERIFY(!ApplyEnabled(program));
    {
      const LockedImage working = program.dialog->Configuration().Working();
      // The edit must be gone from the working image too, not merely unsent.
      QVERIFY(working->Record(1, *KeySlotOfCode(kKeyA)).Type() == KeyActionType::Default);
    }
    // Yes sends them before the switch.
    Assign(*program.dialog, 2, kKeyA, kKeyB);
    AnswerNextQuestion(QMessageBox::Yes);
    Click(*program.dialog, kIdOnboardProfile1);
    QVERIFY(JobsDone(program));
    QCOMPARE(KeyboardActiveProfile(*program.keyboard), 0);
    // The page checked is that of the profile being left, 2, although the keyboard is already on
    // profile 0.
    QCOMPARE(KeyboardPage(*program.keyboard, 2), EncodedWorkingPage(*program.dialog, 2));
  }

  void reportRateGoesToTheLightingProfilesRecord() {
    Program program(false, true);
    QVERIFY(Connected(program));
    // The records lie 42 bytes apart: 15, then 15 + 42 = 57, then 15 + 84 = 99. They are written
    // out rather than computed with RecordAddress, so that function is not checked against itself.
    const struct {
      int profileButton;
      std::size_t offset;
    } cases[] = {{kIdOnboardProfile1, 15}, {kIdOnboardProfile2, 57}, {kIdOnboardProfile3, 99}};
    for (const auto& c : cases) {
      Click(*program.dialog, c.profileButton);
      QVERIFY(JobsDone(program));
      // No Apply follows: the click alone must send the rate. The fourth button stores 3, as rates
      // count from 0, and the record is that of the profile just selected.
      Click(*program.dialog, kIdReportRate4);
      QVERIFY(JobsDone(program));
      QCOMPARE(int(program.keyboard->Area(sim::MemoryArea::ProfileParams).at(c.offset)), 3);
      QCOMPARE(program.dialog->Bar().PressedReportRate(), 3);
    }
  }

  void connectionShowsTheKeyboardsProfileAndReportRate() {
    Program program(false, true);
    SetKeyboardByte(*program.keyboard, sim::MemoryArea::DeviceInfo, device_info::ActiveProfile, 2);
    SetKeyboardByte(*program.keyboard, sim::MemoryArea::ProfileParams, RecordAddress(2, lighting_record::ReportRate), 2);
    {
      auto image = std::make_unique<ConfigImage>();
      // Sets the whole table first, so that the page planted below differs from the defaults only
      // in the one record changed next.
      ResetKeyTable(image->keys);
      KeyAction& record = image->Record(2, *KeySlotOfCode(kKeyA));
      record.SetType(KeyActionType::Key);
      record.value = kKeyB;
      SetKeyboardPage(*program.keyboard, 2, EncodeKeyMapPage(image->keys, image->macros, 2, CurrentDefaultMatrix()));
    }
    QVERIFY(Connected(program));
    QCOMPARE(program.dialog->Bar().PressedProfile(), 2);
    QCOMPARE(program.dialog->Bar().PressedReportRate(), 2);
    QCOMPARE(program.dialog->Session().LightingProfile(), 2);
    const auto* a = qobject_cast<CPngButton*>(program.dialog->Control(ButtonOfCode(kKeyA)));
    QVERIFY(a);
    QVERIFY(a->text().contains(QString::fromStdString(GetText(text::kKeyDescriptionSeparator, 0))));
    QVERIFY(a->ExtraState());
  }

  void flipTwiceRestoresTheFunctionKeys() {
    Program program(false, true);
    QVERIFY(Connected(program));
    // A control that is absent counts as not enabled. The first check below shows 1010 and 1013
    // enabled, so a later "not enabled" cannot mean that they are missing.
    const auto enabled = [&](int id) {
      const QWidget* key = program.dialog->Control(id);
      return key && key->isEnabled();
    };
    // D1..D6 only where the skin places them.
    const auto extraKeys = [&](bool on) {
      for (int id = kFirstExtraKeyId; id < kFirstExtraKeyId + kExtraKeyCount; ++id)
        if (program.dialog->Control(id) && enabled(id) != on) return false;
      return true;
    };
    QVERIFY(enabled(1010) && enabled(1013) && extraKeys(false));
    Click(*program.dialog, kIdFlip1);
    QVERIFY(ReadFlipSetting());
    QVERIFY(!enabled(1010) && !enabled(1013) && extraKeys(true));
    Click(*program.dialog, kIdFlip2);
    QVERIFY(!ReadFlipSetting());
    QVERIFY(enabled(1010) && enabled(1013) && extraKeys(false));
  }

  void enterAndEscapeNeitherApplyNorHide() {
    Program program(false, true);
    QVERIFY(Connected(program));
    QTRY_VERIFY(program.dialog->isVisible());
    Assign(*program.dialog, 0, kKeyA, kKeyB);
    // Counted with an edit waiting, so Apply is enabled and a key that triggered it would show up
    // as packets.
    const std::size_t packets = program.keyboard->PacketCount();
    QWidget* ok = program.dialog->Control(kIdOk);
    QVERIFY(ok);
    ok->setFocus();
    // Both the window and the focused OK button get the keys, since a button may handle a key
    // itself or pass it on to its parent. The cast gives the list a single element type.
    for (QWidget* target : {static_cast<QWidget*>(program.dialog.get()), ok}) {
      for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(target, key);
    }
    QTest::qWait(100);
    QVERIFY(program.dialog->isVisible());
    QCOMPARE(program.keyboard->PacketCount(), packets);
    QVERIFY(ApplyEnabled(program));
    // OK does both.
    Click(*program.dialog, kIdOk);
    QVERIFY(JobsDone(program));
    QVERIFY(!program.dialog->isVisible());
    QCOMPARE(KeyboardPage(*program.keyboard, 0), EncodedWorkingPage(*program.dialog, 0));
  }

  // With nothing on the system to open a page, help and the web links say
  // what they could not open instead of doing nothing; with a handler, they
  // hand it the page or address.
  void helpAndLinksOpenOrSayWhatTheyCouldNot() {
    Program program(false, true);
    QVERIFY(Connected(program));
    QTRY_VERIFY(program.dialog->isVisible());
    // Kept because PATH belongs to the whole process, and later cases need it as it was.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(folders_->Folder().string()));  // no program to open anything
    for (const auto& [id, key] : {std::pair{kIdHelp, text::kHelpPageNotOpened.key},
                                  std::pair{kIdWebsiteLink, text::kLinkNotOpened.key},
                                  std::pair{kIdNetworkLink, text::kLinkNotOpened.key}}) {
      Click(*program.dialog, id);
      QTRY_COMPARE_WITH_TIMEOUT(program.Boxes(), QStringList{QString::fromUtf8(key.data(), qsizetype(key.size()))},
                                kPatienceMs);
      // Closed so that the next control starts without boxes and its message is the only one in
      // the list.
      for (QMessageBox* box : program.dialog->OpenMessageBoxes()) box->close();
      QTRY_VERIFY(program.Boxes().isEmpty());
    }
    qputenv("PATH", path);

    UrlCatcher catcher;
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
    Click(*program.dialog, kIdHelp);
    Click(*program.dialog, kIdWebsiteLink);
    // Removed before the checks: a failing check returns at once and destroys the catcher, while
    // the handlers are registered for the whole process.
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(catcher.opened.size(), 2);
    // The addresses are in the order of the clicks: the help page first, then the website.
    QVERIFY(catcher.opened[0].isLocalFile());
    QVERIFY(catcher.opened[1].scheme().startsWith(QLatin1String("http")));
    QVERIFY(program.Boxes().isEmpty());
  }

 private:
  static bool Connected(Program& program) { return program.StartConnected(std::chrono::milliseconds(0)); }
  // Waits with the event loop running until no job is busy and the indicator is gone as well.
  // Gives false when the time runs out, so the result must be checked.
  static bool JobsDone(Program& program) {
    return QTest::qWaitFor(
        [&] { return !program.dialog->Session().Jobs()->Busy() && !program.dialog->BusyIndicatorShown(); }, kPatienceMs);
  }
  static bool ApplyEnabled(Program& program) {
    // Lets events already queued be handled first, so that a pending change to the button is seen.
    QTest::qWait(0);
    const QWidget* apply = program.dialog->Control(kIdApply);
    return apply && apply->isEnabled();
  }

  // Optional, so that init can build new folders for each case and cleanup can remove them while
  // the test object lives on.
  std::optional<testing::ScopedProgramFolders> folders_;
};

QTEST_MAIN(MainWindowCommandsTest)
#include "main_window_commands_test.moc"

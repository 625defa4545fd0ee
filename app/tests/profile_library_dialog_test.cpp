// The profile library dialog as a user drives it (offscreen, real clicks on
// its controls) beside the main window and the simulated keyboard, and the
// factory copy the first connection keeps.
#include <QAbstractButton>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/profile_library_dialog.h"
#include "app/tests/program_fixture.h"
#include "config/key_map_page.h"
#include "device/sim/simulated_keyboard.h"
#include "files/paths.h"
#include "files/settings.h"
#include "files/tests/temp_dir.h"
#include "profiles/factory_copy.h"
#include "profiles/profile_file.h"
#include "ui/control_ids.h"

using namespace tolvaren;
using tolvaren::testing::kPatienceMs;
using tolvaren::testing::Program;
namespace fs = std::filesystem;

namespace {

// The file dialogs answer what the test has lined up.
class ChosenFiles : public ProfileLibraryFilePort {
 public:
  std::optional<fs::path> ChooseNewProfileFile(const fs::path& suggestion) override {
    suggested = suggestion;
    return Next();
  }
  std::optional<fs::path> ChooseProfileFile(const fs::path&) override { return Next(); }
  std::vector<fs::path> answers;
  fs::path suggested;

 private:
  std::optional<fs::path> Next() {
    if (answers.empty()) return std::nullopt;
    fs::path next = answers.front();
    answers.erase(answers.begin());
    return next;
  }
};

std::uint8_t ActiveProfileByte(const sim::SimulatedKeyboard& keyboard) {
  return keyboard.Area(sim::MemoryArea::DeviceInfo)[10];
}

std::string Stored(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "PROFILE%02d", n);
  return GetAppProfileString(kProfilesSection, name, "<none>");
}

std::vector<std::uint8_t> FileBytes(const fs::path& path) {
  const std::string bytes = tolvaren::testing::ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

}  // namespace

class ProfileLibraryDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // Every case with its own settings and user data.
    folders_.emplace();
    dialog_ = nullptr;
  }
  void cleanup() { folders_.reset(); }

  void applyWithFiveRowsStoresThemAndSwitchesTheKeyboard() {
    Program program(true, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    QCOMPARE(ActiveProfileByte(*program.keyboard), std::uint8_t(0));
    OpenDialog(program);
    QCOMPARE(List()->topLevelItemCount(), 3);
    QCOMPARE(List()->topLevelItem(0)->checkState(0), Qt::Checked);
    QVERIFY(!Button(kIdProfileApply)->isEnabled());

    files_.answers = {Folder() / "a.fwc", Folder() / "b.fwc"};
    Click(kIdProfileLoad);
    Click(kIdProfileLoad);
    QCOMPARE(List()->topLevelItemCount(), 5);
    QCOMPARE(List()->topLevelItem(4)->text(1), QStringLiteral("b.fwc"));
    QVERIFY(Button(kIdProfileApply)->isEnabled());

    ClickCheckBox(1);
    QCOMPARE(List()->topLevelItem(1)->checkState(0), Qt::Checked);
    QCOMPARE(List()->topLevelItem(0)->checkState(0), Qt::Unchecked);

    Click(kIdProfileApply);
    QVERIFY(!Button(kIdProfileApply)->isEnabled());
    QCOMPARE(Stored(0), std::string("5"));
    QCOMPARE(Stored(1), SlotPath(0).string());
    QCOMPARE(Stored(4), (Folder() / "a.fwc").string());
    QCOMPARE(Stored(5), (Folder() / "b.fwc").string());
    // The keyboard took the checked onboard profile.
    QTRY_COMPARE_WITH_TIMEOUT(ActiveProfileByte(*program.keyboard), std::uint8_t(1), kPatienceMs);
    // The switch and the reload after it are two jobs, with an idle moment
    // between them: the window's copy is waited for, not the queue.
    QTRY_COMPARE_WITH_TIMEOUT(program.state.activeProfile.Get(), 1, kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!program.dialog->Session().Jobs()->Busy(), kPatienceMs);

    // A checked row of a file (index 3 and up) leaves the keyboard as it is.
    ClickCheckBox(3);
    QSignalSpy closed(dialog_, &QDialog::accepted);
    Click(kIdOk);
    QCOMPARE(closed.size(), 1);
    QVERIFY(!dialog_->IsOpen());
    QTRY_VERIFY_WITH_TIMEOUT(!program.dialog->Session().Jobs()->Busy(), kPatienceMs);
    QCOMPARE(ActiveProfileByte(*program.keyboard), std::uint8_t(1));
    QCOMPARE(applied_, 2);
  }

  void listHeadersTakeTheLanguageTexts() {
    QVERIFY(WriteLanguageSetting(1036));  // French
    Program program(true, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    OpenDialog(program);
    QTreeWidgetItem* headers = List()->headerItem();
    QCOMPARE(headers->text(0), QStringLiteral("Actif"));
    QCOMPARE(headers->text(1), QStringLiteral("Nom"));
    QCOMPARE(headers->text(2), QStringLiteral("Dossier"));
  }

  void addCreatesAnEmptyProfileFile() {
    Program program(true, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    OpenDialog(program);
    const fs::path file = Folder() / "New profile.fwc";
    files_.answers = {file};
    Click(kIdProfileAdd);
    QCOMPARE(files_.suggested, UserDataFolder() / "New profile");
    QCOMPARE(FileBytes(file), EmptyProfileBytes());
    QCOMPARE(List()->topLevelItemCount(), 4);
    QCOMPARE(List()->topLevelItem(3)->text(1), QStringLiteral("New profile.fwc"));
    QVERIFY(Button(kIdProfileApply)->isEnabled());
    // Cancel stores nothing.
    Click(kIdCancel);
    QVERIFY(!dialog_->IsOpen());
    QCOMPARE(Stored(0), std::string("<none>"));
    QCOMPARE(applied_, 0);
  }

  void writesThatFailAreSaid_data() {
    QTest::addColumn<bool>("add");
    QTest::newRow("Add of a file under a plain file") << true;
    QTest::newRow("Apply with a folder where the settings file is") << false;
  }

  // An Add whose file could not be created, or an Apply whose list could not
  // be stored, says so and names the file.
  void writesThatFailAreSaid() {
    QFETCH(bool, add);
    Program program(true, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    OpenDialog(program);
    fs::path named;
    if (add) {
      tolvaren::testing::WriteBytes(Folder() / "plain", "a plain file");
      named = Folder() / "plain" / "New profile.fwc";
      files_.answers = {named};
      Click(kIdProfileAdd);
      // No row for a file that is not there.
      QCOMPARE(List()->topLevelItemCount(), 3);
      QVERIFY(!Button(kIdProfileApply)->isEnabled());
    } else {
      named = AppProfileSettingsPath();
      std::error_code ignored;
      fs::remove(named, ignored);
      QVERIFY(fs::create_directories(named));
      files_.answers = {Folder() / "x.fwc"};
      Click(kIdProfileLoad);
      Click(kIdProfileApply);
      QCOMPARE(applied_, 1);
    }
    QStringList keys;
    QString shown;
    for (QMessageBox* box : dialog_->findChildren<QMessageBox*>()) {
      if (!box->isVisible()) continue;
      keys << box->property("tolvarenTextKey").toString();
      shown = box->text();
    }
    QCOMPARE(keys, QStringList{add ? QStringLiteral("PROFILE_ADD_NOT_WRITTEN") : QStringLiteral("PROFILE_LIST_NOT_WRITTEN")});
    QVERIFY2(shown.contains(QString::fromStdString(named.string())), qPrintable(shown));
  }

  void deleteSelectsTheNeighbourRow() {
    Program program(true, true);
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    OpenDialog(program);
    files_.answers = {Folder() / "x.fwc"};
    Click(kIdProfileLoad);
    ClickRow(1);
    Click(kIdProfileDelete);
    QCOMPARE(List()->topLevelItemCount(), 3);
    QCOMPARE(List()->currentItem(), List()->topLevelItem(1));
    QCOMPARE(dialog_->Library().Rows()[1].file, SlotPath(2));
    // The last row: the one before it.
    ClickRow(2);
    Click(kIdProfileDelete);
    QCOMPARE(List()->topLevelItemCount(), 2);
    QCOMPARE(List()->currentItem(), List()->topLevelItem(1));
    QVERIFY(Button(kIdProfileApply)->isEnabled());
    Click(kIdProfileApply);
    QCOMPARE(Stored(0), std::string("2"));
  }

  void factoryCopyIsKeptAtTheFirstConnectionOnly() {
    Program program(true, true);
    const std::vector<std::uint8_t> original = program.keyboard->Area(sim::MemoryArea::KeyMaps);
    QVERIFY(!fs::exists(FactoryCopyPath()));
    QVERIFY(program.StartConnected(std::chrono::milliseconds(0)));
    QVERIFY(fs::exists(FactoryCopyPath()));
    const std::vector<std::uint8_t> kept = FileBytes(FactoryCopyPath());
    // The same configuration the connection staged.
    QCOMPARE(kept, FileBytes(SlotPath(0)));

    // The keyboard changes (a key of profile 1 becomes the left mouse button)
    // and comes back: the stage file follows, the factory copy stays.
    KeyMapPage page{};
    std::copy_n(original.begin() + 378, 378, page.begin());
    int position = 0;
    while (EntryAt(page, position).kind != entry_kind::kKeyboard) ++position;
    SetEntryAt(page, position, PageEntry{entry_kind::kMouse, 1, 1});
    std::vector<std::uint8_t> changed = original;
    std::copy(page.begin(), page.end(), changed.begin() + 378);
    program.keyboard->SetArea(sim::MemoryArea::KeyMaps, changed);
    program.keyboard->Unplug();
    QTRY_COMPARE_WITH_TIMEOUT(program.dialog->Tray().CurrentIcon(), int(kTrayIconAbsent), kPatienceMs);
    program.keyboard->Plug();
    QTRY_VERIFY_WITH_TIMEOUT(FileBytes(SlotPath(0)) != kept, kPatienceMs);
    // A reload whose end the window has not taken yet would put what it read
    // over the restored configuration before that is sent.
    QVERIFY(program.Settled());
    QCOMPARE(FileBytes(FactoryCopyPath()), kept);

    // Restore of the factory copy gives the keyboard back what it held.
    QVERIFY(program.dialog->RestoreFile(FactoryCopyPath()));
    QTRY_VERIFY_WITH_TIMEOUT(!program.dialog->Session().Jobs()->Busy(), kPatienceMs);
    QVERIFY(program.Boxes().isEmpty());
    QCOMPARE(program.keyboard->Area(sim::MemoryArea::KeyMaps), original);
    QCOMPARE(FileBytes(FactoryCopyPath()), kept);
    QCOMPARE(RestoreStartFolder(), FactoryCopyPath().parent_path());
  }

 private:
  // The dialog as the main window wires it: the keyboard's active profile,
  // and Apply making the checked onboard profile active and reloading.
  void OpenDialog(Program& program) {
    applied_ = 0;
    CTolvarenDlg* window = program.dialog.get();
    PresenceState* state = &program.state;
    CTolvaren_DlgProfile::Hooks hooks;
    hooks.activeProfile = [state] { return state->activeProfile.Get(); };
    hooks.applied = [this, window, state](const ProfileLibraryApply& outcome) {
      ++applied_;
      if (outcome.activeProfile) {
        const int profile = *outcome.activeProfile;
        window->Session().Jobs()->Submit(
            "switch", [state, profile](JobContext& job) {
              return SetActiveProfile(KeyboardAccess{job.Commands(), state->activeProfile}, profile);
            },
            [](const JobOutcome&) {});
      }
      window->Session().Reload();
    };
    dialog_ = new CTolvaren_DlgProfile(window, hooks, &files_);
    QVERIFY(dialog_->Initialize());
    dialog_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog_));
  }

  fs::path Folder() const { return folders_->Folder(); }
  QTreeWidget* List() const { return dialog_->List(); }
  QWidget* Button(int id) const { return dialog_->Control(id); }
  void Click(int id) {
    QWidget* button = Button(id);
    QVERIFY(button && button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  void ClickRow(int row) {
    QTreeWidget* list = List();
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  }
  // A click on the row's check box, where the style draws it.
  void ClickCheckBox(int row) {
    QTreeWidget* list = List();
    const QModelIndex index = list->model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
  }

  std::optional<testing::ScopedProgramFolders> folders_;
  ChosenFiles files_;
  CTolvaren_DlgProfile* dialog_ = nullptr;  // the main window owns it
  int applied_ = 0;
};

QTEST_MAIN(ProfileLibraryDialogTest)
#include "profile_library_dialog_test.moc"

// A profile file given to the program: the application as main() sets it up
// (command line, single instance, main window) against a simulated keyboard
// behind the process-wide backend, as a real one would be. Yes restores the
// file to the keyboard's three profiles, No and a missing keyboard leave the
// keyboard as it was, and a later start hands its file to the running one,
// which asks about one file at a time.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <thread>

#include "app/single_instance.h"
#include "app/tests/program_fixture.h"
#include "app/tolvaren_app.h"
#include "app/tolvaren_dlg.h"
#include "config/key_action.h"
#include "profiles/profile_file.h"

using namespace tolvaren;
using namespace tolvaren::testing;
namespace fs = std::filesystem;

namespace {

constexpr KeyCode kKeyA = 0x1E;
constexpr KeyCode kKeyB = 0x30;

// A profile file whose key A sends B on every profile.
std::unique_ptr<ConfigImage> ProfileWithKeyAOnB() {
  auto image = std::make_unique<ConfigImage>();
  ResetKeyTable(image->keys);
  for (int page = 0; page < kOnboardProfileCount; ++page) {
    KeyAction& record = image->Record(page, *KeySlotOfCode(kKeyA));
    record.SetType(KeyActionType::Key);
    record.value = kKeyB;
  }
  return image;
}

// The program started as `tolvaren [FILE]`, with the keyboard behind the
// process-wide backend (plugged in or not), its instance in a folder of its own.
struct Started {
  explicit Started(const fs::path& file, bool plugged) {
    if (!plugged) keyboard->Unplug();
    SetDefaultHidBackend(sim::MakeSimulatedBackend(keyboard));
    CommandLine line;
    line.profileFile = file.string();
    auto instance = std::make_unique<SingleInstance>(instanceFolder.path());
    ok = instance->Acquire(InstanceRequest::Open) == SingleInstance::Outcome::Primary;
    socketPath = instance->SocketPath();
    app = std::make_unique<CTolvarenApp>(line, std::move(instance));
    ok = ok && app->Start() == CTolvarenApp::StartResult::Running;
  }
  ~Started() {
    app.reset();
    SetDefaultHidBackend(MakePlatformHidBackend());
  }

  std::vector<std::uint8_t> Memory() const {
    auto memory = keyboard->Area(sim::MemoryArea::KeyMaps);
    const auto macros = keyboard->Area(sim::MemoryArea::Macro);
    memory.insert(memory.end(), macros.begin(), macros.end());
    return memory;
  }
  bool Settled() {
    return QTest::qWaitFor(
        [&] { return !app->Dialog()->Session().Jobs()->Busy() && !app->Dialog()->BusyIndicatorShown(); }, kPatienceMs);
  }

  std::shared_ptr<sim::SimulatedKeyboard> keyboard = std::make_shared<sim::SimulatedKeyboard>();
  QTemporaryDir instanceFolder;
  QString socketPath;
  std::unique_ptr<CTolvarenApp> app;
  bool ok = false;
};

}  // namespace

class RestoreFileTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(cache_.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
  }
  void init() {
    folders_.emplace();
    file_ = folders_->Folder() / "Game profile.fwc";
    image_ = ProfileWithKeyAOnB();
    QVERIFY(WriteProfile(*image_, file_));
  }
  void cleanup() { folders_.reset(); }

  void startedWithAFileAsksAndRestoresOnYesOnly_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }
  void startedWithAFileAsksAndRestoresOnYesOnly() {
    QFETCH(bool, yes);
    std::optional<Started> program;
    std::vector<std::uint8_t> before;
    bool windowShown = false;
    Answerer answerer("MAIN_PROMPT_RESTORE_FILE", yes ? QMessageBox::Yes : QMessageBox::No, [&] {
      before = program->Memory();
      windowShown = program->app->Dialog()->isVisible();
    });
    program.emplace(file_, true);
    QVERIFY(program->ok);
    QTRY_VERIFY_WITH_TIMEOUT(answerer.answered, kPatienceMs);
    // The question names the file, No is what Enter answers, and the window is up.
    QVERIFY2(answerer.text.contains(QLatin1String("Game profile.fwc")), qPrintable(answerer.text));
    QVERIFY(answerer.noIsDefault);
    QVERIFY(windowShown);
    QVERIFY(program->Settled());
    if (yes) {
      for (int p = 0; p < kOnboardProfileCount; ++p)
        QCOMPARE(KeyboardPage(*program->keyboard, p),
                 EncodeKeyMapPage(image_->keys, image_->macros, p, CurrentDefaultMatrix()));
    } else {
      QTest::qWait(200);
      QCOMPARE(program->Memory(), before);
    }
  }

  void withoutAKeyboardNothingIsRestored() {
    Started program(file_, false);
    QVERIFY(program.ok);
    const auto before = program.Memory();
    QTRY_VERIFY_WITH_TIMEOUT(program.app->Dialog()->OpenMessageBoxes().size() == 1, kPatienceMs);
    QCOMPARE(program.app->Dialog()->OpenMessageBoxes().at(0)->property("tolvarenTextKey").toString(),
             QStringLiteral("MAIN_NO_DEVICE_PROMPT"));
    // No question follows it.
    QTest::qWait(300);
    QCOMPARE(program.app->Dialog()->OpenMessageBoxes().size(), 1);
    QCOMPARE(program.app->PendingFiles(), std::size_t{0});
    QCOMPARE(program.Memory(), before);
  }

  // A later start with a file: it ends at once, and the running program asks.
  void laterStartHandsItsFileToTheRunningOne() {
    Started program({}, true);
    QVERIFY(program.ok);
    QVERIFY(program.Settled());
    std::atomic<bool> ended{false};
    bool endedBeforeTheAnswer = false;
    Answerer answerer("MAIN_PROMPT_RESTORE_FILE", QMessageBox::Yes, [&] {
      // The later start has its answer while the question waits for the user.
      endedBeforeTheAnswer = QTest::qWaitFor([&] { return ended.load(); }, kPatienceMs);
    });
    std::thread later([&] {
      SingleInstance other(program.instanceFolder.path());
      const auto outcome = other.Acquire(InstanceRequest::OpenFile, QFile::decodeName(file_.c_str()));
      ended = outcome == SingleInstance::Outcome::Forwarded;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answerer.answered, kPatienceMs);
    later.join();
    QVERIFY(endedBeforeTheAnswer);
    QVERIFY(program.Settled());
    for (int p = 0; p < kOnboardProfileCount; ++p)
      QCOMPARE(KeyboardPage(*program.keyboard, p),
               EncodeKeyMapPage(image_->keys, image_->macros, p, CurrentDefaultMatrix()));
  }

  // A file handed over while a question is open is asked about once that
  // one is answered, not on top of it.
  void filesAreAskedAboutOneAtATime() {
    const fs::path second = folders_->Folder() / "Second.fwc";
    QVERIFY(WriteProfile(*image_, second));
    std::optional<Started> program;
    std::thread later;
    std::atomic<bool> handedOver{false};
    bool handedOverWhileAsked = false;
    Answerer first("MAIN_PROMPT_RESTORE_FILE", QMessageBox::No, [&] {
      later = std::thread([&] {
        SingleInstance other(program->instanceFolder.path());
        handedOver = other.Acquire(InstanceRequest::OpenFile, QFile::decodeName(second.c_str())) ==
                     SingleInstance::Outcome::Forwarded;
      });
      handedOverWhileAsked = QTest::qWaitFor([&] { return handedOver.load(); }, kPatienceMs);
      // Time for a wrong second question to come up on top of this one.
      QTest::qWait(100);
    }, QStringLiteral("Game profile.fwc"));
    Answerer next("MAIN_PROMPT_RESTORE_FILE", QMessageBox::Yes, [&] { QVERIFY(first.answered); },
                  QStringLiteral("Second.fwc"));
    program.emplace(file_, true);
    QVERIFY(program->ok);
    QTRY_VERIFY_WITH_TIMEOUT(next.answered, kPatienceMs);
    later.join();
    QVERIFY(handedOverWhileAsked);
    QVERIFY(program->Settled());
    for (int p = 0; p < kOnboardProfileCount; ++p)
      QCOMPARE(KeyboardPage(*program->keyboard, p),
               EncodeKeyMapPage(image_->keys, image_->macros, p, CurrentDefaultMatrix()));
  }

 private:
  QTemporaryDir cache_;
  std::optional<ScopedProgramFolders> folders_;
  fs::path file_;
  std::unique_ptr<ConfigImage> image_;
};

QTEST_MAIN(RestoreFileTest)
#include "restore_file_test.moc"

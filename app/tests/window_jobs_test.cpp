// The main window's conversations with the keyboard run on the job queue:
// the busy indicator, a window that stays responsive during a long send, an
// exit that lets a send end while the keyboard answers (and the offer to send
// it again at the next start when it could not), edits made during a send,
// and the read-back check. Against the simulated keyboard at hardware-like
// reply times, checking the keyboard's memory.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

#include "app/tests/program_fixture.h"
#include "app/tolvaren_dlg.h"
#include "config/key_map_page.h"
#include "config/macro.h"
#include "config/workspace.h"
#include "profiles/config_staging.h"
#include "profiles/pending_send.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/replace_file.h"
#include "files/text_keys.h"
#include "profiles/profile_file.h"
#include "files/settings.h"
#include "keys/key_table.h"

using namespace tolvaren;
using namespace tolvaren::testing;
namespace fs = std::filesystem;

namespace {

constexpr auto kReplyTime = std::chrono::milliseconds(2);

void Assign(CTolvarenDlg& dialog, KeyCode key, KeyCode sends) {
  {
    const LockedImage working = dialog.Configuration().Working();
    KeyAction& record = working->Record(0, *KeySlotOfCode(key));
    record.SetType(KeyActionType::Key);
    record.value = sends;
  }
  dialog.Configuration().MarkChanged();
}

// Every key of every profile assigned and most of the macro memory used, as
// an edit of the working configuration: a send of a good length, whose
// every key-map piece differs from the keyboard's fresh memory.
void AssignEverything(Program& program) {
  const auto image = testing::FullConfiguration(MacroCapacityBytes(program.keyboard->DeviceInfo()));
  *program.dialog->Configuration().Working() = *image;
  program.dialog->Configuration().MarkChanged();
}

// The keyboard holds the image on all three profiles, its macros included.
bool HoldsTheImage(sim::SimulatedKeyboard& keyboard, const ConfigImage& image) {
  for (int p = 0; p < kOnboardProfileCount; ++p)
    if (KeyboardPage(keyboard, p) != EncodeKeyMapPage(image.keys, image.macros, p, CurrentDefaultMatrix())) return false;
  std::vector<std::uint8_t> area(MacroAreaSizes(image.macros).full);
  if (!BuildMacroArea(image.macros, area, true)) return false;
  const auto held = keyboard.Area(sim::MemoryArea::Macro);
  return held.size() >= area.size() && std::equal(area.begin(), area.end(), held.begin());
}

// The keyboard's last BeginTransfer was followed by an EndTransfer.
bool TransferClosed(const sim::SimulatedKeyboard& keyboard) {
  const auto packets = keyboard.ReceivedPackets();
  const auto isCommand = [](DeviceCommand command) {
    return [command](const sim::LoggedPacket& p) { return p.bytes[packet::Command] == std::uint8_t(command); };
  };
  const auto begin = std::find_if(packets.rbegin(), packets.rend(), isCommand(DeviceCommand::BeginTransfer));
  return begin != packets.rend() && std::find_if(packets.rbegin(), begin, isCommand(DeviceCommand::EndTransfer)) != begin;
}

bool ApplyEnabled(CTolvarenDlg& dialog) {
  const QWidget* apply = dialog.Control(kIdApply);
  return apply && apply->isEnabled();
}

}  // namespace

class WindowJobsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    folders_.emplace();
  }
  void cleanup() { folders_.reset(); }

  void connectionReloadRunsAsAJobBehindTheBusyIndicator() {
    Program program(true, true);
    program.keyboard->SetReplyLatency(std::chrono::milliseconds(2));
    // A macro in the keyboard's memory, to see the reload bring it in.
    const MacroList macros = {NewMacroRecord(u"Hello", 1)};
    std::vector<std::uint8_t> area(MacroAreaSizes(macros).full);
    QVERIFY(BuildMacroArea(macros, area, true));
    program.keyboard->SetArea(sim::MemoryArea::Macro, area);
    QVERIFY(program.Start());
    QVERIFY(!program.dialog->BusyIndicatorShown());
    // Shown while the reload runs, hidden once it is in.
    QTRY_VERIFY_WITH_TIMEOUT(program.dialog->BusyIndicatorShown(), kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!program.dialog->BusyIndicatorShown(), kPatienceMs);
    // The lighting panel's own reload may follow; once the queue is idle the
    // indicator is hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!program.dialog->Session().Jobs()->Busy(), kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!program.dialog->BusyIndicatorShown(), kPatienceMs);
    {
      const LockedImage working = program.dialog->Configuration().Working();
      QCOMPARE(working->macros.size(), std::size_t{1});
      QCOMPARE(working->macros[0].Name(), std::u16string(u"Hello"));
    }
    QVERIFY(!program.dialog->Configuration().ConfigurationChanged());

    // Exactly while a job runs, and the window stays responsive meanwhile.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool done = false;
    program.dialog->Session().Jobs()->Submit(
        "wait",
        [released](JobContext&) {
          released.wait();
          return result::Success;
        },
        [&done](const JobOutcome&) { done = true; });
    QTRY_VERIFY(program.dialog->BusyIndicatorShown());
    QTest::qWait(200);
    QVERIFY(program.dialog->BusyIndicatorShown());
    release.set_value();
    QTRY_VERIFY(done);
    QTRY_VERIFY(!program.dialog->BusyIndicatorShown());
  }

  void restoreOfAFullConfigurationLeavesTheWindowResponsive() {
    Program program(true, true);
    QVERIFY(Connected(program));
    const auto image = testing::FullConfiguration(MacroCapacityBytes(program.keyboard->DeviceInfo()));
    const fs::path file = folders_->Folder() / "full.fwc";
    QVERIFY(testing::WriteProfile(*image, file));
    QSignalSpy progress(program.dialog.get(), &CTolvarenDlg::jobProgressShown);

    // A heartbeat on the user-interface thread, late by no more than 100 ms.
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    // The tray says what is being sent meanwhile.
    const QString name = QString::fromStdString(GetText(text::kRestoreJobName, 0));
    bool trayTold = false;
    // And so does the busy indicator to a screen reader: the job by name,
    // its progress as the description.
    bool indicatorTold = false;
    QWidget* busy = program.dialog->Control(kIdBusyIndicator);
    QVERIFY(busy);
    QTimer heartbeat;
    heartbeat.setInterval(10);
    connect(&heartbeat, &QTimer::timeout, this, [&] {
      const qint64 now = clock.elapsed();
      worst = std::max(worst, now - last - heartbeat.interval());
      last = now;
      trayTold = trayTold || program.dialog->Tray().Icon().Tip().contains(name);
      if (QAccessibleInterface* told = QAccessible::queryAccessibleInterface(busy); told && !busy->isHidden())
        indicatorTold = indicatorTold || (told->text(QAccessible::Name) == name &&
                                          told->text(QAccessible::Description).endsWith(QStringLiteral(" %")));
    });
    clock.start();
    heartbeat.start();
    QVERIFY(program.dialog->RestoreFile(file));
    QVERIFY(JobsDone(program));
    heartbeat.stop();
    QVERIFY2(worst <= 100, qPrintable(QStringLiteral("heartbeat late by %1 ms").arg(worst)));
    QVERIFY(trayTold);
    QVERIFY(indicatorTold);
    QVERIFY(!program.dialog->Tray().Icon().Tip().contains(name));

    // Long enough to show its progress, which reached the end.
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toInt(), 100);
    QVERIFY(program.Boxes().isEmpty());
    QVERIFY(!program.dialog->Configuration().ConfigurationChanged());
    // The keyboard holds the file's configuration on all three profiles.
    QVERIFY(HoldsTheImage(*program.keyboard, *image));
  }

  // The exit during a restore. To a keyboard that answers, the send runs to
  // its end (the window and tray gone, the instance held until then): the
  // keyboard holds the whole file and the next start asks nothing. To one
  // that stops answering, the exit ends within two seconds, the transfer
  // closed, and the next start offers to send the file again: Yes makes the
  // keyboard whole, No leaves it and is not asked again.
  void exitDuringARestoreLetsItEndWhileTheKeyboardAnswers() {
    const struct {
      const char* what;
      bool answering;
      QMessageBox::StandardButton answer;
    } cases[] = {
        {"answering", true, QMessageBox::NoButton},
        {"stops answering, sent again", false, QMessageBox::Yes},
        {"stops answering, declined", false, QMessageBox::No},
    };
    for (const auto& c : cases) {
      folders_.emplace();
      const auto image = testing::FullConfiguration(MacroCapacityBytes(sim::SimulatedKeyboard().DeviceInfo()));
      const fs::path file = folders_->Folder() / "full.fwc";
      QVERIFY(testing::WriteProfile(*image, file));
      std::vector<std::uint8_t> left;  // the keyboard's state after the exit
      {
        Program program(true, true);
        QVERIFY(Connected(program));
        // What the keyboard had when the instance was let go.
        std::optional<bool> wholeAtRelease, closedAtRelease, hiddenAtRelease;
        program.dialog->SetInstanceRelease([&] {
          wholeAtRelease = HoldsTheImage(*program.keyboard, *image);
          closedAtRelease = TransferClosed(*program.keyboard);
          hiddenAtRelease = program.dialog->isHidden() && !program.dialog->Tray().Icon().IsCreated();
        });
        const std::size_t before = program.keyboard->PacketCount();
        QVERIFY(program.dialog->RestoreFile(file));
        QVERIFY(QTest::qWaitFor([&] { return program.keyboard->PacketCount() > before + 20; }, kPatienceMs));
        if (!c.answering) program.keyboard->StaySilentFor(1000000);
        QVERIFY2(program.dialog->Session().Jobs()->Busy(), c.what);

        QSignalSpy exited(program.dialog.get(), &CTolvarenDlg::exited);
        QElapsedTimer clock;
        clock.start();
        program.dialog->ExitProcedure();
        const qint64 took = clock.elapsed();
        if (!c.answering) QVERIFY2(took < 2000, qPrintable(QStringLiteral("exit took %1 ms").arg(took)));
        QCOMPARE(exited.size(), 1);
        QVERIFY2(wholeAtRelease == c.answering, c.what);
        QVERIFY2(closedAtRelease == true, c.what);
        QVERIFY2(hiddenAtRelease == true, c.what);
        QVERIFY(!program.dialog->Session().Jobs()->Busy());
        QVERIFY(!program.dialog->Session().DeviceThreadsRunning());
        QVERIFY2(HoldsTheImage(*program.keyboard, *image) == c.answering, c.what);
        QVERIFY2(FindPendingSend().has_value() == !c.answering, c.what);
        // The stage file is whole (the restored file), and no temporary file is left.
        ProfileLoad loaded = ProfileLoad::Ok;
        {
          auto stage = std::make_unique<ConfigImage>();
          loaded = LoadProfileFile(SlotPath(0), *stage);
        }
        QCOMPARE(loaded, ProfileLoad::Ok);
        QCOMPARE(ReadFileBytes(SlotPath(0), 1u << 24), ReadFileBytes(file, 1u << 24));
        for (const auto& entry : fs::directory_iterator(SlotPath(0).parent_path()))
          QVERIFY2(entry.path().extension() != ".tmp" && !IsReplacementTemporaryName(entry.path().filename().string()),
                   entry.path().c_str());
        left = program.keyboard->StateImage();
      }

      // The next start, to the same keyboard answering again.
      for (const bool first : {true, false}) {
        Program next(true, true);
        next.keyboard->LoadStateImage(left);
        Answerer answerer("MAIN_PENDING_SEND_PROMPT", c.answer == QMessageBox::NoButton ? QMessageBox::No : c.answer);
        QVERIFY(Connected(next));
        const bool asked = !c.answering && first;
        if (asked) QVERIFY(QTest::qWaitFor([&] { return answerer.answered; }, kPatienceMs));
        else QTest::qWait(200);
        QVERIFY2(answerer.answered == asked, c.what);
        if (asked) {
          QVERIFY2(answerer.text == QString::fromStdString(GetText(text::kResendPendingConfirm, 0)), c.what);
          QVERIFY2(answerer.noIsDefault, c.what);
        }
        QVERIFY(next.Settled());
        // Yes sent the whole file; No (and an answering keyboard) left the keyboard as it was.
        const bool whole = c.answering || c.answer == QMessageBox::Yes;
        QVERIFY2(HoldsTheImage(*next.keyboard, *image) == whole, c.what);
        QVERIFY2(!FindPendingSend(), c.what);
        QVERIFY2(next.Boxes().isEmpty(), c.what);
        left = next.keyboard->StateImage();
      }
    }
  }

  void anEditDuringASendStaysChangedForTheNextApply() {
    Program program(true, true);
    QVERIFY(Connected(program));
    AssignEverything(program);
    Assign(*program.dialog, 0x1E, 0x30);  // A sends B
    QVERIFY(ApplyEnabled(*program.dialog));
    const KeyMapPage snapshot = EncodedWorkingPage(*program.dialog, 0);
    const std::size_t before = program.keyboard->PacketCount();
    program.dialog->Apply();
    // Once the send is under way, S is made to send C.
    QVERIFY(QTest::qWaitFor([&] { return program.keyboard->PacketCount() > before + 5; }, kPatienceMs));
    QVERIFY(program.dialog->Session().Jobs()->Busy());
    Assign(*program.dialog, 0x1F, 0x2E);
    const KeyMapPage edited = EncodedWorkingPage(*program.dialog, 0);
    QVERIFY(edited != snapshot);
    QVERIFY(JobsDone(program));

    // The send held the snapshot's bytes; the edit is still to be sent.
    QCOMPARE(KeyboardPage(*program.keyboard, 0), snapshot);
    QVERIFY(program.dialog->Configuration().ConfigurationChanged());
    QTRY_VERIFY(ApplyEnabled(*program.dialog));
    program.dialog->Apply();
    QVERIFY(JobsDone(program));
    QCOMPARE(KeyboardPage(*program.keyboard, 0), edited);
    QVERIFY(!program.dialog->Configuration().ConfigurationChanged());
    QVERIFY(!ApplyEnabled(*program.dialog));
    QVERIFY(program.Boxes().isEmpty());
  }

  void readBackTellsOnceWhenTheKeyboardDidNotKeepIt() {
    const struct {
      const char* what;
      bool dropPiece;
      bool checkOn;
      bool told;
    } cases[] = {
        {"honest keyboard", false, true, false},
        {"a key-map piece dropped", true, true, true},
        {"a piece dropped, check off", true, false, false},
    };
    for (const auto& c : cases) {
      // A send not kept leaves its pending send: each round starts afresh.
      folders_.emplace();
      QVERIFY(WriteReadBackSetting(c.checkOn));
      Program program(true, true);
      QVERIFY(Connected(program));
      AssignEverything(program);
      if (c.dropPiece) program.keyboard->SpoilWrite(DeviceCommand::WriteKeyMap, 2, sim::WriteFault::Drop);
      program.dialog->Apply();
      QVERIFY(JobsDone(program));
      QTest::qWait(50);
      const QStringList expected = c.told ? QStringList{"MAIN_READ_BACK_MISMATCH"} : QStringList{};
      QVERIFY2(program.Boxes() == expected, c.what);
      QVERIFY2(program.dialog->Configuration().ConfigurationChanged() == c.told, c.what);
      QVERIFY2(ApplyEnabled(*program.dialog) == c.told, c.what);
      // The keyboard really lacks the piece only when a piece was dropped.
      QVERIFY2((KeyboardPage(*program.keyboard, 0) == EncodedWorkingPage(*program.dialog, 0)) == !c.dropPiece, c.what);
    }
  }

 private:
  static bool Connected(Program& program) { return program.StartConnected(kReplyTime); }
  // Every job ended and its end was shown (the busy indicator goes after it).
  static bool JobsDone(Program& program) {
    return QTest::qWaitFor(
        [&] { return !program.dialog->Session().Jobs()->Busy() && !program.dialog->BusyIndicatorShown(); }, kPatienceMs);
  }

  std::optional<testing::ScopedProgramFolders> folders_;
};

QTEST_MAIN(WindowJobsTest)
#include "window_jobs_test.moc"

// The same operation made through the main window and through tolvarenctl,
// each against a simulated keyboard that starts from the same memory: the
// writes that change the keyboard's memory, with their payloads and in their
// order, are the same, and so is what the keyboard holds afterwards. Reads and
// the window's extra reloads may differ.
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/lighting_panel.h"
#include "app/tests/memory_writes.h"
#include "app/tests/program_fixture.h"
#include "config/lighting_model.h"
#include "device/hid_trace.h"
#include "ui/bitmap_slider.h"
#include "ui/control_ids.h"

using namespace tolvaren;
using tolvaren::testing::kPatienceMs;
using tolvaren::testing::Program;
namespace fs = std::filesystem;

namespace {

// Each row makes one change twice: in the main window of a Program running in this process, then
// with tolvarenctl as a child process. The window's keyboard saves its memory to a state file
// after the preparations, and a copy of that file is what the command line's keyboard starts from.
// Each side records a trace of its own, which is reduced to its memory writes and compared as a
// list. At the end the command line's state file is loaded into a fresh keyboard, whose areas are
// compared with those of the window's keyboard.
enum class Operation { RestoreFile, ReportRate, ProfileSwitch, LightingField };

// `profile` counts from 0 here, so the window test's profile 0 is the one the command line calls
// `--profile 1`.
std::uint8_t RecordByte(sim::SimulatedKeyboard& keyboard, std::size_t offset, int profile) {
  return keyboard.Area(sim::MemoryArea::ProfileParams)[RecordAddress(profile, offset)];
}

// As a QStringList the writes can go to QCOMPARE, which on failure names the first entry that
// differs.
QStringList Listed(const std::vector<std::string>& writes) {
  QStringList list;
  for (const std::string& w : writes) list << QString::fromStdString(w);
  return list;
}

}  // namespace

// Test data columns are stored as metatype values, so the enum is declared as one for addColumn
// and QFETCH.
Q_DECLARE_METATYPE(Operation)

class TraceEqualityTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { folders_.emplace(); }
  // A failed check returns from the test at once, so the trace call at its end is repeated here.
  // The program goes before the folders, because its keyboard's state file lies in them.
  void cleanup() {
    SetHidTraceFile("");
    program_.reset();
    folders_.reset();
  }

  void windowAndCommandLineWriteTheSame_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QStringList>("arguments");
    // The window reloads the lighting of the profile it switched to, which
    // sends that profile's per-key colours after the switch.
    QTest::addColumn<bool>("keyColoursAfter");
    QTest::newRow("restore a file") << Operation::RestoreFile << QStringList{"restore", RestoreFile()} << false;
    QTest::newRow("report rate") << Operation::ReportRate
                                 << QStringList{"lighting", "--profile", "1", "report-rate", "2"} << false;
    // The command line counts profiles from 1 and the window's buttons from 0: "2" here is
    // SelectProfileButton(1) below.
    QTest::newRow("profile switch") << Operation::ProfileSwitch << QStringList{"profile", "2"} << true;
    QTest::newRow("lighting field") << Operation::LightingField
                                    << QStringList{"lighting", "--profile", "1", "brightness", "3"} << false;
  }
  void windowAndCommandLineWriteTheSame() {
    QFETCH(Operation, operation);
    QFETCH(QStringList, arguments);
    QFETCH(bool, keyColoursAfter);
    const fs::path folder = folders_->Folder();
    const fs::path windowState = folder / "window.state";
    const fs::path lineState = folder / "line.state";
    const fs::path windowTrace = folder / "window.trace";
    const fs::path lineTrace = folder / "line.trace";

    program_ = std::make_unique<Program>(true, true);
    Program& program = *program_;
    QVERIFY(program.keyboard->UseStateFile(windowState.string()));
    QVERIFY(program.StartConnected(std::chrono::milliseconds(1)));
    program.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(program.dialog.get()));
    // Done before the memory is copied and the trace begins, so the switch's own writes are in
    // neither list and both keyboards start with them made.
    if (operation == Operation::LightingField) {
      QTest::mouseClick(program.dialog->Control(kIdLightingSwitch), Qt::LeftButton);
      QVERIFY(program.Settled());
    }
    // Both sides restore this one file: the window gets the same path string, arguments.at(1),
    // that tolvarenctl gets.
    if (operation == Operation::RestoreFile) {
      auto image = testing::FullConfiguration(program.state.macroCapacity.load());
      QVERIFY(testing::WriteProfile(*image, arguments.at(1).toStdString()));
    }
    // Both keyboards start from the memory the window's keyboard holds now.
    QVERIFY(program.keyboard->SaveStateFile());
    // The copy has to come before the operation; taken later, the command line would start from a
    // memory that already holds the result.
    fs::copy_file(windowState, lineState, fs::copy_options::overwrite_existing);

    // Tracing starts only now, so the writes of connecting and preparing are not compared.
    QVERIFY(SetHidTraceFile(windowTrace.string()));
    switch (operation) {
      case Operation::RestoreFile: QVERIFY(program.dialog->RestoreFile(arguments.at(1).toStdString())); break;
      case Operation::ReportRate: program.dialog->SetReportRate(2); break;
      case Operation::ProfileSwitch: program.dialog->SelectProfileButton(1); break;
      case Operation::LightingField: {
        auto* slider = qobject_cast<CBitmapSlider*>(program.dialog->Control(kIdBrightnessSlider));
        QVERIFY(slider && slider->isVisible());
        QCOMPARE(slider->Pos(), 4);
        slider->setFocus();
        // One key press moves the slider one position, from the 4 checked above to 3, the value
        // the command line is given.
        QTest::keyClick(slider, Qt::Key_Left);
        QVERIFY(QTest::qWaitFor(
            [&] { return RecordByte(*program.keyboard, lighting_record::Brightness, 0) == 3; }, kPatienceMs));
        break;
      }
    }
    // Writes still on their way must reach the trace before it ends, or the window's list would
    // come out short.
    QVERIFY(program.Settled());
    QVERIFY(SetHidTraceFile(""));
    QVERIFY(program.Boxes().isEmpty());

    QProcess line;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The command line's own data and settings folders.
    environment.insert("HOME", QString::fromStdString((folder / "home").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((folder / "home" / "data").string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "home" / "config").string()));
    // Where the child's trace goes is left to the --trace argument alone, whatever environment the
    // test was started in.
    environment.remove("TOLVAREN_HID_TRACE");
    line.setProcessEnvironment(environment);
    line.start(TOLVARENCTL_BINARY, arguments + QStringList{QStringLiteral("--simulate=%1").arg(lineState.c_str()),
                                                           "--trace", QString::fromStdString(lineTrace.string())});
    QVERIFY(line.waitForFinished(kPatienceMs));
    QVERIFY2(line.exitStatus() == QProcess::NormalExit && line.exitCode() == 0, line.readAllStandardError().constData());

    std::vector<std::string> windowWrites = testing::MemoryWritesOfTrace(windowTrace);
    const std::vector<std::string> lineWrites = testing::MemoryWritesOfTrace(lineTrace);
    // Two empty lists would compare equal, so a command line that wrote nothing must fail here.
    QVERIFY(!lineWrites.empty());
    if (keyColoursAfter) {
      // This also keeps the iterator below in range. With 3 writes by the command line and 5 by
      // the window, entries 3 and 4 must be key colour writes and are cut off, which leaves 3 to
      // compare with 3.
      QVERIFY(windowWrites.size() > lineWrites.size());
      const auto extra = windowWrites.begin() + std::ptrdiff_t(lineWrites.size());
      for (auto it = extra; it != windowWrites.end(); ++it)
        QCOMPARE(testing::CommandOfTraceWrite(*it), std::uint8_t(DeviceCommand::WriteKeyColors));
      windowWrites.erase(extra, windowWrites.end());
    }
    QCOMPARE(Listed(windowWrites), Listed(lineWrites));
    // And so the two keyboards hold the same (but for the colours the window sent after).
    sim::SimulatedKeyboard lineKeyboard;
    // The child process has ended, so its keyboard's memory can be had only from the state file it
    // left.
    QVERIFY(lineKeyboard.UseStateFile(lineState.string()));
    for (const auto area : {sim::MemoryArea::DeviceInfo, sim::MemoryArea::ProfileParams, sim::MemoryArea::KeyMaps,
                            sim::MemoryArea::KeyColors, sim::MemoryArea::Macro})
      if (!keyColoursAfter || area != sim::MemoryArea::KeyColors) QVERIFY2(lineKeyboard.Area(area) == program.keyboard->Area(area), qPrintable(QString::number(int(area))));
  }

 private:
  QString RestoreFile() const { return QString::fromStdString((folders_->Folder() / "restored.fwc").string()); }

  // Members are destroyed in reverse order, so the program, declared after the folders, goes first
  // here as well.
  std::optional<testing::ScopedProgramFolders> folders_;
  std::unique_ptr<Program> program_;
};

QTEST_MAIN(TraceEqualityTest)
#include "trace_equality_test.moc"

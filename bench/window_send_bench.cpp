// How late a 10 ms heartbeat timer on the user-interface thread runs while
// the main window restores a full configuration (all three key maps and a
// nearly full macro area, read back afterwards) to a simulated keyboard that
// takes 2 ms per reply, as a real one does. Reported as the counter
// worst_heartbeat_ms (the worst of all iterations); the time per iteration
// is the whole restore.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "app/tests/program_fixture.h"
#include "files/paths.h"

namespace {

using namespace tolvaren;
namespace fs = std::filesystem;

void BM_RestoreHeartbeat(benchmark::State& state) {
  QTemporaryDir folder;
  const AppPaths saved = GetAppPaths();
  AppPaths paths = saved;
  paths.userDataDir = fs::path(folder.path().toStdString()) / "data" / kProductFolderName;
  paths.configDir = fs::path(folder.path().toStdString()) / "config";
  SetAppPaths(paths);
  CTrayIcon::OverrideTrayAvailable(true);

  qint64 worst = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testing::Program program(true, true);
    if (!program.StartConnected(std::chrono::milliseconds(2))) {
      state.SkipWithError("the keyboard did not connect");
      break;
    }
    const auto image = testing::FullConfiguration(MacroCapacityBytes(program.keyboard->DeviceInfo()));
    const fs::path file = fs::path(folder.path().toStdString()) / "full.fwc";
    if (!testing::WriteProfile(*image, file)) {
      state.SkipWithError("the profile file could not be written");
      break;
    }
    QElapsedTimer clock;
    qint64 last = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      worst = std::max(worst, now - last - heartbeat.interval());
      last = now;
    });
    state.ResumeTiming();

    clock.start();
    heartbeat.start();
    const bool done = program.dialog->RestoreFile(file) &&
                      QTest::qWaitFor([&] { return !program.dialog->Session().Jobs()->Busy(); }, testing::kPatienceMs);
    heartbeat.stop();
    if (!done) {
      state.SkipWithError("the restore did not end");
      break;
    }
  }
  state.counters["worst_heartbeat_ms"] = static_cast<double>(worst);

  CTrayIcon::OverrideTrayAvailable(std::nullopt);
  SetAppPaths(saved);
}
BENCHMARK(BM_RestoreHeartbeat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("TOLVAREN_PROGRAM_DIR")) qputenv("TOLVAREN_PROGRAM_DIR", TOLVAREN_PROGRAM_DIR);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The device job queue against the simulated keyboard: order, progress and
// completion on the user-interface thread, merging, cancellation, and an
// exit that never waits for a keyboard that stopped answering.
#include "device/device_job_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "device/device_conversations.h"
#include "device/presence_monitor.h"
#include "device/tests/fake_main_window.h"
#include "device/tests/shared_keyboard.h"
#include "device/tests/sim_fixture.h"

namespace tolvaren {
namespace {

using namespace std::chrono_literals;

// What reached the user interface, and on which thread.
class UiRecorder final : public JobActivityPort, public MessagePort {
 public:
  explicit UiRecorder(FakeMainWindow& ui) : ui_(ui) {
    // The fake's event loop thread, as the tasks see it.
    std::promise<std::thread::id> id;
    ui_.Post([&id] { id.set_value(std::this_thread::get_id()); });
    uiThread_ = id.get_future().get();
  }

  void JobActivityChanged(const JobActivity& activity) override {
    std::lock_guard lock(mutex_);
    offThread_ = offThread_ || std::this_thread::get_id() != uiThread_;
    activities.push_back(activity);
  }
  void ShowText(std::string_view textKey) override {
    std::lock_guard lock(mutex_);
    offThread_ = offThread_ || std::this_thread::get_id() != uiThread_;
    shown.emplace_back(textKey);
  }
  // A job's done: recorded with its outcome.
  std::function<void(const JobOutcome&)> Done(std::string name) {
    return [this, name](const JobOutcome& outcome) {
      std::lock_guard lock(mutex_);
      offThread_ = offThread_ || std::this_thread::get_id() != uiThread_;
      finished.emplace_back(name, outcome);
    };
  }
  bool WaitFinished(std::size_t n) {
    return ui_.WaitFor([&] {
      std::lock_guard lock(mutex_);
      return finished.size() >= n;
    });
  }
  bool WaitIdle() {
    return ui_.WaitFor([&] {
      std::lock_guard lock(mutex_);
      return !activities.empty() && !activities.back().busy;
    });
  }
  // Waits until every task posted so far has run.
  void Drain() {
    std::promise<void> ran;
    ui_.Post([&ran] { ran.set_value(); });
    ran.get_future().wait();
  }
  bool OffThread() const {
    std::lock_guard lock(mutex_);
    return offThread_;
  }
  std::thread::id UiThread() const { return uiThread_; }

  mutable std::mutex mutex_;
  std::vector<JobActivity> activities;
  std::vector<std::string> shown;
  std::vector<std::pair<std::string, JobOutcome>> finished;

 private:
  FakeMainWindow& ui_;
  std::thread::id uiThread_;
  bool offThread_ = false;
};

class DeviceJobQueueTest : public SimulatedLinkTest {
 protected:
  // A job that makes `exchanges` Test exchanges, announcing them first.
  static std::function<DeviceResult(JobContext&)> Tests(std::size_t exchanges) {
    return [exchanges](JobContext& job) {
      job.Commands().PlanExchanges(exchanges);
      for (std::size_t i = 0; i < exchanges; ++i) {
        if (const DeviceResult r = job.Commands().Test(); r != result::Success) return r;
      }
      return result::Success;
    };
  }
  // A job that waits until `gate` opens: the queue stays busy meanwhile.
  static std::function<DeviceResult(JobContext&)> WaitFor(std::shared_future<void> gate) {
    return [gate](JobContext&) {
      gate.wait();
      return result::Success;
    };
  }

  void TearDown() override {
    queue.Stop();
    recorder.Drain();
  }

  FakeMainWindow ui;
  UiRecorder recorder{ui};
  DeviceJobQueue queue{link, ui, &recorder, &recorder};
};

TEST_F(DeviceJobQueueTest, JobsRunInOrderOffTheUiThreadAndReportThere) {
  std::vector<std::thread::id> workers;
  // The first job holds until both are queued, so the queue has no idle
  // moment between them however the threads are scheduled.
  std::promise<void> bothQueued;
  const std::shared_future<void> queued = bothQueued.get_future().share();
  const auto note = [&](const char* what, std::size_t n) {
    return [&, n, what](JobContext& job) {
      queued.wait();
      workers.push_back(std::this_thread::get_id());
      job.Messages().ShowText(what);
      return Tests(n)(job);
    };
  };
  queue.Submit("first", note("one", 3), recorder.Done("first"));
  queue.Submit("second", note("two", 100), recorder.Done("second"));
  bothQueued.set_value();
  ASSERT_TRUE(recorder.WaitFinished(2));
  ASSERT_TRUE(recorder.WaitIdle());
  EXPECT_FALSE(queue.Busy());

  EXPECT_EQ(keyboard->PacketCount(), 103u);
  ASSERT_EQ(workers.size(), 2u);
  EXPECT_EQ(workers[0], workers[1]);
  EXPECT_NE(workers[0], std::this_thread::get_id());
  EXPECT_NE(workers[0], recorder.UiThread());
  EXPECT_FALSE(recorder.OffThread());

  std::lock_guard lock(recorder.mutex_);
  ASSERT_EQ(recorder.finished.size(), 2u);
  EXPECT_EQ(recorder.finished[0].first, "first");
  EXPECT_TRUE(recorder.finished[0].second.Succeeded());
  EXPECT_EQ(recorder.finished[1].first, "second");
  EXPECT_TRUE(recorder.finished[1].second.Succeeded());
  EXPECT_EQ(recorder.shown, (std::vector<std::string>{"one", "two"}));
  // Busy from the first start to the end of the second; progress of the
  // second climbs to every exchange it planned, each percent at most once.
  const auto& a = recorder.activities;
  ASSERT_GE(a.size(), 3u);
  EXPECT_TRUE(a.front().busy);
  EXPECT_EQ(a.front().name, "first");
  for (std::size_t i = 0; i + 1 < a.size(); ++i) EXPECT_TRUE(a[i].busy) << i;
  EXPECT_FALSE(a.back().busy);
  std::vector<int> second;
  for (const JobActivity& x : a)
    if (x.busy && x.name == "second" && x.planned == 100) second.push_back(x.Percent());
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.back(), 100);
  for (std::size_t i = 1; i < second.size(); ++i) EXPECT_LT(second[i - 1], second[i]);
}

TEST_F(DeviceJobQueueTest, AQueuedWriteIsReplacedByTheNextOfTheSameField) {
  std::promise<void> open;
  queue.Submit("hold", WaitFor(open.get_future().share()), recorder.Done("hold"));
  const auto brightness = [](std::uint8_t value) {
    return [value](JobContext& job) {
      const std::uint8_t bytes[] = {value};
      return WriteParameter(job.Commands(), 1, bytes);
    };
  };
  for (const std::uint8_t v : {1, 2, 3})
    queue.SubmitMerging("lighting.brightness", "brightness", brightness(v), recorder.Done("brightness " + std::to_string(v)));
  queue.SubmitMerging("lighting.speed", "speed", Tests(1), recorder.Done("speed"));
  open.set_value();
  ASSERT_TRUE(recorder.WaitFinished(5));

  std::lock_guard lock(recorder.mutex_);
  const auto outcome = [&](const std::string& name) {
    for (const auto& [n, o] : recorder.finished)
      if (n == name) return o.end;
    ADD_FAILURE() << name << " never finished";
    return JobEnd::Cancelled;
  };
  EXPECT_EQ(outcome("brightness 1"), JobEnd::Cancelled);
  EXPECT_EQ(outcome("brightness 2"), JobEnd::Cancelled);
  EXPECT_EQ(outcome("brightness 3"), JobEnd::Finished);
  EXPECT_EQ(outcome("speed"), JobEnd::Finished);
  // One write went out, with the last value; the merged job kept its place
  // before the later one.
  EXPECT_EQ(keyboard->Area(sim::MemoryArea::ProfileParams)[1], 3);
  const std::vector<Report> sent = Packets();
  ASSERT_EQ(sent.size(), 4u);  // BeginTransfer, WriteParams, EndTransfer, Test
  EXPECT_EQ(sent[1][packet::Command], static_cast<std::uint8_t>(DeviceCommand::WriteParams));
  EXPECT_EQ(sent[3][packet::Command], static_cast<std::uint8_t>(DeviceCommand::Test));
}

TEST_F(DeviceJobQueueTest, ACancelledJobStopsBetweenExchangesAndTheNextRuns) {
  keyboard->SetReplyLatency(2ms);
  std::promise<void> started;
  const JobId long_ = queue.Submit("long", [&](JobContext& job) {
                                          started.set_value();
                                          return Tests(1000)(job);
                                        }, recorder.Done("long"));
  std::promise<void> never;
  const JobId queued = queue.Submit("queued", WaitFor(never.get_future().share()), recorder.Done("queued"));
  queue.Submit("after", Tests(2), recorder.Done("after"));
  started.get_future().wait();
  std::this_thread::sleep_for(20ms);
  queue.Cancel(queued);
  queue.Cancel(long_);
  ASSERT_TRUE(recorder.WaitFinished(3));
  {
    std::lock_guard lock(recorder.mutex_);
    ASSERT_EQ(recorder.finished.size(), 3u);
    EXPECT_EQ(recorder.finished[0].first, "queued");
    EXPECT_EQ(recorder.finished[0].second.end, JobEnd::Cancelled);
    EXPECT_EQ(recorder.finished[1].first, "long");
    EXPECT_EQ(recorder.finished[1].second.end, JobEnd::Cancelled);
    EXPECT_EQ(recorder.finished[1].second.result, result::Cancelled);
    EXPECT_EQ(recorder.finished[2].first, "after");
    EXPECT_TRUE(recorder.finished[2].second.Succeeded());
  }
  EXPECT_LT(keyboard->PacketCount(), 1000u);
}

// A job on its way from the queue to the worker: the queue is busy from the
// submit until the job has run (a caller waiting for an idle queue must not
// see one before the job), and a cancel made meanwhile reaches the job. The
// rounds vary the moment of the cancel to meet the worker at every step.
TEST_F(DeviceJobQueueTest, AJobTakenByTheWorkerIsBusyAndCancellableBeforeItRuns) {
  constexpr int kRounds = 2000;
  int idleBeforeRun = 0;
  int ranUncancelled = 0;
  const auto waitIdle = [&] {
    while (queue.Busy()) std::this_thread::yield();
  };
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<bool> ran{false};
    queue.Submit("job", [&](JobContext&) {
      ran = true;
      return result::Success;
    });
    // Busy read first: when it says idle and the work has still not run
    // after it, the queue was idle before the job ran.
    while (!ran.load()) {
      if (!queue.Busy() && !ran.load()) {
        ++idleBeforeRun;
        break;
      }
    }
    waitIdle();

    // 0 before the cancel, 1 during it, 2 once it has returned.
    std::atomic<int> cancel{0};
    std::atomic<bool> ranUncancelledAfterCancel{false};
    queue.Submit("cancelled", [&](JobContext& job) {
      const int seen = cancel.load();
      if (seen == 2 && !job.Cancelled()) ranUncancelledAfterCancel = true;
      return result::Success;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(round % 40);
    while (std::chrono::steady_clock::now() < until) {
    }
    cancel = 1;
    queue.CancelAll();
    cancel = 2;
    waitIdle();
    if (ranUncancelledAfterCancel.load()) ++ranUncancelled;
  }
  EXPECT_EQ(idleBeforeRun, 0) << "of " << kRounds << " rounds";
  EXPECT_EQ(ranUncancelled, 0) << "of " << kRounds << " rounds";
}

// The exit cuts short whatever the keyboard keeps the running job waiting
// for, and what was still queued never runs.
TEST_F(DeviceJobQueueTest, StopEndsAtOnceWhateverTheKeyboardDoes) {
  const struct {
    const char* what;
    std::function<void(sim::SimulatedKeyboard&)> fault;
  } cases[] = {
      {"silent", [](sim::SimulatedKeyboard& k) { k.StaySilentFor(1000000); }},
      {"writes stall", [](sim::SimulatedKeyboard& k) { k.SetWritesStall(true); }},
      {"slow replies", [](sim::SimulatedKeyboard& k) { k.SetReplyLatency(10s); }},
  };
  for (const auto& c : cases) {
    auto slow = std::make_shared<sim::SimulatedKeyboard>();
    DeviceLink slowLink{sim::MakeSimulatedBackend(slow)};
    ASSERT_EQ(OpenKeyboardInterface(slowLink.Device(), kCommandInterface), FindResult::Opened);
    slowLink.SetConnected(true);
    FakeMainWindow slowUi;
    UiRecorder told{slowUi};
    DeviceJobQueue slowQueue{slowLink, slowUi, &told, &told};
    c.fault(*slow);
    std::promise<void> started;
    slowQueue.Submit("send", [&](JobContext& job) {
                        started.set_value();
                        return Tests(1000)(job);
                      }, told.Done("send"));
    std::atomic<bool> ranAfterStop{false};
    slowQueue.Submit("next", [&](JobContext&) {
                        ranAfterStop = true;
                        return result::Success;
                      }, told.Done("next"));
    started.get_future().wait();
    std::this_thread::sleep_for(50ms);  // into the first exchange

    const auto begin = std::chrono::steady_clock::now();
    slowQueue.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s) << c.what;
    EXPECT_FALSE(ranAfterStop) << c.what;
    // Later submissions are refused, but still told.
    slowQueue.Submit("late", Tests(1), told.Done("late"));
    slowQueue.Stop();
    ASSERT_TRUE(told.WaitFinished(3)) << c.what;
    told.Drain();
    std::lock_guard lock(told.mutex_);
    for (const auto& [name, outcome] : told.finished) EXPECT_EQ(outcome.end, JobEnd::Cancelled) << c.what << name;
    EXPECT_LE(slow->PacketCount(), 1u) << c.what;  // nothing more went out after the stop
  }
}


// ------------------------------------------- one conversation at a time

// A send long enough to be met in the middle: 70 pieces of macro area and the
// three key maps, each reply taking 2 ms.
class TransferTest : public DeviceJobQueueTest {
 protected:
  TransferTest() {
    keyboard->SetReplyLatency(2ms);
    for (std::size_t i = 0; i < area.size(); ++i) area[i] = static_cast<std::uint8_t>(i * 7);
    for (unsigned p = 0; p < kProfileCount; ++p) {
      pages[p].fill(static_cast<std::uint8_t>(0x20 + p));
      writes.push_back({p, &pages[p]});
    }
  }
  // Submits the send; returns once its BeginTransfer went out.
  void SubmitSend() {
    queue.Submit("send", [this](JobContext& job) { return SendConfiguration(job.Commands(), area, writes); },
                 recorder.Done("send"));
    ASSERT_TRUE(ui.WaitFor([&] { return Count(DeviceCommand::BeginTransfer) == 1; }));
  }
  std::vector<std::uint8_t> Codes() const {
    std::vector<std::uint8_t> codes;
    for (const Report& p : Packets()) codes.push_back(p[packet::Command]);
    return codes;
  }
  int Count(DeviceCommand command) const {
    const auto codes = Codes();
    return static_cast<int>(std::count(codes.begin(), codes.end(), static_cast<std::uint8_t>(command)));
  }
  // The commands the keyboard received between the first BeginTransfer and
  // the EndTransfer after it (that EndTransfer included); empty without one.
  std::vector<std::uint8_t> InsideTheTransfer() const {
    const auto codes = Codes();
    const auto begin = std::find(codes.begin(), codes.end(), static_cast<std::uint8_t>(DeviceCommand::BeginTransfer));
    if (begin == codes.end()) return {};
    const auto end = std::find(begin, codes.end(), static_cast<std::uint8_t>(DeviceCommand::EndTransfer));
    if (end == codes.end()) return {};
    return {begin + 1, end + 1};
  }
  static bool OnlyTheSend(const std::vector<std::uint8_t>& inside) {
    if (inside.empty() || inside.back() != static_cast<std::uint8_t>(DeviceCommand::EndTransfer)) return false;
    return std::all_of(inside.begin(), inside.end() - 1, [](std::uint8_t c) {
      return c == static_cast<std::uint8_t>(DeviceCommand::WriteMacroArea) ||
             c == static_cast<std::uint8_t>(DeviceCommand::WriteKeyMap);
    });
  }
  JobOutcome SendOutcome() {
    EXPECT_TRUE(recorder.WaitFinished(1));
    std::lock_guard lock(recorder.mutex_);
    return recorder.finished.front().second;
  }

  std::vector<std::uint8_t> area = std::vector<std::uint8_t>(70 * kPayloadSize);
  std::array<KeyMapPage, kProfileCount> pages{};
  std::vector<PageToWrite> writes;
};

TEST_F(TransferTest, TheMonitorsConnectionReadsWaitUntilTheEndTransfer) {
  PresenceState state;
  PresenceMonitor monitor(link, state, {ui, ui, ui});
  SubmitSend();
  monitor.Start();  // its probe and connection reads are asked for now
  ASSERT_TRUE(ui.WaitForCount(UiCall::ReloadAfterConnection, 1));
  EXPECT_TRUE(SendOutcome().Succeeded());
  const auto inside = InsideTheTransfer();
  EXPECT_TRUE(OnlyTheSend(inside)) << inside.size() << " commands inside the transfer";
  EXPECT_EQ(inside.size(), 70u + 3 * 7 + 1);
  // The monitor's reads came, after it.
  EXPECT_GE(Count(DeviceCommand::ReadDeviceInfo), 2);
  EXPECT_EQ(keyboard->Area(sim::MemoryArea::KeyMaps)[2 * kKeyMapPageSize], 0x22);
  monitor.Stop();
}

TEST_F(TransferTest, AMonitorStoppedWhileItWaitsLeavesTheSendItsLink) {
  PresenceState state;
  PresenceMonitor monitor(link, state, {ui, ui, ui});
  SubmitSend();
  monitor.Start();
  std::this_thread::sleep_for(20ms);
  const auto begin = std::chrono::steady_clock::now();
  monitor.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 500ms);
  EXPECT_TRUE(SendOutcome().Succeeded());
  EXPECT_TRUE(OnlyTheSend(InsideTheTransfer()));
  EXPECT_EQ(Count(DeviceCommand::ReadDeviceInfo), 0);
  EXPECT_EQ(ui.Count(UiCall::ReloadAfterConnection), 0);
}

// A send cut short between two exchanges still closes its transfer, once.
TEST_F(TransferTest, ACancelledSendClosesItsTransfer) {
  SubmitSend();
  std::this_thread::sleep_for(30ms);
  queue.CancelAll();
  const JobOutcome outcome = SendOutcome();
  EXPECT_EQ(outcome.end, JobEnd::Cancelled);
  const auto inside = InsideTheTransfer();
  ASSERT_FALSE(inside.empty()) << "no EndTransfer";
  EXPECT_LT(inside.size(), 70u + 3 * 7 + 1);  // cut short
  EXPECT_EQ(Count(DeviceCommand::EndTransfer), 1);
  EXPECT_EQ(Codes().back(), static_cast<std::uint8_t>(DeviceCommand::EndTransfer));
}

// The window's exit with a send under way: to a keyboard that answers the
// send runs to its end; one that stops answering, or keeps it beyond the
// deadline, cuts it short, with its transfer closed, within two seconds.
TEST_F(TransferTest, DrainLetsASendEndWhileTheKeyboardAnswers) {
  const struct {
    const char* what;
    std::function<void(sim::SimulatedKeyboard&)> fault;
    std::chrono::milliseconds deadline;
    bool whole;
  } cases[] = {
      {"answering", [](sim::SimulatedKeyboard&) {}, 10s, true},
      {"goes silent", [](sim::SimulatedKeyboard& k) { k.GoSilentAtRequest(5); }, 10s, false},
      {"past the deadline", [](sim::SimulatedKeyboard&) {}, 50ms, false},
  };
  for (const auto& c : cases) {
    keyboard->Plug();  // clears the silence of the round before
    keyboard->ClearLog();
    FakeMainWindow drainUi;
    UiRecorder told{drainUi};
    DeviceJobQueue drained{link, drainUi, &told, &told};
    drained.Submit("send", [this](JobContext& job) { return SendConfiguration(job.Commands(), area, writes); },
                   told.Done("send"));
    drained.Submit("queued", Tests(1), told.Done("queued"));
    ASSERT_TRUE(drainUi.WaitFor([&] { return Count(DeviceCommand::BeginTransfer) == 1; })) << c.what;
    c.fault(*keyboard);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(drained.Drain(c.deadline), c.whole) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - begin, c.whole ? 10s : 2s) << c.what;
    ASSERT_TRUE(told.WaitFinished(2)) << c.what;
    told.Drain();
    std::lock_guard lock(told.mutex_);
    for (const auto& [name, outcome] : told.finished) {
      if (name == "queued") EXPECT_EQ(outcome.end, JobEnd::Cancelled) << c.what;
      else EXPECT_EQ(outcome.Succeeded(), c.whole) << c.what;
    }
    const auto inside = InsideTheTransfer();
    EXPECT_FALSE(inside.empty()) << c.what << ": no EndTransfer";
    EXPECT_EQ(inside.size() == 70u + 3 * 7 + 1, c.whole) << c.what;
    EXPECT_EQ(Count(DeviceCommand::Test), 0) << c.what;
    // The link's connection is gone with the queue: open it again for the next round.
    ASSERT_EQ(OpenKeyboardInterface(link.Device(), kCommandInterface), FindResult::Opened);
  }
}

// The keyboard kept in a state file that another program holds: the job
// waits, says so in the activity after a second, and runs once it lets go;
// a job cancelled while it waits ends at once, having run nothing.
class SharedKeyboardJobTest : public DeviceJobQueueTest {
 protected:
  void SetUp() override {
    DeviceJobQueueTest::SetUp();
    ASSERT_TRUE(keyboard->UseStateFile((state / "keyboard.state").string()));
  }
  std::vector<JobActivity> Activities() {
    std::lock_guard lock(recorder.mutex_);
    return recorder.activities;
  }
  testing::RuntimeFolder runtime;
  testing::TempDir state;
};

TEST_F(SharedKeyboardJobTest, AJobWaitsForTheOtherProgramAndSaysSo) {
  testing::ProgramView other(state / "keyboard.state");
  std::unique_lock held(other.link.Conversation());
  std::atomic<bool> ran{false};
  queue.Submit("read", [&](JobContext& job) {
    ran = true;
    return Tests(1)(job);
  }, recorder.Done("read"));
  ASSERT_TRUE(ui.WaitFor([&] {
    const auto seen = Activities();
    return std::any_of(seen.begin(), seen.end(), [](const JobActivity& a) { return a.waitingForOtherProgram; });
  }));
  EXPECT_FALSE(ran.load()) << "the job ran while another program held the keyboard";
  const auto seen = Activities();
  const auto waiting = std::find_if(seen.begin(), seen.end(), [](const JobActivity& a) { return a.waitingForOtherProgram; });
  EXPECT_TRUE(waiting->busy);
  EXPECT_EQ(waiting->name, "read");
  held.unlock();
  ASSERT_TRUE(recorder.WaitFinished(1));
  EXPECT_TRUE(recorder.finished[0].second.Succeeded());
  EXPECT_TRUE(ran.load());
}

TEST_F(SharedKeyboardJobTest, AJobCancelledWhileItWaitsEndsWithoutRunning) {
  testing::ProgramView other(state / "keyboard.state");
  std::unique_lock held(other.link.Conversation());
  std::atomic<bool> ran{false};
  const JobId id = queue.Submit("read", [&](JobContext& job) {
    ran = true;
    return Tests(1)(job);
  }, recorder.Done("read"));
  ASSERT_TRUE(ui.WaitFor([&] { return queue.Busy(); }));
  std::this_thread::sleep_for(100ms);  // into the wait
  const auto cancelled = std::chrono::steady_clock::now();
  queue.Cancel(id);
  ASSERT_TRUE(recorder.WaitFinished(1));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, kGiveUpWaitingAfter) << "the cancel waited the wait out";
  EXPECT_EQ(recorder.finished[0].second.end, JobEnd::Cancelled);
  EXPECT_FALSE(ran.load());
}

}  // namespace
}  // namespace tolvaren

#pragma once
// The device job queue: one worker thread that holds the program's
// conversations with the keyboard, one after another in the order they were
// asked for, so that the user interface never waits for the keyboard.
//
// A job is a function over DeviceCommands, run on the worker. Its progress
// (exchanges done of exchanges planned), the queue's activity and its
// completion reach the user interface through the UiQueue, on the user
// interface's own thread, in the order they happened.
//
// How a window uses it:
//
//   jobs.Submit("what it does, for the user",
//               [](JobContext& job) { return doSomething(job.Commands()); },       // worker
//               [this](const JobOutcome& outcome) { ... on the UI thread ... });
//
// A job may be cancelled between two exchanges: its later exchanges return
// result::Cancelled at once, without anything sent, except the EndTransfer
// that closes a transfer the job began (sent once, without retries). Stop()
// (the program's exit) also cuts short an exchange the keyboard keeps
// waiting; Drain() (an exit that lets a send end) lets the running job run on
// while the keyboard answers.
//
// Each job holds the link's ConversationLock from its start to its end, so
// that no other conversation on the link (the presence monitor's connection
// reads), nor one of another process of the program, lands inside it. A job
// that another process keeps waiting past kGiveUpWaitingAfter is not run: it
// ends Finished with result::NoReply.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "device/device_commands.h"
#include "device/presence_port.h"
#include "files/message_port.h"

namespace tolvaren {

using JobId = std::uint64_t;

// What a running job sees; only valid during its work function, on the worker.
class JobContext {
 public:
  virtual ~JobContext() = default;
  // The keyboard's commands; each exchange counts towards the progress and
  // is refused (result::Cancelled) once the job is cancelled.
  virtual DeviceCommands& Commands() = 0;
  // Whether the job was cancelled; long work checks it between steps.
  virtual bool Cancelled() const = 0;
  // Messages for the user: each is shown on the user-interface thread.
  virtual MessagePort& Messages() = 0;
  // Runs the task on the user-interface thread (posted; the job goes on).
  virtual void Post(std::function<void()> task) = 0;
};

enum class JobEnd {
  Finished,   // the work ran to its end (its result says how it went)
  Cancelled,  // cancelled before it started, or while it ran
};

struct JobOutcome {
  JobEnd end = JobEnd::Finished;
  // The work's result; result::Cancelled when it never ran.
  DeviceResult result = result::Cancelled;
  bool Succeeded() const { return end == JobEnd::Finished && result == result::Success; }
};

using JobWork = std::function<DeviceResult(JobContext&)>;
using JobDone = std::function<void(const JobOutcome&)>;

struct DeviceJob {
  // What the job does, in words for the user ("Sending the configuration").
  std::string name;
  // Jobs with the same non-empty key replace each other while queued: a new
  // one takes the place of a queued, not yet started one (whose done is told
  // Cancelled). A slider drag sends only its latest value.
  std::string mergeKey;
  // On the worker thread.
  JobWork work;
  // On the user-interface thread, exactly once: after the work, or when the
  // job was cancelled or replaced before it started. May be empty.
  JobDone done;
};

// The queue as the user interface shows it.
struct JobActivity {
  bool busy = false;     // a job is running (or the next one is about to)
  std::string name;      // the running job's name
  std::size_t done = 0;  // exchanges made so far
  std::size_t planned = 0;  // exchanges the job announced, 0 when unknown
  // The job waits for another of the program's processes to end its
  // conversation with the keyboard (reported once, kSayWaitingAfter into the wait).
  bool waitingForOtherProgram = false;
  // 0..100 of the running job, 0 when nothing is planned.
  int Percent() const;
};

// The user interface's side of the queue's activity; called on the
// user-interface thread through the UiQueue: when a job starts, as its
// progress moves (at most once per percent) and when the queue falls idle.
class JobActivityPort {
 public:
  virtual ~JobActivityPort() = default;
  virtual void JobActivityChanged(const JobActivity& activity) = 0;
};

class DeviceJobQueue {
 public:
  // ui runs the notices; activity and messages (may be null) receive them on
  // the user-interface thread. All must outlive the queue. The worker starts
  // at once.
  DeviceJobQueue(DeviceLink& link, UiQueue& ui, JobActivityPort* activity = nullptr,
                 MessagePort* messages = nullptr);
  ~DeviceJobQueue();
  DeviceJobQueue(const DeviceJobQueue&) = delete;
  DeviceJobQueue& operator=(const DeviceJobQueue&) = delete;

  // Queues the job behind the others and returns at once, from any thread.
  // After Stop() the job is not run; its done is posted with Cancelled.
  JobId Submit(DeviceJob job);
  JobId Submit(std::string name, JobWork work, JobDone done = {});
  // A job that replaces a queued one of the same merge key (see DeviceJob).
  JobId SubmitMerging(std::string mergeKey, std::string name, JobWork work, JobDone done = {});
  // Cancels the job: dropped when still queued, stopped before its next
  // exchange when running. Unknown or finished ids are ignored.
  void Cancel(JobId id);
  // Cancels every job, queued or running (the keyboard went away).
  void CancelAll();
  // The exit: cancels every job, cuts an exchange in progress short by
  // closing the link's device (the link is unusable afterwards), and waits
  // for the worker to end. Harmless twice.
  void Stop();
  // An exit that lets the running job end: queued jobs are dropped (told
  // Cancelled), later ones refused, and the running one, if any, runs on
  // while the keyboard answers. It is cut short (between two exchanges, its
  // transfer still closed) once an exchange fails or the deadline has
  // passed. Then Stop(). True when the running job (if any) ended on its
  // own, not cut short. Call it from the thread that calls Stop(), not from a job.
  bool Drain(std::chrono::milliseconds deadline);

  // A job is running or queued.
  bool Busy() const;

 private:
  class Running;
  struct Entry {
    JobId id = 0;
    DeviceJob job;
  };

  void Run();
  void RunOne(Entry& entry);
  void Finish(DeviceJob& job, const JobOutcome& outcome);
  void Report(const JobActivity& activity);

  DeviceLink& link_;
  UiQueue& ui_;
  JobActivityPort* activity_;
  MessagePort* messages_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  JobId nextId_ = 1;
  JobId runningId_ = 0;  // the job taken off the queue, until it has ended
  Running* running_ = nullptr;  // the running job's context, under mutex_
  // A cancel of the job taken off the queue before its context existed.
  bool cancelTaken_ = false;
  bool stopping_ = false;
  // Drain(): queued jobs dropped, the running one cut short when an exchange fails.
  bool draining_ = false;
  std::atomic<bool> drainCutShort_{false};  // a job was cut short while draining
  std::condition_variable jobEnded_;
  std::thread worker_;  // last: starts once the members above exist
};

}  // namespace tolvaren

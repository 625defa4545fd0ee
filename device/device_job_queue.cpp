#include "device/device_job_queue.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace tolvaren {

int JobActivity::Percent() const {
  if (planned == 0) return 0;
  // done is capped because a job may make more exchanges than it announced: 7 of 5 gives 100, 3 of
  // 8 gives 37.
  return static_cast<int>(std::min<std::size_t>(done, planned) * 100 / planned);
}

namespace {

// Shows the job's messages on the user-interface thread.
class PostedMessages final : public MessagePort {
 public:
  PostedMessages(UiQueue& ui, MessagePort* target) : ui_(ui), target_(target) {}
  void ShowText(std::string_view textKey) override {
    if (!target_) return;
    // The key is copied because the view may no longer be valid when the task runs.
    ui_.Post([target = target_, key = std::string(textKey)] { target->ShowText(key); });
  }
  void ShowFormattedText(std::string_view textKey, std::string_view argument) override {
    if (!target_) return;
    ui_.Post([target = target_, key = std::string(textKey), arg = std::string(argument)] {
      target->ShowFormattedText(key, arg);
    });
  }

 private:
  UiQueue& ui_;
  MessagePort* target_;
};

}  // namespace

// The context of the running job: its own DeviceCommands on the queue's link,
// watched for progress and cancellation.
class DeviceJobQueue::Running final : public JobContext, public ExchangeObserver {
 public:
  Running(DeviceJobQueue& queue, std::string name)
      : queue_(queue), commands_(queue.link_), messages_(queue.ui_, queue.messages_) {
    activity_.busy = true;
    activity_.name = std::move(name);
    commands_.SetObserver(this);
  }

  DeviceCommands& Commands() override { return commands_; }
  bool Cancelled() const override { return cancelled_.load(); }
  MessagePort& Messages() override { return messages_; }
  void Post(std::function<void()> task) override { queue_.ui_.Post(std::move(task)); }

  void CancelJob() { cancelled_ = true; }
  // While draining, a keyboard that stopped answering ends the job.
  void SetCutShortOnFailure() { cutShortOnFailure_ = true; }

  bool BeforeExchange() override { return !cancelled_.load(); }
  void AfterExchange(DeviceResult result) override {
    if (cutShortOnFailure_.load() && (result == result::NoReply || result == result::WriteFailed)) {
      queue_.drainCutShort_ = true;
      CancelJob();
    }
    ++activity_.done;
    if (activity_.Percent() != reportedPercent_) ReportProgress();
  }
  void Planned(std::size_t exchanges) override {
    activity_.planned = activity_.done + exchanges;
    ReportProgress();
  }
  void ReportProgress() {
    reportedPercent_ = activity_.Percent();
    queue_.Report(activity_);
  }

 private:
  DeviceJobQueue& queue_;
  DeviceCommands commands_;
  PostedMessages messages_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> cutShortOnFailure_{false};
  JobActivity activity_;
  int reportedPercent_ = -1;
};

DeviceJobQueue::DeviceJobQueue(DeviceLink& link, UiQueue& ui, JobActivityPort* activity, MessagePort* messages)
    : link_(link), ui_(ui), activity_(activity), messages_(messages), worker_([this] { Run(); }) {}

DeviceJobQueue::~DeviceJobQueue() { Stop(); }

JobId DeviceJobQueue::Submit(DeviceJob job) {
  std::unique_lock lock(mutex_);
  const JobId id = nextId_++;
  if (stopping_ || draining_) {
    lock.unlock();
    Finish(job, {JobEnd::Cancelled, result::Cancelled});
    return id;
  }
  std::optional<DeviceJob> replaced;
  const auto same = job.mergeKey.empty() ? queue_.end()
                                         : std::find_if(queue_.begin(), queue_.end(), [&](const Entry& e) {
                                             return e.job.mergeKey == job.mergeKey;
                                           });
  if (same != queue_.end()) {
    replaced = std::exchange(same->job, std::move(job));
    same->id = id;
  } else {
    queue_.push_back({id, std::move(job)});
  }
  lock.unlock();
  wake_.notify_all();
  if (replaced) Finish(*replaced, {JobEnd::Cancelled, result::Cancelled});
  return id;
}

JobId DeviceJobQueue::Submit(std::string name, JobWork work, JobDone done) {
  DeviceJob job;
  job.name = std::move(name);
  job.work = std::move(work);
  job.done = std::move(done);
  return Submit(std::move(job));
}

JobId DeviceJobQueue::SubmitMerging(std::string mergeKey, std::string name, JobWork work, JobDone done) {
  DeviceJob job;
  job.name = std::move(name);
  job.mergeKey = std::move(mergeKey);
  job.work = std::move(work);
  job.done = std::move(done);
  return Submit(std::move(job));
}

void DeviceJobQueue::Cancel(JobId id) {
  std::unique_lock lock(mutex_);
  // runningId_ is 0 while idle; without the second test, Cancel(0) would set cancelTaken_ and so
  // cancel the next job.
  if (id == runningId_ && id != 0) {
    if (running_) running_->CancelJob();
    else cancelTaken_ = true;
    return;
  }
  const auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Entry& e) { return e.id == id; });
  if (it == queue_.end()) return;
  DeviceJob job = std::move(it->job);
  queue_.erase(it);
  lock.unlock();
  Finish(job, {JobEnd::Cancelled, result::Cancelled});
}

void DeviceJobQueue::CancelAll() {
  std::deque<Entry> dropped;
  {
    std::lock_guard lock(mutex_);
    if (running_) running_->CancelJob();
    else if (runningId_ != 0) cancelTaken_ = true;
    dropped.swap(queue_);
  }
  for (Entry& e : dropped) Finish(e.job, {JobEnd::Cancelled, result::Cancelled});
}

void DeviceJobQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !worker_.joinable()) return;
    // Set before CancelAll, so that a job submitted after the queue is emptied is refused instead
    // of waiting for a worker that is leaving.
    stopping_ = true;
  }
  CancelAll();
  {
    std::lock_guard lock(mutex_);
    // The exchange under way may wait for a keyboard that no longer answers.
    if (running_) link_.Device().Close();
  }
  wake_.notify_all();
  // Must not be reached from a job's own work, since a thread cannot join itself.
  if (worker_.joinable()) worker_.join();
}

bool DeviceJobQueue::Drain(std::chrono::milliseconds deadline) {
  std::deque<Entry> dropped;
  {
    std::unique_lock lock(mutex_);
    draining_ = true;
    dropped.swap(queue_);
    if (running_) running_->SetCutShortOnFailure();
    else if (runningId_ != 0) cancelTaken_ = true;  // taken but not begun: it need not begin
    if (!jobEnded_.wait_for(lock, deadline, [&] { return runningId_ == 0; })) {
      drainCutShort_ = true;
      if (running_) running_->CancelJob();
      // The EndTransfer of a cut-short job is sent without retries: a short wait.
      jobEnded_.wait_for(lock, std::chrono::milliseconds(DeviceLink::kWriteTimeoutMs + DeviceLink::kReadTimeoutMs),
                         [&] { return runningId_ == 0; });
    }
  }
  for (Entry& e : dropped) Finish(e.job, {JobEnd::Cancelled, result::Cancelled});
  Stop();
  return !drainCutShort_.load();
}

bool DeviceJobQueue::Busy() const {
  std::lock_guard lock(mutex_);
  return runningId_ != 0 || !queue_.empty();
}

void DeviceJobQueue::Run() {
  for (;;) {
    Entry entry;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      entry = std::move(queue_.front());
      queue_.pop_front();
      // Taken off the queue and counted as running under the same lock, so
      // that the queue never looks idle, nor escapes a cancel, on the way.
      runningId_ = entry.id;
    }
    RunOne(entry);
  }
}

void DeviceJobQueue::RunOne(Entry& entry) {
  Running running(*this, entry.job.name);
  // The whole job is the link's only conversation, and the keyboard's, when
  // other processes reach it too: waiting for them shows in the activity.
  const auto waitingSaid = [this, &entry] {
    JobActivity waiting;
    waiting.busy = true;
    waiting.name = entry.job.name;
    waiting.waitingForOtherProgram = true;
    Report(waiting);
  };
  const auto cancelledWhileWaiting = [this] {
    std::lock_guard lock(mutex_);
    return stopping_ || cancelTaken_;
  };
  link_.Conversation().LockWaiting({waitingSaid, cancelledWhileWaiting, {}});
  std::unique_lock conversation(link_.Conversation(), std::adopt_lock);
  {
    std::lock_guard lock(mutex_);
    running_ = &running;
    if (stopping_ || cancelTaken_) running.CancelJob();
    if (draining_) running.SetCutShortOnFailure();
    cancelTaken_ = false;
  }
  running.ReportProgress();
  JobOutcome outcome;
  try {
    // Not run at all when another process kept the keyboard: it fails as a
    // keyboard that does not answer, having sent nothing.
    outcome.result = link_.Conversation().Granted() ? entry.job.work(running) : result::NoReply;
  } catch (...) {
    // A job that throws fails; the queue goes on with the next one.
    outcome.result = result::NoReply;
  }
  outcome.end = running.Cancelled() ? JobEnd::Cancelled : JobEnd::Finished;
  conversation.unlock();
  Finish(entry.job, outcome);
  std::lock_guard lock(mutex_);
  runningId_ = 0;
  running_ = nullptr;
  jobEnded_.notify_all();
  // Posted under the lock, so that it cannot overtake the start of a job
  // submitted meanwhile.
  if (queue_.empty()) Report(JobActivity{});
}

void DeviceJobQueue::Finish(DeviceJob& job, const JobOutcome& outcome) {
  if (job.done) ui_.Post([done = std::move(job.done), outcome] { done(outcome); });
}

void DeviceJobQueue::Report(const JobActivity& activity) {
  // The task carries its own copy, since the job may change or destroy its activity before the
  // port is called.
  if (activity_) ui_.Post([port = activity_, activity] { port->JobActivityChanged(activity); });
}

}  // namespace tolvaren

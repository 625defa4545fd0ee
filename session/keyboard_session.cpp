/*
 * Carries out what the program wants from the keyboard and keeps the workspace, the stage file and
 * the keyboard in step. Intents edit the working image under its lock, save it, then hand a job to
 * Run, which executes it on the spot for a Waiting caller or queues it for an Asynchronous one.
 * The job talks to the device; its end handler updates the workspace and reports to the port. A
 * pending send is saved before a configuration goes out and removed once the keyboard is known to
 * be whole. After Stop sets stopped_, requests are refused and late end handlers report nothing.
 */
#include "session/keyboard_session.h"

#include <algorithm>
#include <utility>

#include "config/key_map_page.h"
#include "device/device_conversations.h"
#include "files/language.h"
#include "files/settings.h"
#include "files/text_keys.h"
#include "keys/key_buttons.h"
#include "profiles/factory_copy.h"
#include "profiles/profile_file.h"

namespace tolvaren {
namespace {

// A waiting caller's job: the conversation runs here, on the calling thread.
class HereJob final : public JobContext {
 public:
  // Holds references only, among them the session's interrupted_ flag, so an Interrupt from
  // another thread shows in Cancelled() while the work is running.
  HereJob(DeviceCommands& commands, MessagePort& messages, const std::atomic<bool>& interrupted)
      : commands_(commands), messages_(messages), interrupted_(interrupted) {}
  DeviceCommands& Commands() override { return commands_; }
  bool Cancelled() const override { return interrupted_.load(); }
  MessagePort& Messages() override { return messages_; }
  // Runs the task before returning, so work that posts something finds it done on the next line.
  void Post(std::function<void()> task) override { task(); }

 private:
  DeviceCommands& commands_;
  MessagePort& messages_;
  const std::atomic<bool>& interrupted_;
};

// A send that put nothing on the keyboard: what it held before is whole.
bool NothingSent(SendResult sent) {
  // Any other failure may have left the keyboard half written, and its pending send is then kept.
  return sent == SendResult::MacrosDoNotFit || sent == SendResult::MacroAreaNotBuilt ||
         sent == SendResult::NoActiveProfile;
}

// Cancellation is looked at first: a job that was cancelled but still returned Success counts as
// Cancelled.
SessionOutcome OutcomeOf(const JobOutcome& job) {
  if (job.end == JobEnd::Cancelled) return SessionOutcome::Cancelled;
  return job.result == result::Success ? SessionOutcome::Done : SessionOutcome::Failed;
}

SessionOutcome OutcomeOf(const CheckedSend& sent) {
  if (sent.Succeeded()) return SessionOutcome::Done;
  // kept means something only when checked is set. Sent, checked and not kept gives NotKept;
  // MacrosDoNotFit gives Failed.
  if (sent.sent == SendResult::Sent && sent.checked && !sent.kept) return SessionOutcome::NotKept;
  return SessionOutcome::Failed;
}

}  // namespace

// A null backend selects the default one. ui may be null only for a Waiting caller, as the
// asynchronous branch dereferences it.
KeyboardSession::KeyboardSession(Caller caller, std::shared_ptr<HidBackend> backend, SessionPort& port,
                                 UiQueue* ui)
    : caller_(caller),
      port_(port),
      ui_(ui),
      backend_(backend ? std::move(backend) : DefaultHidBackend()),
      link_(std::make_unique<DeviceLink>(backend_)),
      commands_(*link_) {
  // A Waiting session gets neither jobs_ nor threads_, which is why the other methods test both
  // before use.
  if (caller_ == Caller::Waiting) {
    commands_.SetObserver(&interruptGate_);
    return;
  }
  // The session itself takes the activity, message and presence calls, so the queue and the
  // threads must end before it does.
  JobActivityPort* activity = this;
  MessagePort* messages = this;
  PresencePort& presence = *this;
  jobs_ = std::make_unique<DeviceJobQueue>(*link_, *ui_, activity, messages);
  threads_ = std::make_unique<PresenceThreads>(*link_, presence_, PresenceHooks{*ui_, presence, matrixStore_}, backend_);
}

KeyboardSession::~KeyboardSession() {
  // The threads call into this session: they end before any of it goes,
  // the presence threads first, so that nothing reopens the link.
  if (threads_) threads_->Stop();
  if (jobs_) jobs_->Stop();
  // The lock held here belongs to link_ and has to be let go while the link still exists.
  ReleaseKeyboard();
}

void KeyboardSession::StartPresence() {
  // Forgotten so that the next use asks the keyboard again; a Waiting session needs this too,
  // though it has no threads to start.
  presence_.activeProfile.Reset();
  if (!threads_) return;
  // StartPresence may run more than once, but the watcher is registered only the first time.
  if (!watchingOthers_) {
    watchingOthers_ = true;
    // From the link's watch thread or a conversation's: reported on the UI thread.
    link_->WatchOtherPrograms([this] {
      ui_->Post([this] {
        // Tested when the task runs, not when it is posted, because Stop can come in between.
        if (!stopped_) port_.KeyboardChangedByOtherProgram();
      });
    });
  }
  threads_->Start();
}

KeyboardSession::Hold KeyboardSession::HoldKeyboard(std::function<void()> waitingSaid) {
  // A second call while the keyboard is held returns at once and does not lock again.
  if (heldKeyboard_.owns_lock()) return Hold::Held;
  ConversationLock& conversation = link_->Conversation();
  conversation.LockWaiting({std::move(waitingSaid), [this] { return interrupted_.load(); }, {}});
  // Adopted even when the lock was not granted, so that the early return below gives it back
  // through the destructor. Only a granted lock moves on into heldKeyboard_.
  std::unique_lock<ConversationLock> held(conversation, std::adopt_lock);
  if (!conversation.Granted()) return interrupted_.load() ? Hold::Interrupted : Hold::KeptByOtherProgram;
  heldKeyboard_ = std::move(held);
  return Hold::Held;
}

void KeyboardSession::ReleaseKeyboard() {
  // After unlock, owns_lock() is false, so a further call does nothing.
  if (heldKeyboard_.owns_lock()) heldKeyboard_.unlock();
}

bool KeyboardSession::DeviceThreadsRunning() {
  return threads_ && (threads_->Monitor().Running() || threads_->Listener().Running());
}

FindResult KeyboardSession::Connect() {
  const FindResult found = OpenKeyboardInterface(link_->Device(), kCommandInterface);
  if (found == FindResult::Opened) link_->SetConnected(true);
  return found;
}

bool KeyboardSession::ReadConnectionState() {
  const ConnectionReads reads = ReadOnConnection(commands_);
  // Both reads must succeed before either is used, so a failure leaves the default matrix and the
  // macro capacity as they were.
  if (reads.matrixResult != result::Success || reads.infoResult != result::Success) return false;
  SetCurrentDefaultMatrix(reads.defaultMatrix);
  presence_.macroCapacity = MacroCapacityBytes(reads.info);
  return true;
}

bool KeyboardSession::ReadDefaultMatrix() {
  KeyMapPage matrix{};
  if (commands_.ReadDefaultMatrix(matrix) != result::Success) return false;
  SetCurrentDefaultMatrix(matrix);
  return true;
}

// Returns what Drain reports about the deadline. An immediate stop, a session without a queue and
// a repeated call all return true.
bool KeyboardSession::Stop(StopMode mode, std::chrono::milliseconds deadline) {
  if (stopped_) return true;
  // Set before anything is torn down, so that handlers and posted tasks arriving during the
  // shutdown already see it.
  stopped_ = true;
  workspace_.SetConfigurationChanged(false);
  // The device threads end first, so that nothing opens the link again
  // behind the job queue; a job still running keeps the link open. Then the
  // job under way is cut short, or let run to its end (Drain). Requests
  // queued before they stopped find the session stopped and do nothing.
  if (threads_) threads_->Stop();
  link_->StopWatchingOtherPrograms();
  bool whole = true;
  if (jobs_) {
    if (mode == StopMode::Drain) whole = jobs_->Drain(deadline);
    else jobs_->Stop();
    // An empty activity clears whatever the port still shows as running.
    port_.JobActivityChanged(JobActivity{});
  }
  ReleaseKeyboard();
  link_->SetConnected(false);
  link_->Device().Close();
  FreeConfigurations();
  return whole;
}

void KeyboardSession::Interrupt() {
  // The flag reaches a Waiting caller's job and a wait in HoldKeyboard; queued jobs are cancelled
  // through the queue instead.
  interrupted_ = true;
  if (jobs_) jobs_->CancelAll();
}

std::uint64_t KeyboardSession::SavePending(PendingScope scope) {
  // Saving and numbering form one step under the lock, because a job may be in ForgetPending on
  // its own thread.
  std::lock_guard lock(pendingMutex_);
  // A send goes ahead even when its pending send could not be saved: the
  // user asked for it, and the keyboard is no worse off than without one.
  SavePendingSend(workspace_, scope);
  return ++pendingSerial_;
}

void KeyboardSession::ForgetPending(std::uint64_t serial) {
  std::lock_guard lock(pendingMutex_);
  // Only the newest send may remove the file. If send 1 ends after send 2 has saved its own,
  // serial 1 no longer equals 2 and the file stays.
  if (serial == pendingSerial_) RemovePendingSend();
}

void KeyboardSession::ReportPendingSend() {
  // Offered once, until ResendPending or DiscardPendingSend clears the flag; reconnecting in
  // between does not ask again.
  if (pendingOffered_ || stopped_) return;
  if (const std::optional<PendingSend> pending = FindPendingSend()) {
    pendingOffered_ = true;
    port_.PendingSendFound(*pending);
  }
}

SessionOutcome KeyboardSession::ResendPending() {
  if (stopped_) return SessionOutcome::Refused;
  const std::optional<PendingSend> pending = FindPendingSend();
  pendingOffered_ = false;
  if (!pending) return SessionOutcome::Refused;
  // RestoreFile loads the file into the working image before the new send saves a pending send of
  // its own, so the content is read before it can be replaced.
  return RestoreFile(pending->file, SessionIntent::ResendPending);
}

void KeyboardSession::DiscardPendingSend() {
  pendingOffered_ = false;
  std::lock_guard lock(pendingMutex_);
  RemovePendingSend();
}

void KeyboardSession::FreeConfigurations() {
  FreeImage(workspace_);
  const LockedImage sent = workspace_.Sent();
  sent->keys.fill(KeyAction{});
  sent->macros.clear();
  sent->texts.fill(TextSlot{});
}

std::string KeyboardSession::JobName(const TextKey& key) const { return GetText(key, languageIndex_); }

void KeyboardSession::ShowOutcomeText(std::string_view textKey) {
  // Silent for a Waiting caller, which gets the outcome as a return value, and while a tracked
  // operation holds texts back for its finished callback.
  if (caller_ == Caller::Asynchronous && !stopped_ && !outcomeTextsHeld_) port_.ShowText(textKey);
}

void KeyboardSession::ShowOutcomeText(std::string_view textKey, const std::filesystem::path& file) {
  if (caller_ == Caller::Asynchronous && !stopped_ && !outcomeTextsHeld_) port_.ShowFormattedText(textKey, file.string());
}

// Calls finished once, after start has returned and the jobs it queued have ended. Run picks up
// tracking_ while start runs and counts each job in open: with two jobs, the first end brings open
// from 2 to 1 and the second to 0, which fires the callback. An outer Track is put back
// afterwards.
void KeyboardSession::Track(const std::function<SessionOutcome()>& start, std::function<void(SessionOutcome)> finished) {
  auto tracking = std::make_shared<Tracking>();
  tracking->finished = std::move(finished);
  auto outer = std::exchange(tracking_, tracking);
  const bool held = std::exchange(outcomeTextsHeld_, true);
  const SessionOutcome began = start();
  outcomeTextsHeld_ = held;
  tracking_ = std::move(outer);
  // Set only now, so that a job ending while start is still queuing others cannot fire the
  // callback early.
  tracking->started = true;
  // Queued counts as Done here because the jobs bring their own outcomes; a refusal is noted as it
  // is.
  Note(tracking, began == SessionOutcome::Queued ? SessionOutcome::Done : began);
}

void KeyboardSession::Note(const std::shared_ptr<Tracking>& tracking, SessionOutcome outcome) {
  // The first outcome other than Done sticks: Done, Failed, Done ends as Failed.
  if (tracking->outcome == SessionOutcome::Done) tracking->outcome = outcome;
  if (!tracking->started || tracking->open > 0 || !tracking->finished || stopped_) return;
  // Once: a later Note of the same tracking finds nothing to call.
  std::exchange(tracking->finished, {})(tracking->outcome);
}

void KeyboardSession::TellFileWrite(bool written, std::atomic<bool>& said, const TextKey& text,
                                    const std::filesystem::path& file) {
  // Tells of a failure once until a write succeeds again: fail, fail, success, fail shows the text
  // for the first and the last.
  if (written) said = false;
  else if (!said.exchange(true)) ShowOutcomeText(text.key, file);
}

int KeyboardSession::ActivePage() const {
  const int active = presence_.activeProfile.Get();
  // An unknown profile (negative) or one past the onboard profiles falls back to page 0, so the
  // result can index the image.
  return active >= 0 && active < kOnboardProfileCount ? active : 0;
}

// The one way to the keyboard for intents. A Waiting caller gets the real outcome back; an
// Asynchronous one gets Queued, and the outcome follows through IntentFinished.
SessionOutcome KeyboardSession::Run(SessionIntent intent, std::string jobName, std::string mergeKey, JobWork work,
                                    std::function<SessionOutcome(const JobOutcome&)> done) {
  if (caller_ == Caller::Waiting) {
    HereJob job(commands_, port_, interrupted_);
    const DeviceResult worked = work(job);
    // Asked after the work, so an interruption during the conversation overrides even a good
    // result.
    const JobOutcome outcome{job.Cancelled() ? JobEnd::Cancelled : JobEnd::Finished, worked};
    return done ? done(outcome) : OutcomeOf(outcome);
  }
  std::shared_ptr<Tracking> tracking = tracking_;
  // Counted before the job is submitted, so the tracking cannot look finished while this job is
  // open.
  if (tracking) ++tracking->open;
  JobDone finished = [this, intent, tracking, done = std::move(done)](const JobOutcome& outcome) {
    const bool held = std::exchange(outcomeTextsHeld_, tracking != nullptr);
    // Runs even after Stop, since a handler may have a pending send to remove; only the reports
    // below are skipped.
    const SessionOutcome ended = done ? done(outcome) : OutcomeOf(outcome);
    outcomeTextsHeld_ = held;
    if (stopped_) return;
    port_.IntentFinished(intent, ended);
    if (observer_) observer_->IntentFinished(intent, ended);
    if (tracking) {
      --tracking->open;
      Note(tracking, ended);
    }
  };
  // With a merge key, a job still waiting under the same key is replaced instead of a second one
  // joining it.
  if (mergeKey.empty()) jobs_->Submit(std::move(jobName), std::move(work), std::move(finished));
  else jobs_->SubmitMerging(std::move(mergeKey), std::move(jobName), std::move(work), std::move(finished));
  return SessionOutcome::Queued;
}

SessionOutcome KeyboardSession::SendWorkingConfiguration(bool allProfiles, const TextKey& jobName,
                                                         std::function<void(const CheckedSend&)> after,
                                                         std::optional<SessionIntent> intent) {
  // Capacity and setting are read now, on the calling thread; the job uses these values even if
  // they change while it waits.
  const std::size_t capacity = presence_.macroCapacity.load();
  const bool readBack = ReadReadBackSetting();
  // Shared between the job and its end handler, which both outlive this call when the job is
  // queued.
  auto outcome = std::make_shared<CheckedSend>();
  auto ran = std::make_shared<std::atomic<bool>>(false);
  // A send that puts nothing on the keyboard leaves it as it was: whole,
  // unless an earlier send was cut short, whose pending send must then stay.
  const bool keyboardMayBePartial = FindPendingSend().has_value();
  // Must follow the FindPendingSend above, which would otherwise find the file saved here and take
  // the keyboard for partly written.
  const std::uint64_t pending = SavePending(allProfiles ? PendingScope::AllProfiles : PendingScope::ActiveProfile);
  return Run(
      intent.value_or(allProfiles ? SessionIntent::RestoreFile : SessionIntent::Apply), JobName(jobName), {},
      [this, outcome, ran, pending, keyboardMayBePartial, capacity, allProfiles, readBack](JobContext& job) {
        *ran = true;
        if (job.Cancelled()) {
          if (!keyboardMayBePartial) ForgetPending(pending);  // nothing went out
          return result::Cancelled;
        }
        *outcome = SendAndCheck(workspace_, job.Commands(), capacity, job.Messages(), allProfiles, readBack);
        // Removed here, on the job's thread, so that a send drained at the
        // exit (whose end is never handled) removes it too.
        if (outcome->Succeeded() || (NothingSent(outcome->sent) && !keyboardMayBePartial)) ForgetPending(pending);
        // The queue learns only success or failure; the details reach the end handler through
        // outcome.
        return outcome->Succeeded() ? result::Success : result::NoReply;
      },
      [this, outcome, ran, pending, keyboardMayBePartial, after = std::move(after)](const JobOutcome& job) {
        // Dropped before it began: the keyboard was not touched.
        if (!*ran && !keyboardMayBePartial) ForgetPending(pending);
        if (stopped_) return SessionOutcome::Cancelled;
        // Whatever a cancelled send had filled in must not clear the changed mark below.
        if (job.end == JobEnd::Cancelled) *outcome = CheckedSend{};
        if (outcome->Succeeded()) workspace_.ClearChangedSince(outcome->editSerial);
        if (outcome->checked && !outcome->kept) {
          workspace_.SetConfigurationChanged(true);
          ShowOutcomeText(text::kConfigurationNotKept.key);
        }
        // Called after the mark was cleared, so that after can set it again, as Apply does when
        // the stage file was not saved.
        if (after) after(*outcome);
        return job.end == JobEnd::Cancelled ? SessionOutcome::Cancelled : OutcomeOf(*outcome);
      });
}

SessionOutcome KeyboardSession::Apply() {
  // Refuses when nothing is marked as changed, so callers that want a send in any case mark first,
  // as SendChanged does.
  if (stopped_ || !workspace_.ConfigurationChanged()) return SessionOutcome::Refused;
  bool staged = false;
  {
    // Held across the save, so the stage file gets one consistent image and no half-made edit.
    const LockedImage working = workspace_.Working();
    const StageSave saved = SaveStage(workspace_);
    staged = saved == StageSave::Saved;
    // NoStageFile shows no text, but staged stays false and the configuration is marked changed
    // again after the send.
    if (saved != StageSave::NoStageFile) TellFileWrite(staged, stageFailureSaid_, text::kStageFileNotWritten, SlotPath(0));
  }
  // The configuration counts as sent only when the stage file was saved too.
  return SendWorkingConfiguration(false, text::kSendJobName, [this, staged](const CheckedSend&) {
    if (!staged) workspace_.SetConfigurationChanged(true);
  });
}

SessionOutcome KeyboardSession::RestoreFile(const std::filesystem::path& path) {
  return RestoreFile(path, SessionIntent::RestoreFile);
}

SessionOutcome KeyboardSession::RestoreFile(const std::filesystem::path& path, SessionIntent intent) {
  if (stopped_) return SessionOutcome::Refused;
  // Loaded into a separate image, so a file that fails halfway leaves the working configuration
  // untouched.
  auto loaded = std::make_unique<ConfigImage>();
  const ProfileCheck check = ValidateProfileFile(path);
  // Goes to the port directly, so a Waiting caller sees it too; the general text below is held
  // back for one.
  if (IsHeaderFault(check)) port_.ShowFormattedText(text::kInvalidProfileFile.key, path.string());
  if (check != ProfileCheck::Valid || LoadProfileFile(path, *loaded) != ProfileLoad::Ok) {
    ShowOutcomeText(text::kProfileFileNotLoaded.key);
    return SessionOutcome::Refused;
  }
  {
    const LockedImage working = workspace_.Working();
    *working = std::move(*loaded);
    if (const StageSave saved = SaveStage(workspace_); saved != StageSave::NoStageFile)
      TellFileWrite(saved == StageSave::Saved, stageFailureSaid_, text::kStageFileNotWritten, SlotPath(0));
    // Told while the lock is still held, so what the port draws is the image just put in.
    port_.ConfigurationLoaded();
  }
  return SendWorkingConfiguration(
      true, text::kRestoreJobName,
      [this](const CheckedSend& sent) {
        // Unless the keyboard took it, what is shown is not what the keyboard
        // holds: it stays changed, so that Apply can send it again.
        if (sent.Succeeded()) return;
        workspace_.SetConfigurationChanged(true);
        // If the data went out but was not kept, the end handler has already shown its own text.
        if (sent.sent != SendResult::Sent) ShowOutcomeText(text::kNoKeyboardConnected.key);
      },
      intent);
}

SessionOutcome KeyboardSession::BackupFile(const std::filesystem::path& path) {
  // A file write, no keyboard: it runs here.
  bool written = false;
  {
    // Keeps the image still while it is written, so the backup is not a mix of two states.
    const LockedImage working = workspace_.Working();
    written = SaveImage(workspace_, path);
  }
  // Never passed over: a backup that is not there must not look made.
  if (!written) ShowOutcomeText(text::kBackupNotWritten.key, path);
  return written ? SessionOutcome::Done : SessionOutcome::Failed;
}

SessionOutcome KeyboardSession::RestoreDefaults() {
  if (stopped_) return SessionOutcome::Refused;
  {
    const LockedImage working = workspace_.Working();
    // Only the active profile's page is reset; other profiles and the macros stay.
    const int page = ActivePage();
    for (int g = 0; g < int(kGButtonControlIds.size()); ++g) working->Record(page, kFirstGKeySlot + g) = KeyAction{};
    for (const KeyButton& key : KeyButtons()) {
      // A button without a code, or whose code has no key slot, is skipped, as there is no record
      // to empty.
      if (const std::optional<int> slot = key.code ? KeySlotOfCode(key.code) : std::nullopt)
        working->Record(page, *slot) = KeyAction{};
    }
    port_.ConfigurationLoaded();
  }
  // Without the mark, Apply would refuse when the configuration had no other change.
  workspace_.MarkChanged();
  return Apply();
}

SessionOutcome KeyboardSession::SendChanged(bool allProfiles) {
  workspace_.MarkChanged();
  if (!allProfiles) return Apply();
  {
    const LockedImage working = workspace_.Working();
    SaveStage(workspace_);
  }
  return SendWorkingConfiguration(true, text::kSendJobName, [this](const CheckedSend& sent) {
    if (!sent.Succeeded()) workspace_.SetConfigurationChanged(true);
  });
}

SessionOutcome KeyboardSession::AssignKeys(int profile, std::span<const KeyAssignment> assignments) {
  if (stopped_ || profile < 0 || profile >= kOnboardProfileCount) return SessionOutcome::Refused;
  {
    const LockedImage working = workspace_.Working();
    for (const KeyAssignment& a : assignments) AssignKey(*working, profile, a.slot, a.choice);
    port_.ConfigurationLoaded();
  }
  // A plain Apply covers only the active profile. With profile 0 active, assigning on profile 2
  // sends all profiles.
  return SendChanged(profile != ActivePage());
}

SessionOutcome KeyboardSession::StoreMacros(const MacroListEditor& editor) {
  if (stopped_) return SessionOutcome::Refused;
  bool placesKept = true;
  {
    const LockedImage working = workspace_.Working();
    const MacroList& before = working->macros;
    const MacroList& after = editor.Macros();
    // The old ids must open the new list in the same order: 1, 2 becoming 1, 2, 3 keeps the
    // places, 1, 2, 3 becoming 1, 3 does not. The size test comes first, as std::equal would
    // otherwise read past the end of after. The comparison has to precede Store, because before
    // refers to the list that Store replaces.
    placesKept = before.size() <= after.size() &&
                 std::equal(before.begin(), before.end(), after.begin(),
                            [](const MacroRecord& a, const MacroRecord& b) { return a.id == b.id; });
    editor.Store(*working);
    port_.ConfigurationLoaded();
  }
  return SendChanged(!placesKept);
}

SessionOutcome KeyboardSession::SwitchProfile(int slot, const SwitchGuards& guards) {
  if (stopped_) return SessionOutcome::Refused;
  // Stepping past the last slot comes round to the first.
  if (slot >= SlotCount()) slot = 0;
  if (guards.keyEditorOpen) {
    port_.ShowText(text::kCloseKeyEditorBeforeSwitch.key);
    return SessionOutcome::Refused;
  }
  if (guards.otherUnsentChanges || workspace_.ConfigurationChanged()) {
    // A further switch that arrives while the question is open does not ask again and goes on to
    // MakeProfileActive.
    if (!switchQuestionOpen_.exchange(true)) {
      if (port_.AskYesNo(text::kApplyBeforeSwitchConfirm.key)) {
        Apply();  // before the switch, so it reaches the keyboard first
      } else {
        // Answering no drops the edits: the mark is cleared and the active profile's file takes
        // the place of the working image. With no known active profile, the image stays.
        workspace_.SetConfigurationChanged(false);
        if (const int active = presence_.activeProfile.Get(); active >= 0) {
          const LockedImage working = workspace_.Working();
          FreeImage(workspace_);
          LoadImage(workspace_, SlotPath(active));
        }
      }
      switchQuestionOpen_ = false;
    }
  } else if (guards.nothingUnsent) {
    guards.nothingUnsent();
  }
  return MakeProfileActive(slot);
}

SessionOutcome KeyboardSession::MakeProfileActive(int slot) {
  // The job refers to the cache inside presence_; the destructor stops the queue before that goes.
  return Run(SessionIntent::SwitchProfile, JobName(text::kSwitchJobName), {},
             [slot, &cache = presence_.activeProfile](JobContext& job) {
               return SetActiveProfile(KeyboardAccess{job.Commands(), cache}, slot);
             },
             [this](const JobOutcome& outcome) {
               if (stopped_) return SessionOutcome::Cancelled;
               return OutcomeOf(outcome);
             });
}

void KeyboardSession::SetLightingProfile(int profile) {
  // Anything out of range, such as the negative value of an unknown active profile, keeps the
  // previous choice.
  if (profile >= 0 && profile < kOnboardProfileCount) lightingProfile_ = profile;
}

SessionOutcome KeyboardSession::SetReportRate(int rate) {
  if (stopped_ || rate < 0 || rate > kMaxReportRate) return SessionOutcome::Refused;
  reportRates_[std::size_t(lightingProfile_)] = rate;
  // Worked out now, so that choosing another lighting profile while the job waits does not
  // redirect the write.
  const std::uint16_t address = RecordAddress(lightingProfile_, lighting_record::ReportRate);
  return Run(SessionIntent::ReportRate, JobName(text::kReportRateJobName), {}, [rate, address](JobContext& job) {
    DeviceCommands& commands = job.Commands();
    const auto value = static_cast<std::uint8_t>(rate);
    // The transfer is closed whether or not the write succeeded; its result is kept aside until
    // then.
    commands.BeginTransfer();
    const DeviceResult written = commands.WriteParams(&value, 1, address);
    commands.EndTransfer();
    return written;
  }, {});
}

SessionOutcome KeyboardSession::Reload() {
  if (stopped_) return SessionOutcome::Refused;
  // Reads the active profile and the keyboard's configuration, and makes it
  // the working configuration when it is in.
  auto read = std::make_shared<std::unique_ptr<ConfigImage>>();
  // Starts from the current rates, so a profile whose read fails keeps the one it had.
  auto rates = std::make_shared<std::array<int, kOnboardProfileCount>>(reportRates_);
  // Whether the stage file and the factory copy (there already counts) could be written.
  struct KeptFiles {
    bool staged = true;
    bool factoryCopy = true;
  };
  auto kept = std::make_shared<KeptFiles>();
  // A reload still waiting for its turn gives way to this one.
  const SessionOutcome outcome = Run(
      SessionIntent::Reload, JobName(text::kReloadJobName), "connection reload",
      [read, rates, kept, &activeProfile = presence_.activeProfile](JobContext& job) {
        *read = ReadCurrentProfile(KeyboardAccess{job.Commands(), activeProfile}, &kept->staged);
        // Safety net: what a keyboard held when first met is kept, before
        // anything is written to it.
        if (*read) kept->factoryCopy = KeepFactoryCopy(**read) != FactoryCopy::Failed;
        // The report rate of each profile's lighting record.
        for (int p = 0; p < kOnboardProfileCount; ++p) {
          // A read fills a whole payload, whatever length it asks for.
          std::array<std::uint8_t, kPayloadSize> reply{};
          if (job.Commands().ReadParams(reply.data(), 1, RecordAddress(p, lighting_record::ReportRate)) ==
              result::Success)
            (*rates)[std::size_t(p)] = std::min<int>(reply[0], kMaxReportRate);
        }
        // The image alone decides the result; a report rate that could not be read does not fail
        // the reload.
        return *read ? result::Success : result::NoReply;
      },
      [this, read, rates, kept](const JobOutcome& job) {
        // A reload cut short (the keyboard went away, the exit) changes nothing.
        if (stopped_ || job.end == JobEnd::Cancelled) return SessionOutcome::Cancelled;
        // The write flags say something only if there was an image to write; without one they
        // still hold their initial true.
        if (*read) {
          TellFileWrite(kept->staged, stageFailureSaid_, text::kStageFileNotWritten, SlotPath(0));
          TellFileWrite(kept->factoryCopy, factoryCopyFailureSaid_, text::kFactoryCopyNotWritten, FactoryCopyPath());
        }
        reportRates_ = *rates;
        InstallCurrentProfile(workspace_, std::move(*read), *this, false);
        SetLightingProfile(presence_.activeProfile.Get());
        return OutcomeOf(job);
      });
  port_.LightingReloadWanted(true);
  return outcome;
}

LightingController& KeyboardSession::Lighting(LightingView& view, int languageIndex) {
  // Built on the first call; later calls return the same controller and do not look at their view
  // or languageIndex.
  if (!lighting_) {
    lighting_ = caller_ == Caller::Waiting ? std::make_unique<LightingController>(commands_, view, languageIndex)
                                           : std::make_unique<LightingController>(lightingWrites_, view, languageIndex);
  }
  return *lighting_;
}

LightingWrite KeyboardSession::QueuedLightingWrites::Write(std::string_view field, Work work) {
  // A Waiting caller gets the result at once. Otherwise the field name is the merge key, so
  // several quick changes to one field leave only the latest waiting.
  if (session_.caller_ == Caller::Waiting) return work(session_.commands_);
  // Only queued: the outcome follows through IntentFinished(Lighting, ...).
  // Named in the first language, as the lighting panel names its writes.
  session_.Run(SessionIntent::Lighting, GetText(text::kLightingSwitchLabel, 0), std::string(field),
               [work = std::move(work)](JobContext& job) { return work(job.Commands()); }, {});
  return std::nullopt;
}

void KeyboardSession::ReloadAfterConnection() {
  if (stopped_) return;
  port_.ConnectionChanged(true);
  if (observer_) observer_->ConnectionChanged(true);
  // Queued before the pending send is offered, so an accepted resend runs after the reload and is
  // not overwritten by it.
  Reload();
  ReportPendingSend();
}

void KeyboardSession::CloseDialogsAndHide() {
  // What was on its way to the keyboard that went away is dropped.
  if (jobs_) jobs_->CancelAll();
  port_.ConnectionChanged(false);
  if (observer_) observer_->ConnectionChanged(false);
}

void KeyboardSession::StartStateReloadTimer() {
  if (!stopped_) port_.KeyboardLightingChanged();
}

// Uses the port directly, so it shows even while outcome texts are held back.
void KeyboardSession::ShowPermissionProblem() { port_.ShowText(text::kKeyboardAccessDenied.key); }

}  // namespace tolvaren

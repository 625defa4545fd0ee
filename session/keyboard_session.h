#pragma once
// The keyboard session: everything a connected keyboard needs, and every
// operation the program makes on it, behind one object that a front end
// drives with intents and hears from through one SessionPort.
//
// It owns the backend and the link to the keyboard, the presence threads, the
// device job queue, the workspace (working and sent configurations), the
// active profile and report rates, the lighting writes and controller, the
// stage file and factory copy handling (profiles/), the profile-switch policy
// and its guard, and the connection reload.
//
// Two kinds of caller:
//   * Asynchronous (the main window). Intents put their conversations on the
//     job queue and return SessionOutcome::Queued at once; the session's
//     reports (IntentFinished, job activity, questions, texts) reach the port
//     on the UI thread through the caller's UiQueue. StartPresence() starts
//     the presence threads: a keyboard that connects is reloaded (active
//     profile, configuration, report rates, factory copy) by the session.
//       KeyboardSession session(KeyboardSession::Caller::Asynchronous, backend, port, &uiQueue);
//       session.StartPresence();
//       session.Apply();                       // Queued; IntentFinished(Apply, ...) later
//   * Waiting (tolvarenctl, tests). No presence threads, no job queue, no
//     connection reload: Connect() opens the keyboard, each intent runs its
//     conversation on the calling thread to its end and returns how it went,
//     and nothing is read or written beyond what the intent needs. Texts
//     that only word an intent's outcome (not kept, no keyboard, file
//     refused) are left to the waiting caller, who has the outcome; texts of
//     the core code doing the work (macro space tight...) reach the port.
//       KeyboardSession session(KeyboardSession::Caller::Waiting, backend, port);
//       if (session.Connect() != FindResult::Opened) ...;
//       session.ReadConnectionState();
//       if (session.RestoreFile(path) != SessionOutcome::Done) ...;
//
// Every intent is called on the caller's thread (the UI thread for an
// asynchronous caller). The bytes each intent sends, their order and the
// texts it shows are those of the program's main window. An intent that
// returned Queued is followed by exactly one IntentFinished while the session
// runs, whatever its outcome (Cancelled included); RestoreDefaults ends as
// the Apply it makes, and a profile switch after Yes is an Apply, then the
// switch.
//
// Sends of the configuration (Apply, RestoreFile, RestoreDefaults,
// ResendPending, AssignKeys, StoreMacros: every SendWorkingConfiguration) are as all-or-nothing as
// the keyboard allows:
//   * Before the send, what it is about to send is saved as the pending send
//     (profiles/pending_send.h). A send that ends removes it: one that went
//     through and was kept, or one that put nothing on the keyboard (the
//     macros did not fit, the active profile could not be read, cancelled
//     before it began). A send that failed or was cut short once its
//     BeginTransfer went out leaves it, EndTransfer sent or not: the keyboard
//     may hold a mixture of old and new either way.
//   * A pending send found at a connection (asynchronous: each connection,
//     until the caller answers with ResendPending or DiscardPendingSend) is
//     reported through SessionPort::PendingSendFound; a waiting caller asks
//     PendingSendLeft() itself. ResendPending() sends it to all three
//     profiles, as a restore does.
//   * Interrupt() (a waiting caller's SIGINT/SIGTERM, from any thread) lets
//     the exchange under way finish, refuses every later one except the
//     EndTransfer of a transfer under way (sent once, without retries): the
//     intent returns Cancelled and the pending send stays.
//   * Stop(StopMode::Drain, deadline) is the window's exit with a send
//     under way: the presence threads end first (nothing reopens the link),
//     the running send runs on while the keyboard answers and is cut short
//     (its transfer closed) when an exchange fails or the deadline passes.
//     The caller keeps its single-instance lock until Stop returns.
//
// Conversations with a keyboard that other processes of the program reach
// too (a real one, or the simulated one of a state file) are kept apart from
// theirs (DeviceLink's ConversationLock): a job waits for them, and fails as
// a keyboard not answering when kept waiting too long; a waiting caller
// holds the keyboard for its whole command (HoldKeyboard). Once presence
// starts, changes they make are reported (KeyboardChangedByOtherProgram).
//
// The main window's lighting panel builds its controller on LightingWrites()
// and makes its reads on Jobs(); LightingReloadWanted and
// KeyboardLightingChanged tell it when to reload.
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "config/config_image.h"
#include "config/default_matrix_store.h"
#include "config/key_assignment.h"
#include "config/lighting_controller.h"
#include "config/macro_editing.h"
#include "config/send_configuration.h"
#include "config/workspace.h"
#include "device/device_commands.h"
#include "device/device_job_queue.h"
#include "device/device_link.h"
#include "device/keyboard_interfaces.h"
#include "device/presence_port.h"
#include "device/presence_state.h"
#include "device/presence_threads.h"
#include "profiles/config_staging.h"
#include "profiles/pending_send.h"
#include "files/text_keys.h"
#include "session/session_port.h"

namespace tolvaren {

// What the profile switch needs to know of the caller's own windows.
struct SwitchGuards {
  // The key editor is open: the switch is refused, saying so
  // (text::kCloseKeyEditorBeforeSwitch).
  bool keyEditorOpen = false;
  // Unsent changes the session does not hold (the profile library's).
  bool otherUnsentChanges = false;
  // Called when there is nothing unsent at all, before the switch is queued
  // (the profile library shows the switched profile then). May be empty.
  std::function<void()> nothingUnsent;
};

class KeyboardSession final : private PresencePort,
                              private JobActivityPort,
                              private MessagePort,
                              private KeyPicturePort {
 public:
  enum class Caller { Waiting, Asynchronous };

  // backend: the keyboard's backend (null: the process-wide default). port
  // must outlive the session; ui is needed by (and only by) an asynchronous
  // caller and must outlive it too.
  KeyboardSession(Caller caller, std::shared_ptr<HidBackend> backend, SessionPort& port, UiQueue* ui = nullptr);
  ~KeyboardSession() override;
  KeyboardSession(const KeyboardSession&) = delete;
  KeyboardSession& operator=(const KeyboardSession&) = delete;

  // --- connection ---
  // Asynchronous: starts the report listener, then the presence monitor.
  void StartPresence();
  // Waiting: opens the keyboard's command interface; Opened when the link
  // is connected.
  FindResult Connect();
  // Waiting: the reads the presence monitor makes at each connection (the
  // default matrix, which then encodes the key maps, and the device
  // information with the macro capacity). False when the keyboard did not answer.
  bool ReadConnectionState();
  // Waiting: the default matrix alone, for intents that need no macro capacity.
  bool ReadDefaultMatrix();
  // Waiting: holds the keyboard for the caller's whole command (its reads
  // and its intents), against the program's other processes too, until
  // ReleaseKeyboard() or Stop(). waitingSaid is called once the keyboard was
  // not free for kSayWaitingAfter; an Interrupt() ends the wait.
  enum class Hold { Held, KeptByOtherProgram, Interrupted };
  Hold HoldKeyboard(std::function<void()> waitingSaid);
  void ReleaseKeyboard();
  // The exit: later intents are refused, the presence threads end (so that
  // nothing reopens the link), the job under way is cut short (CutShort) or
  // let run to its end while the keyboard answers, up to the deadline
  // (Drain), the link is closed and the configurations are freed. Harmless
  // twice. True when no job was cut short.
  enum class StopMode { CutShort, Drain };
  static constexpr std::chrono::milliseconds kDrainDeadline{10000};
  bool Stop(StopMode mode = StopMode::CutShort, std::chrono::milliseconds deadline = kDrainDeadline);
  bool Stopped() const { return stopped_; }
  // From any thread (a signal's watcher): the conversation under way stops
  // after its exchange in flight, its transfer closed. Waiting caller: every
  // later exchange of the session is refused (not undone); asynchronous:
  // the running and queued jobs are cancelled.
  void Interrupt();
  bool Interrupted() const { return interrupted_.load(); }

  // --- intents ---
  // Apply: when the configuration changed, saves the stage file and sends the
  // active profile's key map and the macros (read back unless the setting is
  // off). Refused when nothing changed.
  SessionOutcome Apply();
  // The active profile's key map (allProfiles false) or all three, with the
  // macros; jobName is what the tray says is being sent. `after` (may be
  // empty) gets what the send ended with. Apply and the restores build on it.
  // `intent` names it in IntentFinished (default: RestoreFile with
  // allProfiles, else Apply).
  SessionOutcome SendWorkingConfiguration(bool allProfiles, const TextKey& jobName,
                                          std::function<void(const CheckedSend&)> after = {},
                                          std::optional<SessionIntent> intent = std::nullopt);
  // Restore of a profile file: checked (refused: "MAIN_PROMPT_INPORT"),
  // made the working configuration, saved to the stage file, sent to all
  // three profiles and read back.
  SessionOutcome RestoreFile(const std::filesystem::path& path);
  // Backup: the working configuration written to path (no keyboard). A
  // backup that could not be written is said (asynchronous caller).
  SessionOutcome BackupFile(const std::filesystem::path& path);
  // The pending send left by a send that did not end (this process's or an
  // earlier one's), if any.
  std::optional<PendingSend> PendingSendLeft() const { return FindPendingSend(); }
  // Sends the pending send to all three profiles (as RestoreFile does; it is
  // removed once the keyboard took it). Refused when there is none.
  SessionOutcome ResendPending();
  // The user declined to send it again: it is removed and not reported again.
  void DiscardPendingSend();
  // Clears the 113 key and the G-key records of the active profile's page, then applies.
  SessionOutcome RestoreDefaults();
  // A key slot of a page and what it becomes.
  struct KeyAssignment {
    int slot = 0;
    KeyChoice choice;
  };
  // Gives keys of profile's page (0..2) of the working configuration their
  // choices by the key editor's rules (AssignKey), then sends: the active
  // profile's page with the macros, as Apply sends, or all three pages with
  // the macros, as a restore sends, when profile is not the active one. The
  // caller has made the keyboard's configuration the working one (Reload).
  SessionOutcome AssignKeys(int profile, std::span<const KeyAssignment> assignments);
  // The macro list edited in `editor` becomes the working configuration's
  // (MacroListEditor::Store: keys playing a deleted macro get their own
  // function back) and is sent: with the active page, as Apply sends, while
  // every macro kept stays at its place in the list; else with all three
  // pages, whose keys name macros by their place.
  SessionOutcome StoreMacros(const MacroListEditor& editor);
  // Runs `start`, a call of intents above, and tells `finished` how they
  // ended once the last conversation they queued has ended (at once when
  // none was queued): the first outcome that was not Done, else Done. For a
  // caller who answers whoever asked (the session bus) whatever else the
  // window queues meanwhile. As for a waiting caller, the texts that only
  // word the outcome are left to it. `finished` is not called once the
  // session has stopped. On the caller's thread; `start` must ask nothing.
  void Track(const std::function<SessionOutcome()>& start, std::function<void(SessionOutcome)> finished);
  // One observer beside the port (null: none); it must outlive the session's run.
  void SetObserver(SessionObserver* observer) { observer_ = observer; }

  // Makes onboard profile slot the active one after settling unsent changes:
  // text::kApplyBeforeSwitchConfirm asked through the port (Yes
  // applies first, No drops them and reloads the stage file); one question at
  // a time in the whole session. Refused while the key editor is open.
  SessionOutcome SwitchProfile(int slot, const SwitchGuards& guards = {});
  // Makes slot the active one as things stand, asking nothing: for a caller
  // that settled the unsent changes itself (the profile library's Apply).
  SessionOutcome MakeProfileActive(int slot);
  // The keyboard's own profile key made slot the active one (seen in a read
  // of its state): known from now on, nothing written.
  void NoteActiveProfile(int slot) { presence_.activeProfile.Set(slot); }
  // A report rate (0..3) for the lighting profile's record.
  SessionOutcome SetReportRate(int rate);
  // The lighting profile (0..2): whose lighting and report rate the caller shows and sets.
  void SetLightingProfile(int profile);
  int LightingProfile() const { return lightingProfile_; }
  // The connection reload: the active profile and the keyboard's
  // configuration (made the working one), the report rate of each profile
  // and the factory copy; then LightingReloadWanted(true).
  SessionOutcome Reload();

  // --- lighting ---
  // Where lighting writes go: the job queue (a write of one field replaces a
  // queued one of the same field) or, waiting, the keyboard at once.
  LightingDevice& LightingWrites() { return lightingWrites_; }
  // The session's lighting controller, made on first use with the view
  // (waiting: it reads and writes at once; asynchronous: writes are queued,
  // reads are the caller's). Each write is one call on it.
  LightingController& Lighting(LightingView& view, int languageIndex);
  LightingController* Lighting() { return lighting_.get(); }

  // --- state ---
  // Asynchronous: the job queue, for the conversations a caller still makes
  // itself (the lighting panel's reads); null for a waiting caller.
  DeviceJobQueue* Jobs() { return jobs_.get(); }
  Workspace& Configuration() { return workspace_; }
  PresenceState& Presence() { return presence_; }
  DeviceLink& Link() { return *link_; }
  const std::shared_ptr<HidBackend>& Backend() const { return backend_; }
  // Waiting: the keyboard's commands, for the reads a caller makes itself.
  DeviceCommands& Commands() { return commands_; }
  // The keyboard's active profile, -1 while unknown.
  int ActiveProfile() const { return presence_.activeProfile.Get(); }
  // The active profile's page (0 while unknown).
  int ActivePage() const;
  int ReportRate(int profile) const { return reportRates_.at(std::size_t(profile)); }
  std::size_t MacroCapacity() const { return presence_.macroCapacity.load(); }
  void SetLanguageIndex(int index) { languageIndex_ = index; }
  bool DeviceThreadsRunning();

 private:
  class QueuedLightingWrites final : public LightingDevice {
   public:
    explicit QueuedLightingWrites(KeyboardSession& session) : session_(session) {}
    LightingWrite Write(std::string_view field, Work work) override;

   private:
    KeyboardSession& session_;
  };

  // The intents started inside one Track() call.
  struct Tracking {
    std::function<void(SessionOutcome)> finished;
    int open = 0;          // conversations queued and not yet ended
    bool started = false;  // `start` has returned
    SessionOutcome outcome = SessionOutcome::Done;
  };
  void Note(const std::shared_ptr<Tracking>& tracking, SessionOutcome outcome);

  // Runs a conversation: queued (asynchronous; `done` and IntentFinished
  // follow on the UI thread) or here (waiting; `done`'s outcome returned).
  SessionOutcome Run(SessionIntent intent, std::string jobName, std::string mergeKey, JobWork work,
                     std::function<SessionOutcome(const JobOutcome&)> done);
  SessionOutcome RestoreFile(const std::filesystem::path& path, SessionIntent intent);
  // The pending send's save before a send, and its removal by the send that
  // saved it last (an earlier send ending must not remove a later one's).
  std::uint64_t SavePending(PendingScope scope);
  void ForgetPending(std::uint64_t serial);
  void ReportPendingSend();
  // The waiting caller's gate on its commands: shut by Interrupt().
  class InterruptGate final : public ExchangeObserver {
   public:
    explicit InterruptGate(const std::atomic<bool>& interrupted) : interrupted_(interrupted) {}
    bool BeforeExchange() override { return !interrupted_.load(); }
    void AfterExchange(DeviceResult) override {}
    void Planned(std::size_t) override {}

   private:
    const std::atomic<bool>& interrupted_;
  };
  // A text that words an intent's outcome: the asynchronous caller's only.
  void ShowOutcomeText(std::string_view textKey);
  void ShowOutcomeText(std::string_view textKey, const std::filesystem::path& file);
  // A file the session keeps by itself (the stage file, the factory copy)
  // could not be written: said to the asynchronous caller, once until a
  // write of it succeeds again, since it fails again at every load.
  void TellFileWrite(bool written, std::atomic<bool>& said, const TextKey& text, const std::filesystem::path& file);
  void FreeConfigurations();
  std::string JobName(const TextKey& key) const;
  // The working configuration changed by the caller: sent as Apply sends,
  // or all three pages when allProfiles.
  SessionOutcome SendChanged(bool allProfiles);

  // --- PresencePort (the presence threads, on the UI thread) ---
  void ReloadAfterConnection() override;
  void CloseDialogsAndHide() override;
  void OpenWindow() override { port_.OpenRequested(); }
  void StartStateReloadTimer() override;
  void ShowConnectionIcon(int icon) override { port_.TrayIconChanged(icon); }
  void ShowAlternateIcon() override { port_.TrayIconChanged(kTrayIconAlternate); }
  void RestoreConnectionIcon(int connectionIcon) override { port_.TrayIconChanged(connectionIcon); }
  void ShowPrompt(std::string_view textKey) override { port_.ShowText(textKey); }
  void ShowPermissionProblem() override;
  // --- JobActivityPort ---
  void JobActivityChanged(const JobActivity& activity) override { port_.JobActivityChanged(activity); }
  // --- MessagePort (core code in jobs) ---
  void ShowText(std::string_view textKey) override { port_.ShowText(textKey); }
  void ShowFormattedText(std::string_view textKey, std::string_view argument) override {
    port_.ShowFormattedText(textKey, argument);
  }
  // --- KeyPicturePort ---
  void RedrawKeyPicture() override { port_.ConfigurationLoaded(); }

  const Caller caller_;
  SessionPort& port_;
  UiQueue* ui_;
  std::shared_ptr<HidBackend> backend_;
  std::unique_ptr<DeviceLink> link_;
  DeviceCommands commands_;  // the waiting caller's
  PresenceState presence_;
  Workspace workspace_;
  ConfigDefaultMatrixStore matrixStore_;
  std::array<int, kOnboardProfileCount> reportRates_{};
  int lightingProfile_ = 0;
  int languageIndex_ = 0;
  bool stopped_ = false;
  bool watchingOthers_ = false;
  SessionObserver* observer_ = nullptr;
  // The Track() call under way, on the caller's thread.
  std::shared_ptr<Tracking> tracking_;
  // The texts that word an outcome are the tracker's (see Track).
  bool outcomeTextsHeld_ = false;
  std::atomic<bool> interrupted_{false};
  InterruptGate interruptGate_{interrupted_};
  std::mutex pendingMutex_;
  std::uint64_t pendingSerial_ = 0;  // under pendingMutex_
  bool pendingOffered_ = false;      // reported, not yet answered
  // One switch question at a time.
  std::atomic<bool> switchQuestionOpen_{false};
  // A failed write of the stage file or of the factory copy was said.
  std::atomic<bool> stageFailureSaid_{false};
  std::atomic<bool> factoryCopyFailureSaid_{false};
  QueuedLightingWrites lightingWrites_{*this};
  std::unique_ptr<LightingController> lighting_;
  // The waiting caller's hold of the keyboard.
  std::unique_lock<ConversationLock> heldKeyboard_;
  // Last: they call into the members above and stop before those go.
  std::unique_ptr<DeviceJobQueue> jobs_;
  std::unique_ptr<PresenceThreads> threads_;
};

}  // namespace tolvaren

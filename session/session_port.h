#pragma once
// What a keyboard session tells its caller, and how an intent ended.

#include <string_view>

#include "device/device_job_queue.h"
#include "profiles/pending_send.h"
#include "session/session_messages.h"

namespace tolvaren {

// The session's intents, as IntentFinished names them.
enum class SessionIntent {
  Apply,
  RestoreFile,
  BackupFile,
  RestoreDefaults,
  SwitchProfile,
  ReportRate,
  Lighting,
  Reload,
  ResendPending,
};

// How an intent ended (a waiting caller gets it back from the call itself; an
// asynchronous caller gets Queued, then the end through IntentFinished).
enum class SessionOutcome {
  Done,       // ran to its end and the keyboard took it
  Queued,     // on the job queue; IntentFinished follows on the UI thread
  Refused,    // nothing was done (nothing to send, a refused file, the key
              // editor open, a value out of range, the session stopped)
  Failed,     // the keyboard did not answer or did not take it
  NotKept,    // sent, but the read-back found the keyboard holding something else
  Cancelled,  // cut short: the keyboard went away or the session stopped
};

// The session's one way to reach its caller. Every call comes on the caller's
// thread: the UI thread of an asynchronous caller (posted through its
// UiQueue), the calling thread of a waiting one. Texts are keys of the
// language file's [TEXT] section; the caller words them.
class SessionPort : public MessagePort {
 public:
  // --- connection (asynchronous caller: the presence threads) ---
  // The keyboard came (before its reload is queued) or went (after what was
  // on its way to it was dropped): close dialogs, hide, change the tray.
  virtual void ConnectionChanged(bool connected) { static_cast<void>(connected); }
  // The first connection while the window was not yet opened: open it.
  virtual void OpenRequested() {}
  // The tray icon the keyboard's state asks for (kTrayIconAbsent, ...).
  virtual void TrayIconChanged(int icon) { static_cast<void>(icon); }
  // The keyboard changed its lighting itself (event 0x0401): re-read it soon.
  virtual void KeyboardLightingChanged() {}
  // The lighting shown must be read again from the keyboard (after a reload,
  // a profile switch); afterKeyboardChange as LightingController takes it.
  virtual void LightingReloadWanted(bool afterKeyboardChange) { static_cast<void>(afterKeyboardChange); }

  // A send that did not end left its pending send (found at a connection):
  // the keyboard may hold part of it. Ask the user (text::kResendPendingConfirm)
  // and answer with ResendPending() or DiscardPendingSend(); not reported
  // again until answered.
  virtual void PendingSendFound(const PendingSend& pending) { static_cast<void>(pending); }

  // Another of the program's processes (tolvarenctl, a second window)
  // changed the keyboard: what is shown may be out of date. Reload(), as
  // after a change made on the keyboard, or, while holding changes not yet
  // applied, offer to (asynchronous caller only).
  virtual void KeyboardChangedByOtherProgram() {}

  // --- configuration ---
  // The working configuration was replaced or changed as a whole: redraw
  // what shows it. Called with WorkingLock held.
  virtual void ConfigurationLoaded() {}

  // --- jobs ---
  // The job queue's activity (busy, name, progress); asynchronous caller only.
  virtual void JobActivityChanged(const JobActivity& activity) { static_cast<void>(activity); }
  // An intent that was queued has ended (asynchronous caller only).
  virtual void IntentFinished(SessionIntent intent, SessionOutcome outcome) {
    static_cast<void>(intent);
    static_cast<void>(outcome);
  }

  // --- questions ---
  // A yes/no question (No the default); true for Yes. May keep the caller
  // waiting for the user.
  virtual bool AskYesNo(std::string_view questionKey) = 0;
};

// Who follows the session beside its port (the session bus): the
// connection and the end of every queued intent, on the caller's thread,
// each after the port has heard it.
class SessionObserver {
 public:
  virtual ~SessionObserver() = default;
  virtual void ConnectionChanged(bool connected) = 0;
  virtual void IntentFinished(SessionIntent intent, SessionOutcome outcome) = 0;
};

}  // namespace tolvaren

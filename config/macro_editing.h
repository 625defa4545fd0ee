#pragma once
// Editing macros: the editor's private copies of the macro list with the
// selected macro and step, the recorder that turns key events into steps
// with their pauses, and the memory meter's figures. No widgets here; the
// macro page shows this state and forwards the user's actions to it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_image.h"
#include "config/macro.h"

namespace tolvaren {

inline constexpr int kMinMacroCycles = 1;
inline constexpr int kMaxMacroCycles = 255;
// The pause a recorded step keeps when real pauses are not recorded.
inline constexpr std::uint32_t kFixedRecordedPauseMs = 50;
// How long before a lone release its made-up press is placed.
inline constexpr std::uint32_t kLonePressLeadMs = 2;

// The cycle count the cycle field's text stands for: 1..255 as typed, 0,
// negative or unreadable text 1, 256 or more 255.
int CyclesOfText(std::string_view text);

// A pause typed into the step list: the decimal digits (empty is 0), at most
// 40000 (`capped` tells that it was more), rounded down to tens of ms.
struct EnteredPause {
  std::uint32_t ms = 0;
  bool capped = false;
};
EnteredPause PauseOfText(std::string_view digits);

// Macro names are compared ignoring case.
bool SameMacroName(std::u16string_view a, std::u16string_view b);

enum class StepMove { ToTop, Up, Down, ToBottom };

class MacroListEditor {
 public:
  explicit MacroListEditor(std::u16string defaultNamePrefix);

  // Takes copies of the macros (as applied: isNew 0) and selects the first.
  void Load(const MacroList& macros);
  const MacroList& Macros() const { return macros_; }
  int Count() const { return static_cast<int>(macros_.size()); }

  // Position of the selected macro, -1 with none (an empty list).
  int Selection() const { return selection_; }
  const MacroRecord* Selected() const;
  // Selects a macro (out of range: none) and no step of it.
  void Select(int position);

  // Appends a new macro under the next default name and selects it; false,
  // with nothing added, when the list already holds 100.
  bool Add();
  // Whether deleting the selected macro would leave key assignments without
  // their macro: it was applied before and a PlayMacro record names its id.
  bool SelectedInUse(const ConfigImage& image) const;
  // Removes the selected macro and selects the one before it.
  void DeleteSelected();
  // The name typed for the selected macro, taken when the editing ends. An
  // empty name or one another macro has already gets the next default name.
  // With an empty list, makes a macro under that name.
  void RenameSelected(std::u16string_view typed);

  // --- steps of the selected macro ---
  int SelectedStep() const { return selectedStep_; }
  void SelectStep(int row);
  // Inserts after the selected step (at the end with none selected) and
  // selects the new one. `givenPause` is the time since the step before:
  // it becomes that step's pause, and the new step takes over the pause the
  // step before had, so that each pause stays the one after its own step.
  // The first step's pause is 0. False when the macro is full (2000 steps)
  // or no macro is selected.
  bool InsertStep(KeyCode key, MacroKeyState state, std::uint32_t givenPause);
  void DeleteSelectedStep();
  void ClearSteps();
  // Moves the selected step with its pause; false when it cannot move.
  bool MoveSelectedStep(StepMove move);
  void SetStepKey(int row, KeyCode key);
  void SetStepState(int row, MacroKeyState state);
  void SetStepPause(int row, std::uint32_t ms);
  void SetCycles(int cycles);

  // Whether anything changed since Load.
  bool Dirty() const { return dirty_; }

  // Applies the list to a configuration: PlayMacro records whose macro is
  // gone, or whose id now belongs to a new macro, become Default; a
  // PlayMacro record without a macro takes the first macro's id. Then the
  // configuration's macro list becomes the copies (isNew 0). Returns the
  // number of key records changed.
  int Store(ConfigImage& image) const;

 private:
  MacroRecord* SelectedRecord();
  std::u16string NextDefaultName(int skipPosition);
  bool NameTaken(std::u16string_view name, int skipPosition) const;

  std::u16string prefix_;
  MacroList macros_;
  int selection_ = -1;
  int selectedStep_ = -1;
  int nameCounter_ = 0;
  bool dirty_ = false;
};

// Milliseconds of a clock that never goes back.
using MonotonicClock = std::function<std::uint64_t()>;
// The steady clock of this machine.
MonotonicClock SteadyClock();

// Turns key events into steps of the selected macro while recording.
class MacroRecorder {
 public:
  MacroRecorder(MacroListEditor& editor, MonotonicClock clock);

  void Start();
  void Stop();
  bool Recording() const { return recording_; }
  // With real pauses off every step's pause is 50 ms.
  void SetRecordPauses(bool on) { recordPauses_ = on; }
  bool RecordPauses() const { return recordPauses_; }

  // A key event, as the key capture tells it: `autoRepeat` for a press of
  // a key already down (or a repeat's release), `releaseOnly` for a release
  // whose press was not seen. True when the recorder took it (it must not
  // reach anything else): not recording and no key are left alone; repeats
  // are taken but not recorded. A lone release of Print Screen (or another
  // key that comes without its press) records a press 2 ms before it.
  //
  // Escape's press is held back until the next key event: held for
  // kStopEscapeHoldMs, it stops the recording instead (StopIfEscapeHeld) and
  // is not recorded; a shorter Escape is recorded with its own timing.
  bool KeyEvent(KeyCode key, bool pressed, bool autoRepeat = false, bool releaseOnly = false);
  // Whether an Escape press is held back now.
  bool EscapePending() const { return pendingEscapePause_.has_value(); }
  // Stops recording when Escape has been down for kStopEscapeHoldMs with
  // nothing after it; true when it stopped.
  bool StopIfEscapeHeld();

  static constexpr std::uint64_t kStopEscapeHoldMs = 1000;

 private:
  void Record(KeyCode key, MacroKeyState state, std::uint32_t givenPause);
  void FlushPendingEscape();

  MacroListEditor& editor_;
  MonotonicClock clock_;
  bool recording_ = false;
  bool recordPauses_ = false;
  std::uint64_t lastEventTime_ = 0;
  std::optional<std::uint32_t> pendingEscapePause_;  // the pause before a held-back Escape
};

// The memory meter: the macro area's bytes with and without names against
// the keyboard's macro memory (0: not known, no keyboard seen yet).
struct MacroMemoryUse {
  MacroAreaSize sizes;
  std::size_t capacity = 0;
  MacroAreaFit fit = MacroAreaFit::WithNames;
  bool CapacityKnown() const { return capacity > 0; }
};
MacroMemoryUse MeasureMacroMemory(const MacroList& macros, std::size_t capacity);

}  // namespace tolvaren

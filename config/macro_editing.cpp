/*
 * Edits a private copy of a macro list, turns timed key events into macro steps and measures the
 * memory the list takes. The editor works from Load to Store: between them changes touch only its
 * own copies, and Store first repairs the key records and then hands the list over. Selected macro
 * and selected step are shared state: the step operations act on them, and choosing a macro drops
 * the step choice. The recorder keeps no steps of its own; it measures the time between events and
 * inserts each step after the selected one, so recording continues from wherever the selection
 * stands.
 */
#include "config/macro_editing.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cwctype>

#include "keys/key_table.h"

namespace tolvaren {
namespace {

// Escape, as the key capture reports it (set 1).
constexpr KeyCode kEscapeKey = 0x01;

// Folds one UTF-16 unit at a time by the C locale in force, so the two halves of a surrogate pair
// are folded separately.
char16_t FoldCase(char16_t c) {
  return static_cast<char16_t>(std::towlower(static_cast<std::wint_t>(c)));
}

}  // namespace

int CyclesOfText(std::string_view text) {
  // The whole text must be a number: "12x" gives 1, as does a leading space. A number too long for
  // the type counts as 255 unless it starts with a minus sign.
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range && !text.empty() && text.front() != '-') return kMaxMacroCycles;
  if (error != std::errc() || end != text.data() + text.size() || value < kMinMacroCycles) return kMinMacroCycles;
  return static_cast<int>(std::min<long long>(value, kMaxMacroCycles));
}

EnteredPause PauseOfText(std::string_view digits) {
  EnteredPause pause;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') break;
    // Capping at 40001 in each round prevents overflow on long input and still shows that the
    // limit was passed. "12345" ends as 12340; "40005" is held at 40001 and then becomes 40000
    // with capped set.
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), kMaxEnteredDelayMs + 1);
  }
  if (value > kMaxEnteredDelayMs) {
    pause.capped = true;
    value = kMaxEnteredDelayMs;
  }
  pause.ms = static_cast<std::uint32_t>(value / 10 * 10);
  return pause;
}

bool SameMacroName(std::u16string_view a, std::u16string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

MacroListEditor::MacroListEditor(std::u16string defaultNamePrefix) : prefix_(std::move(defaultNamePrefix)) {}

void MacroListEditor::Load(const MacroList& macros) {
  macros_ = macros;
  for (MacroRecord& macro : macros_) macro.isNew = 0;
  nameCounter_ = 0;
  dirty_ = false;
  Select(macros_.empty() ? -1 : 0);
}

// The pointer leads into the list's own storage, so don't keep it across adding, deleting or
// loading macros.
const MacroRecord* MacroListEditor::Selected() const {
  return selection_ < 0 ? nullptr : &macros_[static_cast<std::size_t>(selection_)];
}

MacroRecord* MacroListEditor::SelectedRecord() {
  return selection_ < 0 ? nullptr : &macros_[static_cast<std::size_t>(selection_)];
}

void MacroListEditor::Select(int position) {
  selection_ = position >= 0 && position < Count() ? position : -1;
  selectedStep_ = -1;
}

bool MacroListEditor::NameTaken(std::u16string_view name, int skipPosition) const {
  for (int i = 0; i < Count(); ++i) {
    if (i != skipPosition && SameMacroName(macros_[static_cast<std::size_t>(i)].Name(), name)) return true;
  }
  return false;
}

// The counter runs on past names given earlier, so a deleted macro's number isn't handed out again
// at once; it restarts only when no other macro is left. skipPosition is the macro being renamed,
// whose present name doesn't count as taken, or -1 for none.
std::u16string MacroListEditor::NextDefaultName(int skipPosition) {
  if (macros_.empty() || (Count() == 1 && skipPosition == 0)) nameCounter_ = 0;
  std::u16string name;
  do {
    name = DefaultMacroName(prefix_, ++nameCounter_);
  } while (NameTaken(name, skipPosition));
  return name;
}

bool MacroListEditor::Add() {
  if (Count() >= kMaxMacros) return false;
  macros_.push_back(NewMacroRecord(NextDefaultName(-1), FreeMacroId(macros_)));
  Select(Count() - 1);
  dirty_ = true;
  return true;
}

bool MacroListEditor::SelectedInUse(const ConfigImage& image) const {
  const MacroRecord* macro = Selected();
  // A key that holds a new macro's id was assigned to an earlier owner of that id, so deleting the
  // new macro costs no assignment.
  if (macro == nullptr || macro->isNew != 0) return false;
  return std::any_of(image.keys.begin(), image.keys.end(), [macro](const KeyAction& key) {
    return key.Type() == KeyActionType::PlayMacro && key.value == macro->id;
  });
}

void MacroListEditor::DeleteSelected() {
  if (selection_ < 0) return;
  macros_.erase(macros_.begin() + selection_);
  // selection_ still holds the erased position here: deleting position 3 selects 2, deleting 0
  // selects the macro that moved up into its place.
  Select(macros_.empty() ? -1 : std::max(selection_ - 1, 0));
  dirty_ = true;
}

void MacroListEditor::RenameSelected(std::u16string_view typed) {
  if (selection_ < 0) {
    // Typing a name into the empty list makes its first macro.
    macros_.insert(macros_.begin(), NewMacroRecord(u"", FreeMacroId(macros_)));
    Select(0);
  }
  MacroRecord& macro = *SelectedRecord();
  MacroRecord probe;
  probe.SetName(typed);  // cut as the record keeps it
  const std::u16string_view name = probe.Name();
  if (name == macro.Name()) return;
  if (name.empty() || NameTaken(name, selection_)) {
    macro.SetName(NextDefaultName(selection_));
  } else {
    macro.SetName(name);
  }
  dirty_ = true;
}

void MacroListEditor::SelectStep(int row) {
  const MacroRecord* macro = Selected();
  selectedStep_ = macro != nullptr && row >= 0 && row < macro->count ? row : -1;
}

bool MacroListEditor::InsertStep(KeyCode key, MacroKeyState state, std::uint32_t givenPause) {
  MacroRecord* macro = SelectedRecord();
  if (macro == nullptr || macro->count >= kMaxMacroActions) return false;
  // With no step selected this appends, and the copy below then moves nothing. The count check
  // above guarantees the spare slot that the shift needs.
  const int at = selectedStep_ >= 0 ? selectedStep_ + 1 : macro->count;
  auto* const steps = macro->actions.data();
  std::copy_backward(steps + at, steps + macro->count, steps + macro->count + 1);
  MacroAction& step = steps[at];
  step = {0, key, static_cast<std::uint16_t>(state)};
  if (at > 0) {
    // With a step A of pause 30 selected and givenPause 70, A gets 70 and the new step takes the
    // 30 that led to the step after it. In an empty macro givenPause is dropped.
    step.delay = steps[at - 1].delay;
    steps[at - 1].delay = givenPause;
  }
  ++macro->count;
  // Selecting the new step is what keeps a run of insertions in order.
  selectedStep_ = at;
  dirty_ = true;
  return true;
}

void MacroListEditor::DeleteSelectedStep() {
  MacroRecord* macro = SelectedRecord();
  if (macro == nullptr || selectedStep_ < 0) return;
  auto* const steps = macro->actions.data();
  std::copy(steps + selectedStep_ + 1, steps + macro->count, steps + selectedStep_);
  // The freed last slot is zeroed, so no old step stays beyond count. The selection keeps its row,
  // now the following step; after the last row it moves up one, to -1 when the macro has become
  // empty.
  steps[--macro->count] = {};
  if (selectedStep_ >= macro->count) selectedStep_ = macro->count - 1;
  dirty_ = true;
}

void MacroListEditor::ClearSteps() {
  MacroRecord* macro = SelectedRecord();
  if (macro == nullptr || macro->count == 0) return;
  std::fill_n(macro->actions.begin(), macro->count, MacroAction{});
  macro->count = 0;
  selectedStep_ = -1;
  dirty_ = true;
}

bool MacroListEditor::MoveSelectedStep(StepMove move) {
  MacroRecord* macro = SelectedRecord();
  if (macro == nullptr || selectedStep_ < 0) return false;
  const int last = macro->count - 1;
  int to = selectedStep_;
  switch (move) {
    case StepMove::ToTop: to = 0; break;
    case StepMove::Up: to = std::max(selectedStep_ - 1, 0); break;
    case StepMove::Down: to = std::min(selectedStep_ + 1, last); break;
    case StepMove::ToBottom: to = last; break;
  }
  if (to == selectedStep_) return false;
  auto* const steps = macro->actions.data();
  if (to < selectedStep_) {
    // Steps between the two rows shift by one and keep their order: moving row 3 to row 1 turns
    // rows 1, 2, 3 into the old 3, 1, 2.
    std::rotate(steps + to, steps + selectedStep_, steps + selectedStep_ + 1);
  } else {
    std::rotate(steps + selectedStep_, steps + selectedStep_ + 1, steps + to + 1);
  }
  selectedStep_ = to;
  dirty_ = true;
  return true;
}

void MacroListEditor::SetStepKey(int row, KeyCode key) {
  MacroRecord* macro = SelectedRecord();
  if (macro == nullptr || row < 0 || row >= macro->count) return;
  macro->actions[static_cast<std::size_t>(row)].key = key;
  dirty_ = true;
}

void MacroListEditor::SetStepState(int row, MacroKeyState state) {
  MacroRecord* macro = SelectedRecord();
  if (macro == nullptr || row < 0 || row >= macro->count) return;
  macro->actions[static_cast<std::size_t>(row)].state = static_cast<std::uint16_t>(state);
  dirty_ = true;
}

void MacroListEditor::SetStepPause(int row, std::uint32_t ms) {
  MacroRecord* macro = SelectedRecord();
  if (macro == nullptr || row < 0 || row >= macro->count) return;
  macro->actions[static_cast<std::size_t>(row)].delay = ms;
  dirty_ = true;
}

void MacroListEditor::SetCycles(int cycles) {
  MacroRecord* macro = SelectedRecord();
  if (macro == nullptr) return;
  // Clamped before the cast, since 256 would otherwise wrap to 0 in the byte.
  const auto value = static_cast<std::uint8_t>(std::clamp(cycles, kMinMacroCycles, kMaxMacroCycles));
  if (macro->cycles == value) return;
  macro->cycles = value;
  dirty_ = true;
}

// Keys are repaired while the isNew marks are still set, because the marks tell a reused id from a
// surviving one. Only the image's marks are cleared; the editor's marks and its dirty flag stay
// until Load.
int MacroListEditor::Store(ConfigImage& image) const {
  int changed = 0;
  for (KeyAction& key : image.keys) {
    if (key.Type() != KeyActionType::PlayMacro) continue;
    if (key.value != 0) {
      const auto it = std::find_if(macros_.begin(), macros_.end(),
                                   [&key](const MacroRecord& m) { return m.id == key.value; });
      // A new macro's id was free until now: the key meant the one deleted.
      if (it == macros_.end() || it->isNew != 0) {
        key.SetType(KeyActionType::Default);
        ++changed;
      }
    } else if (!macros_.empty()) {
      key.value = macros_.front().id;
      ++changed;
    }
  }
  image.macros = macros_;
  for (MacroRecord& macro : image.macros) macro.isNew = 0;
  return changed;
}

MonotonicClock SteadyClock() {
  return [] {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  };
}

// The editor is held by reference and must outlive the recorder.
MacroRecorder::MacroRecorder(MacroListEditor& editor, MonotonicClock clock)
    : editor_(editor), clock_(std::move(clock)) {}

void MacroRecorder::Start() {
  recording_ = true;
  // The first event's pause counts from here.
  lastEventTime_ = clock_();
}

void MacroRecorder::Stop() {
  // Stopped from the window while Escape is down: the press was typed.
  if (recording_) FlushPendingEscape();
  recording_ = false;
}

void MacroRecorder::FlushPendingEscape() {
  if (!pendingEscapePause_) return;
  Record(kEscapeKey, MacroKeyState::Press, *pendingEscapePause_);
  pendingEscapePause_.reset();
}

// Nothing here runs on a timer, so the caller has to ask repeatedly while Escape is pending.
bool MacroRecorder::StopIfEscapeHeld() {
  if (!recording_ || !pendingEscapePause_ || clock_() - lastEventTime_ < kStopEscapeHoldMs) return false;
  pendingEscapePause_.reset();
  recording_ = false;
  return true;
}

bool MacroRecorder::KeyEvent(KeyCode key, bool pressed, bool autoRepeat, bool releaseOnly) {
  if (!recording_ || key == key::kNone) return false;
  // Repeats return before the time is updated, so a held Escape is measured from its first press
  // and a held key's pause covers the whole hold.
  if (autoRepeat) return true;
  const std::uint64_t now = clock_();
  // A pause too long for any step is kept as the longest the keyboard plays.
  const auto givenPause = static_cast<std::uint32_t>(std::min<std::uint64_t>(now - lastEventTime_, kMaxDeviceDelayMs));
  lastEventTime_ = now;
  FlushPendingEscape();  // anything after Escape's press means it was typed
  if (key == kEscapeKey && pressed) {
    // Its own pause is kept because lastEventTime_ has already moved on. Escape pressed 100 ms
    // after the last event and let go 80 ms later gives a press with 100, then a release with 80.
    pendingEscapePause_ = givenPause;
    return true;
  }
  if (!pressed && releaseOnly && IsReleaseOnlyKey(key)) {
    Record(key, MacroKeyState::Press, givenPause);
    Record(key, MacroKeyState::Release, kLonePressLeadMs);
    return true;
  }
  Record(key, pressed ? MacroKeyState::Press : MacroKeyState::Release, givenPause);
  return true;
}

// The editor's answer is ignored: with a full macro or none selected the step is dropped, though
// KeyEvent still takes the key.
void MacroRecorder::Record(KeyCode key, MacroKeyState state, std::uint32_t givenPause) {
  editor_.InsertStep(key, state, recordPauses_ ? givenPause : kFixedRecordedPauseMs);
}

MacroMemoryUse MeasureMacroMemory(const MacroList& macros, std::size_t capacity) {
  MacroMemoryUse use;
  use.sizes = MacroAreaSizes(macros);
  use.capacity = capacity;
  // An unknown capacity counts as fitting with names, so no shortage is reported before a keyboard
  // is seen.
  use.fit = capacity > 0 ? FitMacroArea(use.sizes, capacity) : MacroAreaFit::WithNames;
  return use;
}

}  // namespace tolvaren

/*
 * Records edits as steps on a QUndoStack and tracks whether the working configuration matches what
 * was last sent. A configuration edit is bracketed by Begin and End, which compare two snapshots
 * and push a step if they differ. Each such step carries the state numbers before and after it,
 * and undo or redo compares the number reached with the sent one to set the workspace's changed
 * mark. Immediate steps hold two callbacks instead and leave the state numbers alone.
 */
#include "app/edit_history.h"

#include <QUndoCommand>
#include <cstring>
#include <optional>

#include "files/language.h"
#include "files/text_format.h"

namespace tolvaren {
namespace {

// Enough to take back a long session's edits, without every macro list of it
// staying in memory.
constexpr int kUndoLimit = 100;

// The empty case is settled before memcmp, since data() of an empty vector may be null.
bool SameMacros(const MacroList& a, const MacroList& b) {
  // The records are stored exactly as laid out, pads included.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(MacroRecord)) == 0);
}

// A step that knows the language key of its name.
class NamedStep : public QUndoCommand {
 public:
  explicit NamedStep(const TextKey& name) : name_(name) {}
  const TextKey& Name() const { return name_; }

 private:
  // A reference, so the key passed in must live as long as the step stays on the stack.
  const TextKey& name_;
};

}  // namespace

// In a pending snapshot the macros are always filled in; in a finished step both snapshots have
// them or neither does.
struct EditHistory::Snapshot {
  std::array<KeyAction, kKeyRecordCount> keys{};
  std::array<TextSlot, kKeyRecordCount> texts{};
  std::optional<MacroList> macros;  // only when a step changes them
};

class EditHistory::ConfigurationStep final : public NamedStep {
 public:
  ConfigurationStep(EditHistory& history, const TextKey& name, std::unique_ptr<Snapshot> before,
                    std::unique_ptr<Snapshot> after, std::uint64_t beforeState, std::uint64_t afterState)
      : NamedStep(name),
        history_(history),
        before_(std::move(before)),
        after_(std::move(after)),
        beforeState_(beforeState),
        afterState_(afterState) {}

  void undo() override { Install(*before_, beforeState_); }
  void redo() override {
    // Pushed after the edit was made: the first redo has nothing to do.
    if (pushed_) Install(*after_, afterState_);
    pushed_ = true;
  }

 private:
  void Install(const Snapshot& snapshot, std::uint64_t state) {
    {
      // The image is held only inside this block, so the changed mark and the redraw callback run
      // after it is given up.
      const LockedImage working = history_.workspace_.Working();
      working->keys = snapshot.keys;
      working->texts = snapshot.texts;
      // A step without macros leaves the present list as it is.
      if (snapshot.macros) working->macros = *snapshot.macros;
    }
    history_.ShowConfigurationState(state);
    if (history_.redraw_) history_.redraw_();
  }

  EditHistory& history_;
  std::unique_ptr<Snapshot> before_;
  std::unique_ptr<Snapshot> after_;
  std::uint64_t beforeState_;
  std::uint64_t afterState_;
  bool pushed_ = false;
};

class EditHistory::ImmediateStep final : public NamedStep {
 public:
  ImmediateStep(const TextKey& name, Write undo, Write redo, int field, std::uint64_t gesture)
      : NamedStep(name), undo_(std::move(undo)), redo_(std::move(redo)), field_(field), gesture_(gesture) {}

  // A write that returns false marks the step obsolete, and QUndoStack then deletes it instead of
  // keeping it for redo.
  void undo() override { setObsolete(!undo_()); }
  void redo() override {
    // The value was written when the step was made.
    if (pushed_) setObsolete(!redo_());
    pushed_ = true;
  }
  // QUndoStack tries to merge only steps with equal ids other than -1, so gesture 0 rules merging
  // out.
  int id() const override { return gesture_ != 0 ? field_ : -1; }
  bool mergeWith(const QUndoCommand* other) override {
    const auto* later = dynamic_cast<const ImmediateStep*>(other);
    if (!later || later->field_ != field_ || later->gesture_ != gesture_) return false;
    // The first undo and the last redo are kept: a drag from 10 through 20 to 30 becomes one step
    // that undoes to 10 and redoes to 30.
    redo_ = later->redo_;
    return true;
  }

 private:
  Write undo_;
  Write redo_;
  int field_;
  std::uint64_t gesture_;
  bool pushed_ = false;
};

EditHistory::EditHistory(Workspace& workspace, std::function<void()> redraw, QObject* parent)
    : QObject(parent), workspace_(workspace), redraw_(std::move(redraw)) {
  // QUndoStack accepts a limit only while it is empty, so this comes before any push.
  stack_.setUndoLimit(kUndoLimit);
  // One push or undo can fire several of these signals, so listeners must cope with repeated
  // changed signals.
  connect(&stack_, &QUndoStack::indexChanged, this, &EditHistory::changed);
  connect(&stack_, &QUndoStack::canUndoChanged, this, &EditHistory::changed);
  connect(&stack_, &QUndoStack::canRedoChanged, this, &EditHistory::changed);
}

EditHistory::~EditHistory() {
  // The stack's clearing as it goes is no change anyone is to hear of.
  stack_.disconnect(this);
}

void EditHistory::BeginConfigurationEdit() {
  auto snapshot = std::make_unique<Snapshot>();
  const LockedImage working = workspace_.Working();
  snapshot->keys = working->keys;
  snapshot->texts = working->texts;
  // Copied every time, because it is not yet known whether the edit will touch the macros. A
  // second Begin replaces the first snapshot.
  snapshot->macros = working->macros;
  pending_ = std::move(snapshot);
}

void EditHistory::EndConfigurationEdit(const TextKey* name) {
  if (!pending_) return;
  std::unique_ptr<Snapshot> before = std::move(pending_);
  auto after = std::make_unique<Snapshot>();
  {
    const LockedImage working = workspace_.Working();
    after->keys = working->keys;
    after->texts = working->texts;
    if (!SameMacros(*before->macros, working->macros)) after->macros = working->macros;
  }
  const bool keysChanged = before->keys != after->keys || before->texts != after->texts;
  if (!after->macros) before->macros.reset();
  // No difference means no step and no new state number.
  if (!keysChanged && !after->macros) return;
  // A macro deleted takes its keys' assignments with it: the step is the macros'.
  if (!name) name = after->macros ? &text::kUndoStepMacros : &text::kUndoStepKeyAssignment;
  const std::uint64_t beforeState = state_;
  // Numbers are not reused: after edit 1 is undone to state 0, the next edit becomes 2, so it
  // cannot be mistaken for a sent state 1.
  state_ = ++nextState_;
  // The stack takes ownership and calls redo at once, which the new step ignores.
  stack_.push(new ConfigurationStep(*this, *name, std::move(before), std::move(after), beforeState, state_));
}

void EditHistory::PushImmediate(const TextKey& name, Write undo, Write redo, int field, std::uint64_t gesture) {
  stack_.push(new ImmediateStep(name, std::move(undo), std::move(redo), field, gesture));
}

void EditHistory::ShowConfigurationState(std::uint64_t state) {
  state_ = state;
  workspace_.SetConfigurationChanged(state_ != sentState_);
}

// Remembered now because edits may follow before the send ends. If state 2 is sent while an edit
// makes 3, undoing that edit returns to the sent state.
void EditHistory::SendAsked() { askedState_ = state_; }

void EditHistory::SendEnded(bool sent) {
  if (sent) sentState_ = askedState_;
}

void EditHistory::Clear() {
  pending_.reset();
  stack_.clear();
  // nextState_ keeps counting, so steps made after a reload get fresh numbers.
  state_ = sentState_ = askedState_ = 0;
}

std::string EditHistory::StepName(int index) const {
  // Out of range, command() gives null, and the name is then empty.
  const auto* step = dynamic_cast<const NamedStep*>(stack_.command(index));
  return step ? GetText(step->Name(), languageIndex_) : std::string();
}

QString EditHistory::UndoItemText() const {
  if (!stack_.canUndo()) return QString::fromStdString(GetText(text::kMenuUndoNothing, languageIndex_));
  // index() is the step that redo would run next, so undo takes the one before. With three steps
  // and one undone it is 2: undo names step 1, redo step 2.
  const std::string name = StepName(stack_.index() - 1);
  return QString::fromStdString(FormatText(GetText(text::kMenuUndoStep, languageIndex_), {name}));
}

QString EditHistory::RedoItemText() const {
  if (!stack_.canRedo()) return QString::fromStdString(GetText(text::kMenuRedoNothing, languageIndex_));
  const std::string name = StepName(stack_.index());
  return QString::fromStdString(FormatText(GetText(text::kMenuRedoStep, languageIndex_), {name}));
}

}  // namespace tolvaren

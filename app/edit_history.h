// The main window's undo history: every edit of the configuration is one
// named step on a QUndoStack.
//
// Two kinds of step:
//   * Configuration steps (key editor Apply, Default): the working
//     configuration before and after. They go to the keyboard with Apply, as
//     the edits do; undoing one makes the configuration changed again unless
//     it is back to what was last sent.
//   * Immediate steps (lighting, per-key paint, report rate): a write of the
//     old value and one of the new, which reach the keyboard at once. Steps
//     of one gesture (a slider drag) merge into one.
//
// The history ends at every reload of what the keyboard holds (Clear): its
// steps no longer describe what is shown.
#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "config/workspace.h"
#include "files/text_keys.h"

namespace tolvaren {

class EditHistory : public QObject {
  Q_OBJECT

 public:
  // redraw: shows the working configuration again (the key picture).
  EditHistory(Workspace& workspace, std::function<void()> redraw, QObject* parent = nullptr);
  ~EditHistory() override;

  void SetLanguageIndex(int index) { languageIndex_ = index; }

  // --- configuration steps ---
  // Around an edit of the working configuration: Begin notes it as it is,
  // End makes the difference one step (none when nothing changed), named
  // `name`, or, without one, after what changed (the macros, else the keys).
  void BeginConfigurationEdit();
  void EndConfigurationEdit(const TextKey* name = nullptr);

  // --- immediate steps ---
  // Writes the target value of a step; false when it no longer applies (the
  // profile it was made on is not shown), which drops the step.
  using Write = std::function<bool()>;
  // `gesture` non-zero: a following step with the same field and gesture is
  // merged into this one (the drag's last value is the step's new one).
  void PushImmediate(const TextKey& name, Write undo, Write redo, int field = -1, std::uint64_t gesture = 0);

  // --- sends ---
  // An Apply was asked for: what it will send is the configuration as it is now.
  void SendAsked();
  // That Apply ended; `sent`: the keyboard took it.
  void SendEnded(bool sent);

  // The reload of what the keyboard holds.
  void Clear();

  void Undo() { stack_.undo(); }
  void Redo() { stack_.redo(); }
  bool CanUndo() const { return stack_.canUndo(); }
  bool CanRedo() const { return stack_.canRedo(); }
  // The menu items: "Undo <step>" / "Redo <step>", or the bare word when there is none.
  QString UndoItemText() const;
  QString RedoItemText() const;
  int Count() const { return stack_.count(); }
  const QUndoStack& Stack() const { return stack_; }

 signals:
  // Something to undo or redo changed, or the step names did.
  void changed();

 private:
  class ConfigurationStep;
  class ImmediateStep;
  struct Snapshot;
  friend class ConfigurationStep;

  std::string StepName(int index) const;
  // After a configuration step moved: changed unless back at the sent state.
  void ShowConfigurationState(std::uint64_t state);

  Workspace& workspace_;
  std::function<void()> redraw_;
  QUndoStack stack_;
  int languageIndex_ = 0;
  // The state the working configuration is in (0 as loaded), the one last
  // sent, and the one an asked-for Apply sends.
  std::uint64_t state_ = 0;
  std::uint64_t sentState_ = 0;
  std::uint64_t askedState_ = 0;
  std::uint64_t nextState_ = 0;
  std::unique_ptr<Snapshot> pending_;
};

}  // namespace tolvaren

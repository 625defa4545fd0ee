#pragma once
// The macro page of the key editor: the macro list with its edit field, the
// step list of the selected macro, the recorder, the cycle count, the
// record-pauses option and a meter of the keyboard's macro memory. It works
// on private copies (MacroListEditor); the configuration changes only when
// the editor applies (StoreMacroList).
#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "config/macro_editing.h"
#include "editor/composite_dialog.h"
#include "editor/key_capture.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tolvaren {

class SkinControls;
class Workspace;

// The questions and messages of the page; the window shows message boxes,
// tests answer them.
class MacroPagePrompts {
 public:
  virtual ~MacroPagePrompts() = default;
  // Yes/No with No as the default; true for Yes.
  virtual bool Confirm(const QString& text) = 0;
  virtual void Inform(const QString& text) = 0;
};

// Message boxes on top of `parent`.
class MessageBoxPrompts : public MacroPagePrompts {
 public:
  explicit MessageBoxPrompts(QWidget* parent) : parent_(parent) {}
  bool Confirm(const QString& text) override;
  void Inform(const QString& text) override;

 private:
  QWidget* parent_;
};

class MacroPage : public QObject {
  Q_OBJECT

 public:
  // The macro-page controls the skin placed.
  struct Controls {
    QComboBox* macroList = nullptr;
    QAbstractButton* add = nullptr;
    QAbstractButton* remove = nullptr;
    QTreeWidget* steps = nullptr;
    QAbstractButton* record = nullptr;
    QAbstractButton* deleteStep = nullptr;
    QAbstractButton* clearSteps = nullptr;
    QAbstractButton* toTop = nullptr;
    QAbstractButton* up = nullptr;
    QAbstractButton* down = nullptr;
    QAbstractButton* toBottom = nullptr;
    QCheckBox* recordPauses = nullptr;
    QLineEdit* cycles = nullptr;
  };
  // The controls of the macro page among a window's skinned controls; a
  // missing one is nullptr and the page does without it.
  static Controls FromSkin(const SkinControls& skin);

  struct Options {
    int languageIndex = 0;
    // The keyboard's macro memory in bytes, as read at connection; 0 unknown.
    std::function<std::size_t()> macroCapacity;
    MonotonicClock clock;  // the steady clock when empty
  };

  MacroPage(const Controls& controls, Workspace& workspace, MacroPagePrompts& prompts, Options options,
            QObject* parent = nullptr);
  ~MacroPage() override;

  // Fills the page from the working configuration.
  void LoadMacroPage();
  // Applies the page to the working configuration (see
  // MacroListEditor::Store); a key record it changes marks the
  // configuration changed. Returns the number of key records changed.
  int StoreMacroList();
  struct MacroChoice {
    std::uint16_t id = 0;
    int cycles = 1;
  };
  // The selected macro and the cycle count, for a PlayMacro record.
  std::optional<MacroChoice> SelectedMacro() const;
  // Selects the macro with the id (the first one when none has it).
  void SelectMacroId(std::uint32_t id);
  void StopRecording();
  bool Recording() const { return recorder_.Recording(); }

  // The meter beside the macro list (for the window's layout and tests).
  QLabel* MemoryMeter() const { return meter_; }
  const MacroListEditor& Editor() const { return editor_; }

 signals:
  // Something on the page was changed by the user.
  void Edited();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString Text(const auto& key) const;
  void Connect();
  void RefillMacroList();
  void ShowSelected();
  void ShowSteps();
  void SelectStepRow(int row);
  QTreeWidgetItem* MakeRow(const MacroAction& action) const;
  void UpdateEnabling();
  void UpdateMeter();
  void AfterEdit();

  void OnAdd();
  void OnDelete();
  void OnRenameFinished();
  void OnMacroChosen(int position);
  void OnRecordToggled();
  void OnCyclesEdited(const QString& text);
  void OnStepClicked(QTreeWidgetItem* item, int column);
  void EditStepKey(int row);
  void EditStepState(int row);
  void EditStepPause(int row);
  void CloseCellEditor();
  bool RecordKey(QKeyEvent& event);
  // The window's side of a recording that ended: the grab, the filter and
  // the Record button.
  void EndRecording();

  Controls c_;
  Workspace& workspace_;
  MacroPagePrompts& prompts_;
  Options options_;
  MacroListEditor editor_;
  MacroRecorder recorder_;
  HeldKeys held_;
  KeyboardGrab grab_;
  QLabel* meter_ = nullptr;
  QWidget* cellEditor_ = nullptr;
  bool rebuilding_ = false;
  // The selected step when the mouse went down on the step list: a click
  // edits a cell only on the row that was already selected.
  int stepAtPress_ = -1;
};

// Plugs the macro page into the key editor: the page is made on the
// controls the dialog built when the dialog loads it, and its edits make the
// dialog's Apply live.
class MacroPageHook : public MacroPagePort {
 public:
  MacroPageHook(Tolvaren_DlgComposite& dialog, Workspace& workspace, MacroPage::Options options);
  ~MacroPageHook() override;

  void Load(std::uint32_t selectMacroId) override;
  void Store() override;
  void StopRecording() override;
  std::optional<Selection> SelectedMacro() const override;
  bool Recording() const override;
  MacroPage* Page() const { return page_.get(); }

 private:
  Tolvaren_DlgComposite& dialog_;
  Workspace& workspace_;
  MacroPage::Options options_;
  MessageBoxPrompts prompts_;
  std::unique_ptr<MacroPage> page_;
};

}  // namespace tolvaren

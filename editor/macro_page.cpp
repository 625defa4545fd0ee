/*
 * Runs the macro controls of the key editor: choosing, naming and deleting macros, recording keys
 * into them, editing single steps and showing the memory they take. User actions change the list
 * held by editor_, then the handler redraws the controls from it and reports the edit through
 * AfterEdit(). The working configuration is read on loading and receives the list only in
 * StoreMacroList(). Redraws run with rebuilding_ set, so that signals raised by refilling a
 * control are not taken for user choices. While a recording runs, an application-wide event filter
 * sends the window's keys to recorder_. MacroPageHook fits all this to the dialog's port and has
 * no page until Load() is called.
 */
#include "editor/macro_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <set>

#include "config/workspace.h"
#include "files/language.h"
#include "files/settings.h"
#include "files/text_format.h"
#include "files/text_keys.h"
#include "keys/key_table.h"
#include "ui/control_ids.h"
#include "ui/skin_window.h"

namespace tolvaren {
namespace {

// Column indexes of the step tree. The header labels and the loops over three columns rely on this
// order and count.
constexpr int kKeyColumn = 0;
constexpr int kStateColumn = 1;
constexpr int kPauseColumn = 2;

// These texts are also the two entries of the choice in EditStepState(), where index 0 is the
// press and index 1 the release.
QString PressText() { return QStringLiteral("\u2193"); }
QString ReleaseText() { return QStringLiteral("  \u2191"); }

std::u16string ToU16(const QString& text) { return text.toStdU16String(); }
QString FromU16(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The keys a step can be given: the codes of the editors' key list, in list order.
const std::vector<KeyCode>& AssignableKeys() {
  // Built once, on the first call. The set both sorts the list indexes and drops repeats: rows
  // with indexes 7, 3 and 7 give the codes of 3 and 7, in that order.
  static const std::vector<KeyCode> keys = [] {
    std::set<std::uint16_t> indexes;
    for (const KeyRow& row : KeyTable()) {
      // Rows without a key, and those whose index reaches kUnlistedIndexBit, are not offered.
      if (row.HasKey() && row.listIndex < kUnlistedIndexBit) indexes.insert(row.listIndex);
    }
    std::vector<KeyCode> codes;
    for (const std::uint16_t index : indexes) codes.push_back(CodeOfListIndex(index));
    return codes;
  }();
  return keys;
}

}  // namespace

bool MessageBoxPrompts::Confirm(const QString& text) {
  // No is the default button, and any answer but Yes counts as a refusal, so pressing Enter at
  // once deletes nothing.
  return QMessageBox::question(parent_, QString(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

void MessageBoxPrompts::Inform(const QString& text) { QMessageBox::information(parent_, QString(), text); }

// A control the skin lacks stays null here. The page therefore tests its pointers before use and
// works with whatever controls it was given.
MacroPage::Controls MacroPage::FromSkin(const SkinControls& skin) {
  Controls c;
  c.macroList = skin.Get<QComboBox>(kIdMacroList);
  c.add = skin.Get<QAbstractButton>(kIdMacroAdd);
  c.remove = skin.Get<QAbstractButton>(kIdMacroDelete);
  c.steps = skin.Get<QTreeWidget>(kIdMacroSteps);
  c.record = skin.Get<QAbstractButton>(kIdMacroRecord);
  c.deleteStep = skin.Get<QAbstractButton>(kIdStepDelete);
  c.clearSteps = skin.Get<QAbstractButton>(kIdStepsClear);
  c.toTop = skin.Get<QAbstractButton>(kIdStepToTop);
  c.up = skin.Get<QAbstractButton>(kIdStepUp);
  c.down = skin.Get<QAbstractButton>(kIdStepDown);
  c.toBottom = skin.Get<QAbstractButton>(kIdStepToBottom);
  c.recordPauses = skin.Get<QCheckBox>(kIdRecordPauses);
  c.cycles = skin.Get<QLineEdit>(kIdMacroCycles);
  return c;
}

// recorder_ works on editor_, so recorded steps land in the macro selected there. A caller may
// supply its own clock through the options; otherwise the steady clock times the recording.
// Connect() comes last, so that setting up the controls triggers none of the page's handlers.
MacroPage::MacroPage(const Controls& controls, Workspace& workspace, MacroPagePrompts& prompts, Options options,
                     QObject* parent)
    : QObject(parent),
      c_(controls),
      workspace_(workspace),
      prompts_(prompts),
      options_(std::move(options)),
      editor_(ToU16(Text(text::kNewMacroNamePrefix))),
      recorder_(editor_, options_.clock ? options_.clock : SteadyClock()) {
  if (c_.steps != nullptr) {
    c_.steps->setColumnCount(3);
    c_.steps->setHeaderLabels({Text(text::kMacroKeyColumn), Text(text::kMacroActionColumn),
                               Text(text::kMacroPauseColumn)});
    c_.steps->setColumnWidth(kKeyColumn, 60);
    c_.steps->setColumnWidth(kStateColumn, 60);
    c_.steps->setColumnWidth(kPauseColumn, 70);
    c_.steps->setSelectionMode(QAbstractItemView::SingleSelection);
    // Mouse presses inside a tree go to its viewport, not to the tree itself, so the filter has to
    // sit there.
    c_.steps->viewport()->installEventFilter(this);
  }
  if (c_.macroList != nullptr) {
    // Without this, Enter in the name field would add the typed text as a new entry that has no
    // macro behind it.
    c_.macroList->setInsertPolicy(QComboBox::NoInsert);
    // Typed names are taken as they stand: no completion from the other
    // names, and Enter renames instead of choosing the entry that matches.
    c_.macroList->setCompleter(nullptr);
    if (QLineEdit* field = c_.macroList->lineEdit()) field->installEventFilter(this);
    // The meter sits under the repeat count, where the page has room; the
    // step list begins right under the macro list.
    meter_ = new QLabel(c_.macroList->parentWidget());
    if (c_.recordPauses != nullptr && c_.cycles != nullptr) {
      const QRect cycles = c_.cycles->geometry();
      const int left = c_.recordPauses->geometry().x();
      // QRect::right() is x + width - 1, hence the + 1. With left at 10 and a cycles field at x
      // 100 that is 50 wide, right() is 149 and the meter becomes 140 wide, ending flush with the
      // field.
      meter_->setGeometry(left, cycles.bottom() + 4, cycles.right() - left + 1, 18);
    } else {
      const QRect list = c_.macroList->geometry();
      meter_->setGeometry(list.x(), list.bottom() + 2, std::max(list.width(), 220), 16);
    }
    meter_->setObjectName(QStringLiteral("macroMemoryMeter"));
    // It belongs to the macro page: shown and hidden with the list.
    meter_->setVisible(c_.macroList->isVisibleTo(c_.macroList->parentWidget()));
    // ShowToParent and HideToParent reach the list even while the window itself is hidden, so the
    // meter follows each page change.
    c_.macroList->installEventFilter(this);
  }
  if (c_.cycles != nullptr) {
    // An empty text and a lone minus sign pass the validator, so OnCyclesEdited() has to cope with
    // both.
    c_.cycles->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), c_.cycles));
  }
  if (c_.recordPauses != nullptr) {
    const bool on = ReadRecordDelaySetting(options_.languageIndex);
    // The toggled signal is not connected yet, so this does not write the setting straight back.
    // For the same reason the recorder must be told separately on the next line.
    c_.recordPauses->setChecked(on);
    recorder_.SetRecordPauses(on);
  }
  if (c_.record != nullptr) c_.record->setText(Text(text::kMacroStartRecording));
  // Releases typed elsewhere are never seen: forget what was held.
  grab_.SetFocusLostHandler([this] { held_.Clear(); });
  Connect();
}

// The keyboard grab and the application-wide filter must not outlast the page.
MacroPage::~MacroPage() { StopRecording(); }

QString MacroPage::Text(const auto& key) const { return QString::fromStdString(GetText(key, options_.languageIndex)); }

void MacroPage::Connect() {
  // Controls that are missing are skipped. Passing this as the context ends the connections
  // together with the page.
  auto onClick = [this](QAbstractButton* button, auto slot) {
    if (button != nullptr) connect(button, &QAbstractButton::clicked, this, slot);
  };
  onClick(c_.add, &MacroPage::OnAdd);
  onClick(c_.remove, &MacroPage::OnDelete);
  onClick(c_.record, &MacroPage::OnRecordToggled);
  onClick(c_.deleteStep, [this] {
    editor_.DeleteSelectedStep();
    ShowSteps();
    AfterEdit();
  });
  onClick(c_.clearSteps, [this] {
    const MacroRecord* macro = editor_.Selected();
    // The question is asked only when there are steps to lose; an empty macro needs neither a
    // prompt nor an edit.
    if (macro == nullptr || macro->count == 0 || !prompts_.Confirm(Text(text::kMacroClearStepsConfirm))) return;
    editor_.ClearSteps();
    ShowSteps();
    AfterEdit();
  });
  const std::pair<QAbstractButton*, StepMove> moves[] = {
      {c_.toTop, StepMove::ToTop}, {c_.up, StepMove::Up}, {c_.down, StepMove::Down}, {c_.toBottom, StepMove::ToBottom}};
  for (const auto& [button, move] : moves) {
    onClick(button, [this, move = move] {
      // A move that cannot be made leaves the page as it is and does not count as an edit.
      if (!editor_.MoveSelectedStep(move)) return;
      ShowSteps();
      if (c_.steps != nullptr) c_.steps->setFocus();
      AfterEdit();
    });
  }
  if (c_.recordPauses != nullptr) {
    connect(c_.recordPauses, &QCheckBox::toggled, this, [this](bool on) {
      // Takes effect at once, in a running recording too, and goes to the settings right away
      // instead of waiting for StoreMacroList().
      recorder_.SetRecordPauses(on);
      WriteRecordDelaySetting(options_.languageIndex, on);
    });
  }
  // textEdited is raised by typing only. The setText() calls in ShowSelected() and
  // OnCyclesEdited() therefore do not come back here as edits.
  if (c_.cycles != nullptr) connect(c_.cycles, &QLineEdit::textEdited, this, &MacroPage::OnCyclesEdited);
  if (c_.macroList != nullptr) {
    connect(c_.macroList, &QComboBox::currentIndexChanged, this, &MacroPage::OnMacroChosen);
  }
  if (c_.steps != nullptr) {
    connect(c_.steps, &QTreeWidget::itemClicked, this, &MacroPage::OnStepClicked);
    connect(c_.steps, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      // Clearing the tree changes its current item. Without this test, ShowSteps() would lose the
      // step selected in editor_ before it could restore it.
      if (rebuilding_) return;
      editor_.SelectStep(item != nullptr ? c_.steps->indexOfTopLevelItem(item) : -1);
    });
  }
}

// Recording stops first, so that no key is recorded into the list that is about to be replaced.
// Nothing here reports an edit.
void MacroPage::LoadMacroPage() {
  StopRecording();
  editor_.Load(workspace_.Working()->macros);
  RefillMacroList();
  ShowSelected();
}

// Returns what editor_.Store() counts as changed, and marks the workspace only when that is above
// zero. An open cell editor is closed without taking its text, so a pause still being typed is not
// stored.
int MacroPage::StoreMacroList() {
  StopRecording();
  CloseCellEditor();
  int changed = 0;
  {
    // The inner block releases the image before MarkChanged() is called.
    const LockedImage working = workspace_.Working();
    changed = editor_.Store(*working);
  }
  if (changed > 0) workspace_.MarkChanged();
  return changed;
}

std::optional<MacroPage::MacroChoice> MacroPage::SelectedMacro() const {
  const MacroRecord* macro = editor_.Selected();
  if (macro == nullptr) return std::nullopt;
  return MacroChoice{macro->id, macro->cycles};
}

// Needs a loaded list; with no macros the page stays as it is.
void MacroPage::SelectMacroId(std::uint32_t id) {
  if (editor_.Count() == 0) return;
  editor_.Select(MacroPosition(editor_.Macros(), id));
  RefillMacroList();
  ShowSelected();
}

// Does nothing when no recording runs, so loading, storing, the pause editor and the destructor
// can call it freely.
void MacroPage::StopRecording() {
  if (!recorder_.Recording()) return;
  recorder_.Stop();
  EndRecording();
}

// Undoes what OnRecordToggled() set up. It is separate from StopRecording() because the Escape
// timer arrives here after the recorder has already stopped itself, when StopRecording() would
// return early.
void MacroPage::EndRecording() {
  grab_.Stop();
  qApp->removeEventFilter(this);
  if (c_.record != nullptr) {
    c_.record->setText(Text(text::kMacroStartRecording));
    c_.record->setDown(false);
  }
  UpdateEnabling();
}

// The same button starts and stops. A recording needs a selected macro to write into.
void MacroPage::OnRecordToggled() {
  if (recorder_.Recording()) {
    StopRecording();
    return;
  }
  if (editor_.Selected() == nullptr) return;
  CloseCellEditor();
  recorder_.Start();
  // A key still listed as held from an earlier recording would have its first new press taken for
  // an auto-repeat.
  held_.Clear();
  if (c_.record != nullptr) {
    c_.record->setText(Text(text::kMacroStopRecording));
    c_.record->setDown(true);
  }
  // Every key typed into the window, the Super keys included, is recorded,
  // whichever of its controls has the focus.
  if (c_.steps != nullptr) {
    c_.steps->setFocus();
    grab_.Start(c_.steps->window());
  }
  // A filter on the application runs before the filters on single widgets and before the focused
  // widget sees the key. EndRecording() removes it.
  qApp->installEventFilter(this);
  UpdateEnabling();
}

// Returns true when the key is used up. Keys without a code and media keys go on to the window.
// Releases and auto-repeats, which the single-key capture swallows, are still handed to the
// recorder, which decides what to do with them.
bool MacroPage::RecordKey(QKeyEvent& event) {
  const std::optional<KeyStroke> stroke = held_.Take(event);
  if (!stroke || DecideCapture(*stroke) == CaptureDecision::kPassOn) return false;
  // A key event need not add a step. Comparing the counts tells whether there is anything to
  // redraw and report.
  const std::uint16_t before = editor_.Selected() != nullptr ? editor_.Selected()->count : 0;
  recorder_.KeyEvent(stroke->code, stroke->press, stroke->autoRepeat, stroke->releaseOnly);
  // Only the first press starts the timer; otherwise each auto-repeat of a held Escape would start
  // another one. The extra 10 ms make sure the hold time has passed when StopIfEscapeHeld() checks
  // again.
  if (recorder_.EscapePending() && stroke->press && !stroke->autoRepeat) {
    // Held long enough with nothing after it, Escape stops the recording.
    QTimer::singleShot(static_cast<int>(MacroRecorder::kStopEscapeHoldMs) + 10, this, [this] {
      if (recorder_.StopIfEscapeHeld()) EndRecording();
    });
  }
  if (editor_.Selected() != nullptr && editor_.Selected()->count != before) {
    ShowSteps();
    AfterEdit();
  }
  return true;  // nothing else acts on a key while recording
}

// Serves four watched objects: the application while recording, the tree's viewport, the macro
// list and its name field. Recording is tested first, so that a key typed into the name field is
// recorded and does not rename the macro.
bool MacroPage::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (recorder_.Recording() && (type == QEvent::KeyPress || type == QEvent::KeyRelease) && c_.steps != nullptr) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The key event reaches the filter once per object on its way; take it
    // at its first stop inside the page's window.
    if (widget != nullptr && widget->window() == c_.steps->window()) {
      return RecordKey(static_cast<QKeyEvent&>(*event));
    }
  }
  if (c_.steps != nullptr && watched == c_.steps->viewport() && type == QEvent::MouseButtonPress) {
    // The press arrives before the tree moves its current row, so this keeps the old selection for
    // OnStepClicked(). With row 2 selected, a click on row 4 stores 2 and only selects row 4; the
    // next click there stores 4, matches, and opens the cell.
    stepAtPress_ = editor_.SelectedStep();
  }
  if (meter_ != nullptr && watched == c_.macroList &&
      (type == QEvent::ShowToParent || type == QEvent::HideToParent)) {
    meter_->setVisible(type == QEvent::ShowToParent);
  }
  if (c_.macroList != nullptr && watched == c_.macroList->lineEdit()) {
    if (type == QEvent::FocusOut) OnRenameFinished();
    if (type == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Enter is used up here so that it does not go on to the list or the dialog. The later loss
      // of focus finds the name unchanged and does nothing.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        OnRenameFinished();
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

// Fills the list from editor_, so a name that was stored differently from what was typed is
// corrected on screen. The blocker silences the list's own signals, while rebuilding_ also holds
// off OnRenameFinished() and OnMacroChosen().
void MacroPage::RefillMacroList() {
  if (c_.macroList == nullptr) return;
  rebuilding_ = true;
  {
    const QSignalBlocker block(c_.macroList);
    c_.macroList->clear();
    for (const MacroRecord& macro : editor_.Macros()) c_.macroList->addItem(FromU16(macro.Name()));
    c_.macroList->setCurrentIndex(editor_.Selection());
    if (editor_.Selection() < 0) c_.macroList->setEditText(QString());
  }
  rebuilding_ = false;
}

// Brings all controls in line with the selected macro, or empties them when there is none. It
// reports no edit, so loading and choosing a macro can use it too.
void MacroPage::ShowSelected() {
  const MacroRecord* macro = editor_.Selected();
  if (c_.cycles != nullptr) c_.cycles->setText(macro != nullptr ? QString::number(macro->cycles) : QString());
  ShowSteps();
  UpdateEnabling();
  UpdateMeter();
}

QTreeWidgetItem* MacroPage::MakeRow(const MacroAction& action) const {
  auto* row = new QTreeWidgetItem;
  row->setText(kKeyColumn, QString::fromStdString(NameOfCode(action.key, LangTextsOf(options_.languageIndex))));
  // Any state other than Release is shown as a press.
  row->setText(kStateColumn,
               action.state == static_cast<std::uint16_t>(MacroKeyState::Release) ? ReleaseText() : PressText());
  row->setText(kPauseColumn, QString::number(action.delay));
  // The theme's grey text: secondary, yet readable (the disabled colour is not).
  const QColor grey = c_.steps->palette().color(QPalette::PlaceholderText);
  for (int column = 0; column < 3; ++column) row->setForeground(column, grey);
  return row;
}

// The tree is rebuilt from scratch, so a cell editor has to be closed before its row goes away.
// The selected step is then restored from editor_, which kept it while rebuilding_ was set.
void MacroPage::ShowSteps() {
  if (c_.steps == nullptr) return;
  CloseCellEditor();
  rebuilding_ = true;
  c_.steps->clear();
  if (const MacroRecord* macro = editor_.Selected()) {
    QList<QTreeWidgetItem*> rows;
    for (const MacroAction& action : macro->Steps()) rows.append(MakeRow(action));
    c_.steps->addTopLevelItems(rows);
  }
  SelectStepRow(editor_.SelectedStep());
  rebuilding_ = false;
}

// A negative row, or one past the end, leaves no current item.
void MacroPage::SelectStepRow(int row) {
  QTreeWidgetItem* item = row >= 0 ? c_.steps->topLevelItem(row) : nullptr;
  c_.steps->setCurrentItem(item);
  if (item != nullptr) c_.steps->scrollToItem(item);
}

// While recording, the list and its add and delete buttons are disabled, so that the macro being
// recorded stays the selected one. The record button stays live, since it also stops the
// recording.
void MacroPage::UpdateEnabling() {
  const bool selected = editor_.Selected() != nullptr;
  const bool recording = recorder_.Recording();
  for (QAbstractButton* b : {c_.record, c_.deleteStep, c_.clearSteps, c_.toTop, c_.up, c_.down, c_.toBottom}) {
    if (b != nullptr) b->setEnabled(selected);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{c_.add, c_.remove, c_.macroList}) {
    if (w != nullptr) w->setEnabled(!recording);
  }
}

void MacroPage::UpdateMeter() {
  if (meter_ == nullptr) return;
  // Without a macroCapacity callback 0 is passed on, and CapacityKnown() then settles which of the
  // two texts is shown.
  const std::size_t capacity = options_.macroCapacity ? options_.macroCapacity() : 0;
  const MacroMemoryUse use = MeasureMacroMemory(editor_.Macros(), capacity);
  const auto bytes = [](std::size_t count) { return TextArg(static_cast<std::int64_t>(count)); };
  const std::string text =
      use.CapacityKnown()
          ? FormatText(GetText(text::kMacroMemoryUse, options_.languageIndex),
                       {bytes(use.sizes.full), bytes(use.capacity), bytes(use.sizes.bare)})
          : FormatText(GetText(text::kMacroMemoryUseUnknownCapacity, options_.languageIndex),
                       {bytes(use.sizes.full), bytes(use.sizes.bare)});
  QString shown = QString::fromStdString(text);
  if (use.fit == MacroAreaFit::DoesNotFit) shown = Text(text::kMacrosDoNotFit) + QStringLiteral(" ") + shown;
  meter_->setText(shown);
  meter_->setStyleSheet(use.fit == MacroAreaFit::DoesNotFit ? QStringLiteral("color: red") : QString());
  // Gives the verdict as a property, so that it can be read without parsing the text, which
  // depends on the language. Any result but DoesNotFit counts as fitting.
  meter_->setProperty("fits", use.fit != MacroAreaFit::DoesNotFit);
}

// Handlers call this after changing editor_. Edited is what makes the dialog's Apply button live,
// through MacroPageHook.
void MacroPage::AfterEdit() {
  UpdateMeter();
  emit Edited();
}

void MacroPage::OnAdd() {
  if (!editor_.Add()) {
    prompts_.Inform(QString::fromStdString(FormatText(GetText(text::kTooManyMacros, options_.languageIndex), {kMaxMacros})));
    return;
  }
  RefillMacroList();
  ShowSelected();
  AfterEdit();
}

void MacroPage::OnDelete() {
  if (editor_.Selected() == nullptr) return;
  bool inUse = false;
  {
    // The image is released before the question is shown, since the prompt may stay open as long
    // as the user likes.
    const LockedImage working = workspace_.Working();
    inUse = editor_.SelectedInUse(*working);
  }
  if (inUse && !prompts_.Confirm(Text(text::kMacroInUseDeleteConfirm))) return;
  editor_.DeleteSelected();
  RefillMacroList();
  ShowSelected();
  AfterEdit();
}

// Runs on Enter and on every loss of focus, so an unchanged name must return early or merely
// leaving the field would count as an edit. With no macro selected, a name that is not empty still
// goes to RenameSelected().
void MacroPage::OnRenameFinished() {
  if (c_.macroList == nullptr || rebuilding_ || recorder_.Recording()) return;
  const QString typed = c_.macroList->currentText();
  const MacroRecord* macro = editor_.Selected();
  if (macro == nullptr && typed.isEmpty()) return;
  if (macro != nullptr && FromU16(macro->Name()) == typed) return;
  editor_.RenameSelected(ToU16(typed));
  RefillMacroList();
  ShowSelected();
  AfterEdit();
}

void MacroPage::OnMacroChosen(int position) {
  if (rebuilding_ || position == editor_.Selection()) return;
  editor_.Select(position);
  ShowSelected();
}

void MacroPage::OnCyclesEdited(const QString& text) {
  const int cycles = CyclesOfText(text.toStdString());
  // Text that does not match its number's plain form, such as one with leading zeros, is replaced
  // while the user types.
  if (QString::number(cycles) != text) c_.cycles->setText(QString::number(cycles));
  editor_.SetCycles(cycles);
  AfterEdit();
}

void MacroPage::OnStepClicked(QTreeWidgetItem* item, int column) {
  // During a recording only the pause column can be edited, and EditStepPause() stops the
  // recording before it opens its field.
  if (item == nullptr || (recorder_.Recording() && column != kPauseColumn)) return;
  const int row = c_.steps->indexOfTopLevelItem(item);
  if (row != stepAtPress_) return;  // a click selects; a click on the selected row edits its cell
  switch (column) {
    case kKeyColumn: EditStepKey(row); break;
    case kStateColumn: EditStepState(row); break;
    case kPauseColumn: EditStepPause(row); break;
    default: break;
  }
}

void MacroPage::CloseCellEditor() {
  if (cellEditor_ == nullptr) return;
  QWidget* editor = cellEditor_;
  // Cleared before the widget is removed: a line edit that loses focus raises editingFinished, and
  // its handler ignores the signal once cellEditor_ no longer points to it.
  cellEditor_ = nullptr;
  if (c_.steps != nullptr) {
    for (int row = 0; row < c_.steps->topLevelItemCount(); ++row) {
      QTreeWidgetItem* item = c_.steps->topLevelItem(row);
      for (int column = 0; column < 3; ++column) {
        // The tree deletes the removed widget later, not at once, so an editor can be closed from
        // within its own signal.
        if (c_.steps->itemWidget(item, column) == editor) c_.steps->removeItemWidget(item, column);
      }
    }
  }
}

void MacroPage::EditStepKey(int row) {
  CloseCellEditor();
  auto* choice = new QComboBox;
  const auto& keys = AssignableKeys();
  const KeyCode current = editor_.Selected()->actions[static_cast<std::size_t>(row)].key;
  const LangLookup lookup = LangTextsOf(options_.languageIndex);
  for (const KeyCode code : keys) choice->addItem(QString::fromStdString(NameOfCode(code, lookup)), code);
  // A step whose key is not in the list gives -1 here, and the choice then opens with nothing
  // selected.
  choice->setCurrentIndex(choice->findData(current));
  cellEditor_ = choice;
  c_.steps->setItemWidget(c_.steps->topLevelItem(row), kKeyColumn, choice);
  // activated is raised by the user only, and also when the same entry is picked again, which then
  // just closes the editor. The captured row stays right because ShowSteps() closes this editor
  // whenever the rows are rebuilt.
  connect(choice, &QComboBox::activated, this, [this, row, choice](int index) {
    const auto code = static_cast<KeyCode>(choice->itemData(index).toUInt());
    if (code != editor_.Selected()->actions[static_cast<std::size_t>(row)].key) {
      editor_.SetStepKey(row, code);
      AfterEdit();
    }
    ShowSteps();
  });
}

void MacroPage::EditStepState(int row) {
  CloseCellEditor();
  auto* choice = new QComboBox;
  choice->addItems({PressText(), ReleaseText()});
  const std::uint16_t current = editor_.Selected()->actions[static_cast<std::size_t>(row)].state;
  choice->setCurrentIndex(current == static_cast<std::uint16_t>(MacroKeyState::Release) ? 1 : 0);
  cellEditor_ = choice;
  c_.steps->setItemWidget(c_.steps->topLevelItem(row), kStateColumn, choice);
  connect(choice, &QComboBox::activated, this, [this, row, current](int index) {
    // Only a real change counts as an edit. For a release step the current index is 1, so picking
    // index 0 stores a press, while picking 1 again changes nothing.
    if (index != (current == static_cast<std::uint16_t>(MacroKeyState::Release) ? 1 : 0)) {
      editor_.SetStepState(row, index == 1 ? MacroKeyState::Release : MacroKeyState::Press);
      AfterEdit();
    }
    ShowSteps();
  });
}

void MacroPage::EditStepPause(int row) {
  // With a recording still running, the digits typed into the field would be recorded as steps.
  StopRecording();
  CloseCellEditor();
  auto* field = new QLineEdit(QString::number(editor_.Selected()->actions[static_cast<std::size_t>(row)].delay));
  field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
  cellEditor_ = field;
  c_.steps->setItemWidget(c_.steps->topLevelItem(row), kPauseColumn, field);
  field->setFocus();
  field->selectAll();
  connect(field, &QLineEdit::editingFinished, this, [this, row, field] {
    // Enter raises this signal, and so may the loss of focus when the field is removed. Once the
    // editor has been closed, the late signal must not store the pause again.
    if (cellEditor_ != field) return;
    const EnteredPause pause = PauseOfText(field->text().toStdString());
    if (pause.capped) {
      prompts_.Inform(QString::fromStdString(
          FormatText(GetText(text::kMacroPauseTooLong, options_.languageIndex), {kMaxEnteredDelayMs})));
    }
    editor_.SetStepPause(row, pause.ms);
    ShowSteps();
    AfterEdit();
  });
}

MacroPageHook::MacroPageHook(Tolvaren_DlgComposite& dialog, Workspace& workspace, MacroPage::Options options)
    : dialog_(dialog), workspace_(workspace), options_(std::move(options)), prompts_(&dialog) {}

MacroPageHook::~MacroPageHook() = default;

// The page can be made only now, because it needs the controls the dialog has built. The list must
// be loaded before a macro can be selected in it. Neither step raises Edited, so the editor opens
// without unsaved changes from this page.
void MacroPageHook::Load(std::uint32_t selectMacroId) {
  page_ = std::make_unique<MacroPage>(MacroPage::FromSkin(dialog_.Controls()), workspace_, prompts_, options_);
  QObject::connect(page_.get(), &MacroPage::Edited, &dialog_, [this] { dialog_.MacroPageEdited(); });
  page_->LoadMacroPage();
  page_->SelectMacroId(selectMacroId);
}

void MacroPageHook::Store() {
  if (page_) page_->StoreMacroList();
}

void MacroPageHook::StopRecording() {
  if (page_) page_->StopRecording();
}

std::optional<MacroPagePort::Selection> MacroPageHook::SelectedMacro() const {
  // Before Load() there is no page, and the answer is the same as for an empty list.
  if (!page_) return std::nullopt;
  const std::optional<MacroPage::MacroChoice> choice = page_->SelectedMacro();
  if (!choice) return std::nullopt;
  return Selection{choice->id, static_cast<std::uint16_t>(choice->cycles)};
}

bool MacroPageHook::Recording() const { return page_ && page_->Recording(); }

}  // namespace tolvaren

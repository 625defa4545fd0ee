/*
 * Lets the user choose what one key does, in a modal window with a page each for a key or mouse
 * action, a macro, a media key and a built-in function. Init() builds the controls and reads the
 * key's record into pendingType_, which from then on decides the page shown, the button pictures
 * and which controls PendingChoice() reads. While the key page is armed, an application-wide event
 * filter turns a key press into the choice. Apply() writes the pending choice into the working
 * configuration, and done() releases the key capture and the filter.
 */
#include "editor/composite_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <algorithm>
#include <array>

#include "config/key_assignment.h"
#include "config/key_map_page.h"
#include "config/workspace.h"
#include "files/language.h"
#include "files/paths.h"
#include "files/text_keys.h"
#include "keys/key_table.h"
#include "profiles/config_staging.h"
#include "ui/accessible_group.h"
#include "ui/color_static.h"
#include "ui/control_ids.h"
#include "ui/key_labels.h"
#include "ui/png_button.h"

namespace tolvaren {

// Counts the editors between a started Init() and done() or destruction. Each editor's open_ says
// whether it is in the count, so it is taken out once only.
int Tolvaren_DlgComposite::openCount_ = 0;
// A QPointer turns null when its editor is destroyed, so CloseIfOpen() cannot reach a window that
// is gone.
QPointer<Tolvaren_DlgComposite> Tolvaren_DlgComposite::openEditor_;

namespace {

// Mouse list positions 0..4.
constexpr std::array<KeyCode, 5> kMouseActions{key::kMouseLeft, key::kMouseRight, key::kMouseMiddle,
                                               key::kWheelUp, key::kWheelDown};
// Super and Menu are taken whatever the keyboard/mouse choice says, so that
// they never reach the desktop while the editor is open.
constexpr std::array<KeyCode, 3> kDesktopKeys{key::kLeftWin, key::kRightWin, 0x15D};

// On-screen keyboards looked for on PATH, in this order.
constexpr const char* kOnScreenKeyboards[] = {"onboard", "florence", "matchbox-keyboard", "squeekboard",
                                              "maliit-keyboard"};

constexpr QColor kCaptionColour(228, 228, 228);
// Init() fetches each of these as a ColorStatic to set its font and colour, so an id added here
// must belong to such a control.
constexpr int kCaptionIds[] = {kIdMacroCyclesLabel, kIdRecordPausesLabel, kIdKeyboardChoiceLabel,
                               kIdMouseChoiceLabel, kIdPageHint,          kIdMacroNameLabel,
                               kIdKeyPageHint,      kIdMediaPageHint,     kIdFunctionPageHint};
// Where Apply sits: the skin does not place it.
constexpr QRect kApplyButtonRect(0, 0, 72, 22);

// A label's text as a control's name: without the colon that ends it.
QString LabelAsName(QString label) {
  // Trimmed first so that the colon is the last character, and again for a space that stood before
  // it: " Cycles : " becomes "Cycles :", then "Cycles ", then "Cycles". The full-width colon is
  // taken off too.
  label = label.trimmed();
  while (label.endsWith(u':') || label.endsWith(u'\uFF1A')) label.chop(1);
  return label.trimmed();
}

// Gives the row in the mouse action list, or -1 for a code that is no mouse action; ShowKeyPage()
// uses the sign to choose between the keyboard and the mouse half of the page.
int MousePosition(KeyCode code) {
  for (std::size_t i = 0; i < kMouseActions.size(); ++i) {
    if (kMouseActions[i] == code) return static_cast<int>(i);
  }
  return -1;
}

// The result is tested with & against the page bits of each skin entry in ShowPage(). Default and
// Key share the key page.
unsigned SkinPageOf(KeyActionType type) {
  switch (type) {
    case KeyActionType::PlayMacro:
      return kMacroPage;
    case KeyActionType::Media:
      return kMediaPage;
    case KeyActionType::Function:
      return kFunctionPage;
    default:
      return kKeyPage;
  }
}

// The skin's page picture set of a page: 0 key, 1 macro, 2 macro (locked), 3 media, 4 function.
int FaceSetOf(KeyActionType type, bool macroOnly) {
  switch (type) {
    case KeyActionType::PlayMacro:
      return macroOnly ? 2 : 1;
    case KeyActionType::Media:
      return 3;
    case KeyActionType::Function:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

// Tries the button's corners in the order right below, right above, left below, left above. With a
// 1920x1080 screen at the origin, a 40x40 button at (1800, 500) and a 400x300 editor, only 1920 -
// 1840 = 80 pixels are free on the right, but 1800 are on the left and 1080 - 540 = 540 below, so
// the editor goes to (1400, 540).
QPoint PlaceEditorBeside(const QRect& screen, const QRect& button, QSize editor, bool macroOnly) {
  const int w = editor.width();
  const int h = editor.height();
  if (macroOnly) return {screen.x() + (screen.width() - w) / 2, screen.y() + (screen.height() - h) / 2};
  // Edges as exclusive coordinates: right = x + width, bottom = y + height.
  const int left = button.x();
  const int top = button.y();
  const int right = button.x() + button.width();
  const int bottom = button.y() + button.height();
  const int screenRight = screen.x() + screen.width();
  const int screenBottom = screen.y() + screen.height();
  const bool roomBelow = screenBottom - bottom >= h;
  const bool roomAbove = top - screen.y() >= h;
  // Used when no corner has room for the editor in both directions; the position is then not
  // fitted to the screen.
  const QPoint fallback(right, bottom);
  if (screenRight - right >= w) {
    if (roomBelow) return {right, bottom};
    if (roomAbove) return {right, top - h};
  }
  if (left - screen.x() >= w) {
    if (roomBelow) return {left - w, bottom};
    if (roomAbove) return {left - w, top - h};
  }
  return fallback;
}

// The macro page without the macro manager: a choice among the working
// configuration's macros and their cycle count.
class Tolvaren_DlgComposite::BasicMacroChoice : public MacroPagePort {
 public:
  // Owns neither the workspace nor the two controls, so all three must stay alive as long as this
  // object is used.
  BasicMacroChoice(Workspace& workspace, QComboBox* list, QLineEdit* cycles)
      : workspace_(workspace), list_(list), cycles_(cycles) {}

  // The list and ids_ are emptied and filled together, so that a row number is also the index of
  // its macro's id. SelectedMacro() relies on that.
  void Load(std::uint32_t selectMacroId) override {
    list_->clear();
    ids_.clear();
    auto image = workspace_.Working();
    for (const MacroRecord& macro : image->macros) {
      list_->addItem(QString::fromStdU16String(std::u16string(macro.Name())));
      ids_.push_back(macro.id);
    }
    // Without macros the position is -1, which leaves nothing selected, and SelectedMacro() then
    // returns nullopt.
    list_->setCurrentIndex(ids_.empty() ? -1 : MacroPosition(image->macros, selectMacroId));
  }
  void Store() override {}  // the list is not edited here
  void StopRecording() override {}
  std::optional<Selection> SelectedMacro() const override {
    const int position = list_->currentIndex();
    if (position < 0 || position >= static_cast<int>(ids_.size())) return std::nullopt;
    bool ok = false;
    // toUInt() reports text that is not a number, an empty field included, through ok; the cycle
    // count is then 0.
    const uint cycles = cycles_->text().toUInt(&ok);
    return Selection{ids_[static_cast<std::size_t>(position)], static_cast<std::uint16_t>(ok ? cycles : 0)};
  }
  bool Recording() const override { return false; }

 private:
  Workspace& workspace_;
  QComboBox* list_;
  QLineEdit* cycles_;
  std::vector<std::uint32_t> ids_;
};

// Keeps the request and the skin paths only. The controls exist after Init(), which has to succeed
// before the methods that reach for them may run.
Tolvaren_DlgComposite::Tolvaren_DlgComposite(Workspace& workspace, const CompositeEditorRequest& request,
                                             QWidget* parent)
    : CBaseDialog(kCompositeDialogId, parent,
                  QString::fromStdString(::tolvaren::SkinFile(CompositeWindowSkin().iniFile).string()),
                  QString::fromStdString(::tolvaren::SkinFile("").string())),
      workspace_(workspace),
      request_(request),
      pictures_(::tolvaren::SkinFile(CompositeWindowSkin().iniFile)) {
  setModal(true);
}

// Repeats the clean-up of done() for an editor destroyed without it. After done() the steps find
// nothing left to do, and open_ is already false, so the count stays right.
Tolvaren_DlgComposite::~Tolvaren_DlgComposite() {
  qApp->removeEventFilter(this);
  RemoveCapture();
  if (open_) --openCount_;
}

// reject() ends in done(), which takes the editor out of openCount_.
void Tolvaren_DlgComposite::CloseIfOpen() {
  if (openCount_ == 0) return;
  if (Tolvaren_DlgComposite* editor = openEditor_.data()) editor->reject();
}

// The order matters: BuildPages() creates the Apply button that SetDirty() uses, FillLists() gives
// the lists the rows that ShowPage() selects, and ReadRecord() supplies the values it selects them
// by. When the skin fails, the method returns before the editor is counted or any filter is
// installed.
bool Tolvaren_DlgComposite::Init() {
  if (!ApplySkin()) return false;
  open_ = true;
  ++openCount_;
  openEditor_ = this;

  const std::vector<CompositePage>& pages = CompositePages();
  // The picture sets keep the order of CompositePages(), and FaceSetOf() picks one by that index.
  // The second bound keeps a longer list of pages from writing past pageFaces_.
  for (std::size_t i = 0; i < pages.size() && i < std::size(pageFaces_); ++i) {
    pageFaces_[i] = LoadStateImages(*this, pages[i].files);
    if (pageFaces_[i].normal.isNull()) {
      ExitForMissingSkinPicture(SkinPath(QString::fromStdString(pages[i].files.normal)));
    }
  }
  controls_.Build(*this, CompositeWindowSkin(), pageFaces_[0], pictures_);
  BuildPages();
  FillLists();
  Control<QLineEdit>(kIdMacroCycles).setText(QStringLiteral("1"));
  // A macro page port set before Init() is used as it is. Otherwise basicMacros_ owns the simple
  // one and macroPage_ only points to it, so that the code from here on can call macroPage_ either
  // way.
  if (!macroPage_) {
    basicMacros_ = std::make_unique<BasicMacroChoice>(workspace_, &Control<QComboBox>(kIdMacroList),
                                                      &Control<QLineEdit>(kIdMacroCycles));
    macroPage_ = basicMacros_.get();
    // What only the macro manager can do is not offered here.
    for (int id : {kIdMacroAdd, kIdMacroDelete, kIdMacroRecord, kIdStepDelete, kIdStepsClear, kIdStepToTop,
                   kIdStepUp, kIdStepDown, kIdStepToBottom, kIdRecordPauses, kIdMacroSteps}) {
      Control(id).setEnabled(false);
    }
  }

  // Must come before Load() and ShowPage(true), which take the type and value it reads.
  ReadRecord();
  // The macro list is there from the start; a macro key opens on its macro.
  macroPage_->Load(pendingType_ == KeyActionType::PlayMacro ? initialValue_ : 0);
  // Forces the macro type after the record was read, so the window opens on the macro page even
  // when the key held something else; Load() was then given 0 instead of that record's value.
  if (request_.macroOnly) {
    pendingType_ = KeyActionType::PlayMacro;
    for (int id : {kIdKeyPage, kIdMediaPage, kIdFunctionPage, kIdClearKey}) Control(id).setEnabled(false);
    for (int id : {kIdKeyPageHint, kIdMediaPageHint, kIdFunctionPageHint}) Control(id).hide();
  }
  // The wording stands in separate labels beside the boxes. OnLanguage() gives the boxes those
  // labels' text as accessible names, since their own text is empty.
  for (int id : {kIdRecordPauses, kIdKeyboardChoice, kIdMouseChoice}) Control<QCheckBox>(id).setText({});
  for (int id : {kIdEditorTitle, kIdEditorMask}) ShowAsPicture(Control(id));
  // ShowPage(true) replaces this with the record's code when the key page is the first one; on the
  // other pages 0 stands for no key caught yet.
  capturedKey_ = 0;
  ShowPage(true);
  SetDirty(false);

  move(PlaceEditorBeside(request_.screenRect, request_.buttonRect, size(), request_.macroOnly));
  QFont captionFont(QStringLiteral("Arial Unicode MS"));
  captionFont.setPointSizeF(10.8);
  for (int id : kCaptionIds) {
    auto* caption = &Control<ColorStatic>(id);
    caption->setFont(captionFont);
    caption->SetTextColor(kCaptionColour);
  }
  // Comes after the controls and their rows exist, because it sets their texts; the function list
  // has only empty rows until now.
  OnLanguage(GetLanguageIndex());
  // Key events of every widget of the window pass through eventFilter.
  qApp->installEventFilter(this);
  return true;
}

// Wires the controls to the pending choice. The handlers change only the window's state; the
// configuration is written when OK or Apply calls Apply().
void Tolvaren_DlgComposite::BuildPages() {
  auto clicked = [this](int id, auto slot) {
    connect(&Control<QAbstractButton>(id), &QAbstractButton::clicked, this, slot);
  };
  clicked(kIdKeyPage, [this] {
    // The single-key tab leaves a Default or Key choice as it is.
    if (pendingType_ == KeyActionType::PlayMacro || pendingType_ == KeyActionType::Media ||
        pendingType_ == KeyActionType::Function) {
      SwitchTo(KeyActionType::Key);
    }
  });
  clicked(kIdMacroPage, [this] { SwitchTo(KeyActionType::PlayMacro); });
  clicked(kIdMediaPage, [this] { SwitchTo(KeyActionType::Media); });
  clicked(kIdFunctionPage, [this] { SwitchTo(KeyActionType::Function); });
  clicked(kIdClearKey, [this] { OnClear(); });
  // OK stores the choice even when Apply is disabled because nothing was changed; Cancel closes
  // without storing.
  clicked(kIdOk, [this] {
    Apply();
    accept();
  });
  clicked(kIdCancel, [this] { reject(); });
  // A click on a box that is already ticked would untick it, so the handler sets both boxes again,
  // and the pair behaves like radio buttons.
  clicked(kIdKeyboardChoice, [this] {
    SelectKeyboardChoice(true);
    pendingType_ = KeyActionType::Key;
    SetDirty(true);
  });
  clicked(kIdMouseChoice, [this] {
    SelectKeyboardChoice(false);
    pendingType_ = KeyActionType::Key;
    SetDirty(true);
  });
  for (int id : {kIdMouseActionList, kIdMediaList, kIdFunctionList, kIdMacroList}) {
    // activated comes from the user's choice and not from setCurrentIndex(), so filling the lists
    // or showing a record does not enable Apply. textEdited below differs from setText() in the
    // same way.
    connect(&Control<QComboBox>(id), &QComboBox::activated, this, [this] { SetDirty(true); });
  }
  connect(&Control<QLineEdit>(kIdMacroCycles), &QLineEdit::textEdited, this, [this] { SetDirty(true); });
  // The field only displays the name of a key; what is stored is capturedKey_, so typed text would
  // have no meaning.
  Control<QLineEdit>(kIdKeyInput).setReadOnly(true);

  // findExecutable() returns an empty string for a program that is not there, so the loop ends
  // with the first one found or with an empty path.
  for (const char* program : kOnScreenKeyboards) {
    onScreenKeyboard_ = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (!onScreenKeyboard_.isEmpty()) break;
  }
  // The skin draws the button's face into the window's picture, so hiding it
  // would leave a face that does nothing: without an on-screen keyboard it
  // shows disabled instead.
  Control(kIdOnScreenKeyboard).setEnabled(!onScreenKeyboard_.isEmpty());
  clicked(kIdOnScreenKeyboard, [this] { StartOnScreenKeyboard(); });

  applyButton_ = new QPushButton(this);
  applyButton_->setObjectName(QStringLiteral("apply"));
  applyButton_->setProperty("controlId", kIdKeyEditorApply);
  // With OK at (300, 400) and 30 high, Apply lands at x = 300 - 72 - 6 = 222 and y = 400 + (30 -
  // 22) / 2 = 404, centred on OK's height.
  const QWidget* ok = &Control(kIdOk);
  // Beside OK, on its left: the skin has no place for it.
  applyButton_->setGeometry(ok->x() - kApplyButtonRect.width() - 6,
                            ok->y() + (ok->height() - kApplyButtonRect.height()) / 2,
                            kApplyButtonRect.width(), kApplyButtonRect.height());
  connect(applyButton_, &QPushButton::clicked, this, [this] { Apply(); });
}

// The rows must keep the order of their tables: PendingChoice() uses the mouse row as an index
// into kMouseActions and hands on the media and function rows as the choice itself. Sorting a list
// would make it store something other than what it shows.
void Tolvaren_DlgComposite::FillLists() {
  auto* mouse = &Control<QComboBox>(kIdMouseActionList);
  for (KeyCode code : kMouseActions) mouse->addItem(NameOf(code));
  auto* media = &Control<QComboBox>(kIdMediaList);
  for (const MediaEntry& entry : MediaTable()) media->addItem(NameOf(entry.code));
  auto* functions = &Control<QComboBox>(kIdFunctionList);
  for (int i = 0; i < kFunctionCount; ++i) functions->addItem(QString());  // texts come with OnLanguage
  for (QComboBox* list : {mouse, media, functions}) list->setCurrentIndex(0);
}

QString Tolvaren_DlgComposite::NameOf(KeyCode code) const { return ShownKeyName(code, languageIndex_); }

// What the value means depends on the type: a key code, a macro id, or a row of the media or
// function list. It is therefore used only together with pendingType_.
void Tolvaren_DlgComposite::ReadRecord() {
  auto image = workspace_.Working();
  const KeyAction& record = image->Record(request_.activeProfile, request_.editedKey);
  pendingType_ = record.Type();
  initialValue_ = record.value;
  initialAux_ = record.aux;
}

// Init() passes true to put the record's value into the controls. A change of tab passes false, so
// that the media and function lists keep the row the user picked there before.
void Tolvaren_DlgComposite::ShowPage(bool initialise) {
  const unsigned page = SkinPageOf(pendingType_);
  for (const SkinControlEntry& c : CompositeWindowSkin().controls) {
    // Entries present on all pages need no switching, and those read as kControlAt are left as
    // they are. The rest show when their page bits include the current page.
    if (c.pages == kAllPages || c.reader == SkinReader::kControlAt) continue;
    if (QWidget* control = controls_.Find(c.id)) control->setVisible((c.pages & page) != 0);
  }
  if (request_.macroOnly) {
    // The macro page has no room for a page hint: its name label stands there.
    for (int id : {kIdKeyPageHint, kIdMediaPageHint, kIdFunctionPageHint, kIdPageHint}) Control(id).hide();
  }
  switch (pendingType_) {
    case KeyActionType::PlayMacro:
      break;  // loaded when the window opened
    case KeyActionType::Media:
      if (initialise) Control<QComboBox>(kIdMediaList).setCurrentIndex(static_cast<int>(initialValue_));
      break;
    case KeyActionType::Function:
      if (initialise) Control<QComboBox>(kIdFunctionList).setCurrentIndex(static_cast<int>(initialValue_));
      break;
    default:
      ShowKeyPage(initialise);
      break;
  }
  // Gives the keyboard back when the key page is left, so that the lists and fields of the other
  // pages receive keys as usual.
  if (SkinPageOf(pendingType_) != kKeyPage) RemoveCapture();
  SetFaces(pendingType_ == KeyActionType::PlayMacro  ? Page::Macro
           : pendingType_ == KeyActionType::Media    ? Page::Media
           : pendingType_ == KeyActionType::Function ? Page::Function
                                                     : Page::Key);
}

// Arms the capture each time the page is shown, so a key can be pressed without clicking the field
// first.
void Tolvaren_DlgComposite::ShowKeyPage(bool initialise) {
  InstallCapture();
  if (initialise) capturedKey_ = static_cast<KeyCode>(initialValue_);
  auto* input = &Control<QLineEdit>(kIdKeyInput);
  if (pendingType_ == KeyActionType::Key) {
    // A record with kWheelUp gives 3: row 3 of the mouse list is selected, the mouse half is
    // chosen and the key field stays empty. Any other code gives -1 and is shown by name, except
    // 0, which means no key.
    const int mouse = MousePosition(capturedKey_);
    if (mouse >= 0) Control<QComboBox>(kIdMouseActionList).setCurrentIndex(mouse);
    SelectKeyboardChoice(mouse < 0);
    input->setText(mouse < 0 && capturedKey_ != 0 ? NameOf(capturedKey_) : QString());
  } else {
    SelectKeyboardChoice(true);
    input->clear();
  }
}

// Each image button keeps its own offset and only changes to the picture set of the current page.
// Get() yields null for an entry without such a button, which is then passed over.
void Tolvaren_DlgComposite::SetFaces(Page page) {
  const StateImages& faces = pageFaces_[FaceSetOf(pendingType_, request_.macroOnly)];
  for (const SkinControlEntry& c : CompositeWindowSkin().controls) {
    if (c.kind != ControlKind::kImageButton) continue;
    if (auto* button = controls_.Get<CPngButton>(c.id)) {
      button->SetFaceImages(button->FaceOffset().x(), button->FaceOffset().y(), faces, true);
    }
  }
  const std::pair<Page, int> tabs[] = {{Page::Key, kIdKeyPage},
                                       {Page::Macro, kIdMacroPage},
                                       {Page::Media, kIdMediaPage},
                                       {Page::Function, kIdFunctionPage}};
  // Sets the extra state on the tab of the current page and clears it on the other three.
  for (const auto& [tabPage, id] : tabs) Control<CPngButton>(id).SetExtraState(tabPage == page, true);
}

// The boxes and their fields change together, so one half is chosen and only its field can be
// used. setChecked() does not emit clicked, so the handlers that call this are not run again.
void Tolvaren_DlgComposite::SelectKeyboardChoice(bool keyboard) {
  Control<QCheckBox>(kIdKeyboardChoice).setChecked(keyboard);
  Control<QCheckBox>(kIdMouseChoice).setChecked(!keyboard);
  Control(kIdKeyInput).setEnabled(keyboard);
  Control(kIdMouseActionList).setEnabled(!keyboard);
}

// A click on the current tab returns early and so does not mark the editor as changed. The type is
// set before ShowPage(), which reads it to choose the page.
void Tolvaren_DlgComposite::SwitchTo(KeyActionType type) {
  if (pendingType_ == type) return;
  pendingType_ = type;
  ShowPage(false);
  SetDirty(true);
}

// A macro, media or function choice first goes back to the key page, where the cleared state is
// shown. SwitchTo() leaves the type at Key, so the check after it stops only a choice that is
// already Default.
void Tolvaren_DlgComposite::OnClear() {
  if (pendingType_ == KeyActionType::PlayMacro || pendingType_ == KeyActionType::Media ||
      pendingType_ == KeyActionType::Function) {
    SwitchTo(KeyActionType::Key);
  }
  if (pendingType_ != KeyActionType::Key) return;
  Control<QLineEdit>(kIdKeyInput).clear();
  capturedKey_ = 0;
  // Set directly, without ShowPage(), because Default and Key use the same page. PendingChoice()
  // now yields assign::Default.
  pendingType_ = KeyActionType::Default;
  SelectKeyboardChoice(true);
  SetDirty(true);
}

void Tolvaren_DlgComposite::StartOnScreenKeyboard() {
  // Started detached, so the on-screen keyboard does not depend on this window and stays when the
  // editor closes.
  if (!onScreenKeyboard_.isEmpty()) QProcess::startDetached(onScreenKeyboard_, {});
}

// Does nothing when already armed, so showing the page, a click and Space can all call it without
// starting the grab twice.
void Tolvaren_DlgComposite::InstallCapture() {
  if (captureInstalled_) return;
  captureInstalled_ = true;
  // Releases that came while disarmed were not followed.
  held_.Clear();
  // Once the focus is gone the releases go elsewhere, and a key still noted as held would spoil
  // the next press.
  grab_.SetFocusLostHandler([this] { held_.Clear(); });
  grab_.Start(this);
}

// Does nothing when not armed, so that leaving the page, catching a key, done() and the destructor
// can each call it without asking first.
void Tolvaren_DlgComposite::RemoveCapture() {
  if (!captureInstalled_) return;
  captureInstalled_ = false;
  grab_.Stop();
  held_.Clear();
}

// Installed on the application, so it sees the events of every window. Key events of this window's
// widgets go to TakeKeyEvent(); the others go to the base class.
bool Tolvaren_DlgComposite::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress && watched == controls_.Find(kIdKeyInput) &&
      (pendingType_ == KeyActionType::Default || pendingType_ == KeyActionType::Key)) {
    InstallCapture();  // a click on the key field arms it again
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) {
    return CBaseDialog::eventFilter(watched, event);
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  // Qt also sends a key event to the native window object, which is no QWidget and fails the cast;
  // the key is handled when it reaches the widget. Widgets with another top-level window, such as
  // a list's popup, are left alone.
  if (!widget || widget->window() != this) return CBaseDialog::eventFilter(watched, event);
  return TakeKeyEvent(*static_cast<QKeyEvent*>(event));
}

// True swallows the event, false lets the widget have it. Enter and Escape are swallowed on every
// path, because a dialog would otherwise take them as its default button or as a cancel; OK and
// Cancel are pressed by other means.
bool Tolvaren_DlgComposite::TakeKeyEvent(QKeyEvent& event) {
  const int qtKey = event.key();
  const bool confirmOrCancel = qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter || qtKey == Qt::Key_Escape;
  // Keys are captured on the single-key page only, and there while the key
  // field is armed. The other pages' lists and fields take them as usual, so
  // that what a page shows is what Apply stores (a key caught there would
  // silently become a Key record); once a key is caught, Tab and Space move
  // through the window and press its buttons again.
  const bool keyPage = pendingType_ == KeyActionType::Default || pendingType_ == KeyActionType::Key;
  if (!captureInstalled_ || !keyPage) {
    // Auto-repeats are swallowed without arming. A Space that has just been caught and is still
    // held down would otherwise arm the field again.
    if (keyPage && qtKey == Qt::Key_Space && focusWidget() == &Control(kIdKeyInput)) {
      // Space on the key field arms it; its release is the field's own.
      if (event.type() == QEvent::KeyPress && !event.isAutoRepeat()) InstallCapture();
      event.accept();
      return true;
    }
    if (event.type() == QEvent::ShortcutOverride) return false;
    if (qtKey == Qt::Key_F1 && !macroPage_->Recording()) return false;
    return confirmOrCancel;
  }
  const KeyCode code = KeyCodeOfEvent(event);
  // Keys without a code and media keys are not caught, as media keys have a page of their own.
  // They pass on to the window.
  if (code == key::kNone || IsMediaKeyCode(code)) return confirmOrCancel;
  if (event.type() == QEvent::ShortcutOverride) {
    // Every key of ours comes to this filter as a key press, Tab included.
    event.accept();
    return true;
  }
  // Presses and releases both go through held_ while armed, before it is decided whether the key
  // counts, so that it knows which keys are down. Without a stroke the event is still swallowed.
  const std::optional<KeyStroke> stroke = held_.Take(event);
  if (!stroke) return true;
  const bool desktopKey = std::find(kDesktopKeys.begin(), kDesktopKeys.end(), code) != kDesktopKeys.end();
  const bool keyboardChosen = Control<QCheckBox>(kIdKeyboardChoice).isChecked();
  // With the mouse half chosen, an ordinary key is swallowed but leaves the choice as it was.
  if (DecideCapture(*stroke) == CaptureDecision::kCapture && (keyboardChosen || desktopKey)) Capture(code);
  return true;
}

void Tolvaren_DlgComposite::Capture(KeyCode code) {
  // One key per arming: the keys after it reach the window.
  RemoveCapture();
  // This code is what PendingChoice() hands on; the field's text is only its name in the current
  // language.
  capturedKey_ = code;
  Control<QLineEdit>(kIdKeyInput).setText(NameOf(code));
  // A key caught on a Default choice turns it into a Key choice, without which PendingChoice()
  // would ignore the code.
  pendingType_ = KeyActionType::Key;
  SetDirty(true);
}

// Apply can be pressed only while something is unsaved. The button must exist, so BuildPages() has
// to come first.
void Tolvaren_DlgComposite::SetDirty(bool dirty) {
  dirty_ = dirty;
  applyButton_->setEnabled(dirty);
}

// Reads only the controls of the page that pendingType_ names; what was picked on the other pages
// has no effect.
KeyChoice Tolvaren_DlgComposite::PendingChoice() const {
  switch (pendingType_) {
    case KeyActionType::Key:
      if (Control<QCheckBox>(kIdKeyboardChoice).isChecked()) return assign::Key{capturedKey_};
      // With nothing selected the row is -1 and the clamp makes it 0, the left button; row 3 gives
      // kWheelUp. The upper limit 4 goes with the five entries of kMouseActions.
      return assign::Mouse{kMouseActions[static_cast<std::size_t>(
          std::clamp(Control<QComboBox>(kIdMouseActionList).currentIndex(), 0, 4))]};
    case KeyActionType::PlayMacro:
      // Without a selected macro the choice is still a macro assignment, with the default values
      // of assign::Macro.
      if (const std::optional<MacroPagePort::Selection> macro = macroPage_->SelectedMacro()) {
        return assign::Macro{macro->id, macro->cycles};
      }
      return assign::Macro{};
    case KeyActionType::Media:
      // The row number itself is the choice, the same number that ShowPage() reads back from a
      // media record. The function list works alike.
      return assign::Media{static_cast<std::uint32_t>(Control<QComboBox>(kIdMediaList).currentIndex())};
    case KeyActionType::Function:
      return assign::Function{static_cast<std::uint32_t>(Control<QComboBox>(kIdFunctionList).currentIndex())};
    default:
      return assign::Default{};
  }
}

// The order matters: a running recording is ended before the macros are stored, and both come
// before PendingChoice() asks for the selected macro. applying() is emitted before anything
// changes and applied() when all is written.
void Tolvaren_DlgComposite::Apply() {
  emit applying();
  macroPage_->StopRecording();
  macroPage_->Store();

  const int slot = request_.editedKey;
  AssignKey(*workspace_.Working(), request_.activeProfile, slot, PendingChoice());
  workspace_.MarkChanged();
  if (captions_) captions_->RedrawKeyPicture();
  SetDirty(false);
  emit applied();
}

// accept(), reject() and CloseIfOpen() all end here. The capture, the filter and the count are
// given up before the base class closes the window, so code that runs on its closing no longer
// finds this editor counted as open.
void Tolvaren_DlgComposite::done(int result) {
  RemoveCapture();
  qApp->removeEventFilter(this);
  if (macroPage_) macroPage_->StopRecording();
  SetDirty(false);
  if (open_) {
    // Cleared so that the destructor does not take the same editor out of the count again.
    open_ = false;
    --openCount_;
  }
  CBaseDialog::done(result);
}

void Tolvaren_DlgComposite::OnLanguage(int languageIndex) {
  // Set first, because NameOf() reads it for the mouse, media and key names below.
  languageIndex_ = languageIndex;
  auto text = [languageIndex](const TextKey& key) {
    return QString::fromStdString(GetText(key, languageIndex));
  };
  auto label = [this](int id, const QString& value) { Control<ColorStatic>(id).setText(value); };
  auto caption = [this](int id, const QString& value) {
    auto& button = Control<CPngButton>(id);
    button.setText(value);
    SetCaptionLook(button, CaptionLook::Dialog);
  };
  label(kIdMacroCyclesLabel, text(text::kMacroRepeatCountLabel));
  label(kIdRecordPausesLabel, text(text::kRecordPausesLabel));
  label(kIdKeyboardChoiceLabel, text(text::kKeyboardKeyChoice));
  label(kIdMouseChoiceLabel, text(text::kMouseActionChoice));
  label(kIdKeyPageHint, text(text::kPressAKeyLabel));
  label(kIdMacroNameLabel, text(text::kMacroNameLabel));
  label(kIdMediaPageHint, text(text::kMediaPageHint));
  label(kIdFunctionPageHint, text(text::kFunctionPageHint));
  label(kIdPageHint, text(request_.macroOnly ? text::kMacroPageHint : text::kKeyPageHint));
  // In a macro-only window these three tabs are disabled and lose their captions too; the macro
  // tab keeps its own.
  const bool locked = request_.macroOnly;
  caption(kIdKeyPage, locked ? QString() : text(text::kKeyPageButton));
  caption(kIdMediaPage, locked ? QString() : text(text::kMediaPageButton));
  caption(kIdFunctionPage, locked ? QString() : text(text::kFunctionPageButton));
  caption(kIdMacroPage, text(text::kMacroPageButton));
  caption(kIdMacroRecord, text(text::kMacroRecordButton));
  caption(kIdOk, text(text::kKeyEditorOk));
  caption(kIdCancel, text(text::kKeyEditorCancel));
  const std::pair<int, TextKey> stepButtons[] = {
      {kIdStepToTop, text::kMacroStepToTop},   {kIdStepUp, text::kMacroStepUp},
      {kIdStepDown, text::kMacroStepDown},     {kIdStepToBottom, text::kMacroStepToBottom},
      {kIdStepDelete, text::kMacroDeleteStep}, {kIdStepsClear, text::kMacroClearSteps}};
  for (const auto& [id, key] : stepButtons) {
    caption(id, text(key));
    Control<CPngButton>(id).SetTooltip(text(key), true);
  }
  Control<CPngButton>(kIdClearKey).SetTooltip(text(text::kClearKeyTip), true);
  Control<CPngButton>(kIdOnScreenKeyboard).SetTooltip(text(text::kOnScreenKeyboardTip), true);

  auto* mouse = &Control<QComboBox>(kIdMouseActionList);
  // setItemText() renames the rows in place, so the selected row survives a change of language.
  // Clearing and refilling the list would lose it.
  for (int i = 0; i < mouse->count(); ++i)
    mouse->setItemText(i, NameOf(kMouseActions[static_cast<std::size_t>(i)]));
  auto* media = &Control<QComboBox>(kIdMediaList);
  for (int i = 0; i < media->count(); ++i)
    media->setItemText(i, NameOf(MediaTable()[static_cast<std::size_t>(i)].code));
  auto* functions = &Control<QComboBox>(kIdFunctionList);
  // The rows were added by kFunctionCount, so kBuiltInFunctionNames needs a name for each of them.
  for (int i = 0; i < functions->count(); ++i) {
    functions->setItemText(i, text(text::kBuiltInFunctionNames[static_cast<std::size_t>(i)]));
  }
  // The field shows a name only for a caught key with the keyboard half chosen; otherwise it stays
  // as it is.
  if (capturedKey_ != 0 && Control<QCheckBox>(kIdKeyboardChoice).isChecked()) {
    Control<QLineEdit>(kIdKeyInput).setText(NameOf(capturedKey_));
  }
  applyButton_->setText(text(text::kApplyButton));

  // Names for assistive technology: the controls with a label beside them
  // by the label, the others from the language file.
  setAccessibleName(text(text::kKeyEditorName));
  const std::pair<int, int> labelled[] = {{kIdKeyboardChoice, kIdKeyboardChoiceLabel},
                                          {kIdMouseChoice, kIdMouseChoiceLabel},
                                          {kIdRecordPauses, kIdRecordPausesLabel},
                                          {kIdMacroCycles, kIdMacroCyclesLabel}};
  // Takes the text the labels show, so it must come after they were set above.
  for (const auto& [id, labelId] : labelled)
    Control(id).setAccessibleName(LabelAsName(Control<ColorStatic>(labelId).text()));
  const std::pair<int, TextKey> named[] = {{kIdKeyInput, text::kKeyFieldName},    {kIdMacroList, text::kMacroListName},
                                           {kIdMacroSteps, text::kMacroStepsName}, {kIdMacroAdd, text::kNewMacroName},
                                           {kIdMacroDelete, text::kDeleteMacroName}};
  for (const auto& [id, key] : named) Control(id).setAccessibleName(text(key));
  // The macro list's own edit field is what has focus while its name is typed.
  if (QLineEdit* field = Control<QComboBox>(kIdMacroList).lineEdit())
    field->setAccessibleName(text(text::kMacroListName));
}

}  // namespace tolvaren

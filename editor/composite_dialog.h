// The key editor (dialog 134): what one key of the active onboard profile
// does — another key, a mouse button or wheel, a macro, a media key or a
// built-in function. It edits the working configuration only; the main
// window's Apply sends it to the keyboard later.
#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>

#include "config/key_action.h"
#include "config/key_assignment.h"
#include "editor/key_capture.h"
#include "ui/base_dialog.h"
#include "ui/skin_window.h"

class QComboBox;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tolvaren {

class Workspace;
class CPngButton;
class KeyPicturePort;

// Where the editor goes beside the clicked key button. `button` is the
// button's rectangle and `screen` the available screen, both in screen
// coordinates; the result is the editor's top-left corner.
QPoint PlaceEditorBeside(const QRect& screen, const QRect& button, QSize editor, bool macroOnly);

// The macro page (macro list, steps, recorder) plugs in here. The dialog
// builds the page's controls and hands them over with `controls`; without a
// port it offers a plain choice among the working configuration's macros.
class MacroPagePort {
 public:
  virtual ~MacroPagePort() = default;
  struct Selection {
    std::uint32_t id = 0;
    std::uint16_t cycles = 1;
  };
  // Called once as the window opens: fills the page from the working
  // configuration and selects the macro with the id (the first one when
  // none has it).
  virtual void Load(std::uint32_t selectMacroId) = 0;
  // Writes the page's macro list into the working configuration.
  virtual void Store() = 0;
  virtual void StopRecording() = 0;
  // The chosen macro and its cycle count; nullopt when the list is empty.
  virtual std::optional<Selection> SelectedMacro() const = 0;
  // A recording is running (F1 does not open the help then).
  virtual bool Recording() const = 0;
};

struct CompositeEditorRequest {
  int editedKey = 0;       // key slot 0..273
  int activeProfile = 0;   // the onboard profile whose page is edited
  bool macroOnly = false;  // opened from the G9 button
  QRect buttonRect;        // the clicked button, screen coordinates
  QRect screenRect;        // the available area of the main window's screen
};

class Tolvaren_DlgComposite : public CBaseDialog {
  Q_OBJECT

 public:
  Tolvaren_DlgComposite(Workspace& workspace, const CompositeEditorRequest& request,
                        QWidget* parent = nullptr);
  ~Tolvaren_DlgComposite() override;

  // Must be called before Init() for the macro page to be the real one.
  void SetMacroPage(MacroPagePort* page) { macroPage_ = page; }
  // The main window's key picture, redrawn after each Apply.
  void SetKeyPicture(KeyPicturePort* captions) { captions_ = captions; }

  // Builds the window, reads the key's record and places the window; false
  // when the skin cannot be read.
  bool Init();

  // Editors open now (0 or 1), and closing the open one as Cancel does; the
  // main window calls CloseIfOpen when the keyboard goes and on exit.
  static int OpenCount() { return openCount_; }
  static void CloseIfOpen();

  // Reloads every text in the language of the index.
  void OnLanguage(int languageIndex);

  // Stores the edit without closing (the Apply button; OK's first step).
  void Apply();
  bool Dirty() const { return dirty_; }
  // The macro page tells of the user's edits here (Apply becomes live).
  void MacroPageEdited() { SetDirty(true); }

  // The controls, for the macro page and for tests.
  const SkinControls& Controls() const { return controls_; }
  QPushButton* ApplyButton() const { return applyButton_; }

  KeyActionType PendingType() const { return pendingType_; }
  KeyCode CapturedKey() const { return capturedKey_; }
  // The key field takes the next key: from when the single-key page opens or
  // the field is activated (Space or a click) until one key is taken or the
  // page is left.
  bool CaptureArmed() const { return captureInstalled_; }

 signals:
  // Around each Apply's store into the working configuration (OK's too), so
  // that whoever keeps the edits' history sees what it took in.
  void applying();
  void applied();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  enum class Page { Key, Macro, Media, Function };

  void BuildPages();
  void FillLists();
  void ReadRecord();
  void ShowPage(bool initialise);
  void ShowKeyPage(bool initialise);
  void SetFaces(Page page);
  void SelectKeyboardChoice(bool keyboard);
  void SwitchTo(KeyActionType type);
  void OnClear();
  void StartOnScreenKeyboard();
  void InstallCapture();
  void RemoveCapture();
  // A key event reaching any widget while the editor is open; true when it
  // is taken from that widget.
  bool TakeKeyEvent(QKeyEvent& event);
  void Capture(KeyCode code);
  void SetDirty(bool dirty);
  // What the pages show, as a choice for the key slot.
  KeyChoice PendingChoice() const;
  QString NameOf(KeyCode code) const;
  // A control the window's table places; its absence is a programming error.
  template <class T = QWidget>
  T& Control(int id) const {
    T* control = controls_.Get<T>(id);
    if (!control) qFatal("composite editor: no control %d", id);
    return *control;
  }

  Workspace& workspace_;
  CompositeEditorRequest request_;
  MacroPagePort* macroPage_ = nullptr;
  KeyPicturePort* captions_ = nullptr;
  class BasicMacroChoice;
  std::unique_ptr<BasicMacroChoice> basicMacros_;

  SkinPictures pictures_;
  StateImages pageFaces_[5];  // key, macro, macro2, media, function
  SkinControls controls_;
  QPushButton* applyButton_ = nullptr;
  QString onScreenKeyboard_;  // program found on PATH, empty when none

  KeyActionType pendingType_ = KeyActionType::Default;
  KeyCode capturedKey_ = 0;
  std::uint32_t initialValue_ = 0;
  std::uint16_t initialAux_ = 0;
  bool dirty_ = false;
  bool captureInstalled_ = false;
  bool open_ = false;
  int languageIndex_ = 0;
  HeldKeys held_;
  KeyboardGrab grab_;

  static int openCount_;
  static QPointer<Tolvaren_DlgComposite> openEditor_;
};

}  // namespace tolvaren

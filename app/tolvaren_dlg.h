// The main window: dialog 102, built from Skins/Main.ini. It lives hidden in
// the tray, is opened by the Open command or the keyboard's first connection,
// and is the user-interface end of the device threads.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "config/default_matrix_store.h"
#include "config/message_port.h"
#include "device/device_commands.h"
#include "device/presence_port.h"
#include "device/presence_state.h"
#include "device/presence_threads.h"
#include "files/text_keys.h"
#include "profiles/config_staging.h"
#include "ui/base_dialog.h"
#include "ui/control_ids.h"
#include "ui/skin_window.h"
#include "ui/state_images.h"
#include "ui/tray_icon.h"

class QMessageBox;

namespace tolvaren {

class QtUiQueue;

// Private messages of the single-instance rule and the start-up, as the
// four-letter tags of their first parameter.
inline constexpr unsigned kTagOpen = 0x4F50454E;  // OPEN
inline constexpr unsigned kTagKill = 0x4C4C494B;  // KILL
inline constexpr unsigned kTagInit = 0x494E4954;  // INIT

inline constexpr int kLightingPreviewFirstMs = 100;
inline constexpr int kLightingPreviewMs = 50;

// Translates the tray menu: the items Open, About and Exit take the language
// texts MENU_11, MENU_22 and MENU_33.
void TranslateTrayMenu(QMenu& popup, int languageIndex);

class CTolvarenDlg : public CBaseDialog,
                     public PresencePort,
                     public KeyPicturePort,
                     public MessagePort {
  Q_OBJECT

 public:
  struct Services {
    DeviceLink& link;
    PresenceState& state;
    // The backend the device threads search (the process-wide one when null).
    std::shared_ptr<HidBackend> backend;
  };

  explicit CTolvarenDlg(Services services, QWidget* parent = nullptr);
  ~CTolvarenDlg() override;

  // The window's initialisation: threads, empty configuration, skin, user
  // data folder, tray icon, INIT, texts, timers. Returns false when the skin
  // could not be loaded.
  bool Initialize();

  // Commands of the tray menu and the window (menu 140 and the control ids).
  void OnCommand(int id);
  // The Open command: the window in front when the keyboard is connected (or
  // the desktop has no tray), else the no-keyboard message.
  void OpenCommand();
  // Hides the window, closes the dialogs, removes the tray icon, stops the
  // threads and frees the configurations; then `exited` ends the program.
  void ExitProcedure();
  // Opens Help/index.html.
  static void HelpCommand();
  // UM_LANG: the texts of the language index.
  void OnLanguage(int languageIndex);

  // Called by the exit procedure before anything else is freed: the
  // single-instance lock and socket are let go.
  void SetInstanceRelease(std::function<void()> release) { releaseInstance_ = std::move(release); }

  // Out of sight: hidden while a tray icon can bring it back, minimised when
  // the desktop has no tray.
  void HideToTray();

  bool Initialised() const { return initialised_; }
  bool Exited() const { return exited_; }
  bool ConfigurationChanged() const { return configurationChanged_; }
  void SetConfigurationChanged(bool changed);
  int CurrentTrayIcon() const { return currentTrayIcon_; }
  bool DeviceThreadsRunning() const { return threads_->monitor().running() || threads_->listener().running(); }
  CTrayIcon& TrayIcon() { return tray_; }
  // The skinned control of an id, nullptr when the window has none.
  QWidget* Control(int id) const { return controls_.Find(id); }
  // The message boxes now open, by language key (tests, and the exit procedure).
  QList<QMessageBox*> OpenMessageBoxes() const;

  // The picture of a tray icon (128, 141, 142).
  static QIcon TrayIconPicture(int iconId);

  // --- PresencePort ---
  void ReloadAfterConnection() override;
  void CloseDialogsAndHide() override;
  void OpenWindow() override { OpenCommand(); }
  void StartStateReloadTimer() override;
  void ShowConnectionIcon(int icon) override { SetTrayIcon(icon); }
  void ShowAlternateIcon() override { SetTrayIcon(kTrayIconAlternate); }
  void RestoreConnectionIcon(int connectionIcon) override { SetTrayIcon(connectionIcon); }
  void ShowPrompt(std::string_view textKey) override { ShowTextBox(textKey); }
  void ShowPermissionProblem() override;

  // --- KeyPicturePort ---
  void RedrawKeyPicture() override;
  void ClearConfigurationChanged() override { SetConfigurationChanged(false); }

  // --- MessagePort ---
  void ShowText(std::string_view textKey) override { ShowTextBox(textKey); }

 signals:
  // The exit procedure has run: the program ends with exit code 0.
  void exited();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 public slots:
  // OK and Cancel of a dialog would end it; the main window only hides.
  void accept() override { HideToTray(); }
  void reject() override { HideToTray(); }

 private:
  void OnInit();
  void BuildControls();
  void SetTrayIcon(int iconId);
  void ShowTextBox(std::string_view textKey);
  void ShowAboutBox();
  void CloseChildDialogs();
  void OnStateReloadTimer();
  void OnLightingPreviewTimer();
  void OnTrayAvailabilityChanged(bool available);
  void FreeConfigurations();

  DeviceLink& link_;
  DeviceCommands commands_;
  PresenceState& state_;
  std::unique_ptr<QtUiQueue> uiQueue_;
  ConfigDefaultMatrixStore matrixStore_;
  std::unique_ptr<PresenceThreads> threads_;
  SkinPictures pictures_;
  StateImages faces_;
  SkinControls controls_;
  CTrayIcon tray_;
  int currentTrayIcon_ = 0;
  int languageIndex_ = 0;
  bool initialised_ = false;
  bool configurationChanged_ = false;
  bool exited_ = false;
  QTimer stateReloadTimer_;     // kTimerStateReload
  QTimer lightingPreviewTimer_; // kTimerLightingPreview
  QPointer<QMessageBox> aboutBox_;
  std::function<void()> releaseInstance_;
};

}  // namespace tolvaren

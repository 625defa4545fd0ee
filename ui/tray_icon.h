// The program's icon in the desktop's notification area.
//
// The icon has a tooltip, opens the popup of its menu resource (the menu whose
// number is the icon id) on a right click, and sends the popup's default
// command on a double click: `SetDefaultCommand(0)` (the default) makes the
// first item the default. A menu callback translates the popup just before it
// is shown. The icon comes back by itself when the notification area is
// rebuilt (the tray host restarted).
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;

namespace tolvaren {

class CTrayIcon : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxTipLength = 127;
  // How often the presence of a notification area is checked.
  static constexpr int kTrayWatchMs = 1000;
  using MenuCallback = std::function<void(QMenu& popup)>;

  explicit CTrayIcon(QObject* parent = nullptr);
  ~CTrayIcon() override;  // removes the icon

  // Makes the icon and adds it to the notification area. False (and no icon) without an owner
  // window. The owner is brought to the front before a popup or the
  // double-click command.
  bool Create(QWidget* owner, const QString& tip, const QIcon& icon, int id);
  // Both return false and do nothing when the icon was never created.
  bool SetIcon(const QIcon& icon);
  bool SetTip(const QString& tip);  // cut to kMaxTipLength characters
  void SetDefaultCommand(int command) { defaultCommand_ = command; }
  void SetMenuCallback(MenuCallback callback) { menuCallback_ = std::move(callback); }
  // Deletes the icon if it was created.
  void Remove();
  // Deletes the icon for a while / adds it again (the re-creation after the
  // notification area was rebuilt).
  void Hide();
  void Show();

  bool IsCreated() const { return created_; }
  bool IsHidden() const { return hidden_; }
  bool IsShown() const;
  int Id() const { return id_; }
  QString Tip() const { return tip_; }
  QIcon Icon() const { return icon_; }

  // The popup as it is shown: the menu resource's items with the default
  // item marked, after the menu callback ran. Nullptr when the icon id names
  // no menu resource.
  QMenu* PreparedMenu();
  // A mouse action on the icon `id`. Returns 0 when `id` is not this icon's or
  // there is no menu resource, 1 otherwise. A double click sends the default
  // command (signal `command`); the right click's popup is Qt's context menu.
  int OnTrayNotification(int id, QSystemTrayIcon::ActivationReason reason);

  // Whether the desktop has a notification area now. Tests of windows that
  // behave differently without one may decide the answer for the process.
  static bool TrayAvailable();
  static void OverrideTrayAvailable(std::optional<bool> available);

 signals:
  // A command chosen from the popup, or the double-click command.
  void command(int id);
  // The notification area appeared or went away.
  void trayAvailabilityChanged(bool available);

 private:
  QMenu* Menu();
  void MakeMenu();
  void AddIcon();
  void DeleteIcon();
  void CheckTray();
  int DefaultCommand() const;
  void BringOwnerToFront() const;

  QPointer<QWidget> owner_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::unique_ptr<QMenu> menu_;
  QIcon icon_;
  QString tip_;
  int id_ = 0;
  int defaultCommand_ = 0;
  MenuCallback menuCallback_;
  bool created_ = false;
  bool menuMade_ = false;
  bool hidden_ = false;
  bool trayAvailable_ = false;
  QTimer trayWatch_;
};

// `text` cut to at most `limit` characters, never inside a surrogate pair.
QString CutText(const QString& text, int limit);

}  // namespace tolvaren

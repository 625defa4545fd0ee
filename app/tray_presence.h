// The program's icon in the notification area: its pictures (128 absent, 141
// present, 142 the alternate blink), its menu in the user's language, and the
// tooltip that names a long job and its progress.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include "ui/tray_icon.h"

class QMenu;
class QWidget;

namespace tolvaren {

// Translates the tray menu: the items Open, About and Exit take the language
// texts MENU_11, MENU_22 and MENU_33.
void TranslateTrayMenu(QMenu& popup, int languageIndex);

class TrayPresence final : public QObject {
  Q_OBJECT

 public:
  explicit TrayPresence(QObject* parent = nullptr);

  // The picture of a tray icon (128, 141, 142).
  static QIcon IconPicture(int iconId);

  // Puts the icon (kTrayIconAbsent) with its menu into the notification area,
  // owned by `owner`.
  void Create(QWidget* owner, int languageIndex);
  // Takes the icon out; later icon changes do nothing.
  void Remove();
  void SetLanguageIndex(int languageIndex) { languageIndex_ = languageIndex; }

  // Changes the picture when it differs from the one shown.
  void ShowIcon(int iconId);
  int CurrentIcon() const { return currentIcon_; }
  // The tooltip: the program's name, below it the profile line when not
  // empty (which profile is active and why), then `jobLine` when not empty.
  void ShowJobLine(const QString& jobLine);
  void ShowProfileLine(const QString& profileLine);

  CTrayIcon& Icon() { return tray_; }

 signals:
  // A command of the menu or the icon (kCmdOpen, kCmdAbout, kCmdExit).
  void command(int id);
  // The notification area came or went.
  void availabilityChanged(bool available);

 private:
  CTrayIcon tray_;
  void ShowTip();

  int currentIcon_ = 0;
  int languageIndex_ = 0;
  QString profileLine_;
  QString jobLine_;
};

}  // namespace tolvaren

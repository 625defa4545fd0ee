// The command row of the main window: OK, Cancel, Apply, Default, the menu
// button with its popup (restore, backup, undo, redo), help, minimise, close and the web
// links. It reports what the user chose; the main window does it. The web
// links it opens itself.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

class QMenu;

namespace tolvaren {

class CIniFile;
class SkinControls;

struct WebLinks {
  QUrl site;      // 1121 and 1219
  QUrl facebook;  // 1220
  QUrl twitter;   // 1221
};

// The addresses a skin's [SCREEN] section names (Link, FacebookLink,
// TwitterLink), each falling back on the site, the site on the maker's.
WebLinks SkinWebLinks(const CIniFile& skin);

// Opens a web address in the desktop's browser; only http and https
// addresses are opened (a skin file cannot make the program run a file).
bool OpenWebLink(const QUrl& address);

// The undo and redo items of menu 144, as the window's history words them.
struct UndoItems {
  QString undo;
  bool canUndo = false;
  QString redo;
  bool canRedo = false;
};

class CommandRow : public QObject {
  Q_OBJECT

 public:
  CommandRow(const SkinControls& controls, WebLinks links, QObject* parent = nullptr);
  ~CommandRow() override;

  // Texts and tooltips in the language of languageIndex.
  void Translate(int languageIndex);
  // Apply is enabled exactly while there is something to send.
  void ShowApplyEnabled(bool enabled);
  // The undo and redo items (disabled when there is nothing); the menu
  // button's tooltip names what would be undone.
  void ShowUndoItems(UndoItems items);
  // Menu 144 translated, as the menu button shows it (tests pick from it).
  QMenu& ButtonMenu();
  const WebLinks& Links() const { return links_; }

 signals:
  void okClicked();
  void cancelClicked();
  void applyClicked();
  void defaultClicked();
  void helpClicked();
  // A web link was clicked but nothing could open its address.
  void linkNotOpened(const QString& address);
  void minimizeClicked();
  void closeClicked();
  // A command of menu 144 (restore, backup, undo, redo).
  void menuCommand(int command);

 private:
  void OpenLink(const QUrl& address);
  const SkinControls& controls_;
  WebLinks links_;
  void ShowMenuButtonTip();
  std::unique_ptr<QMenu> menu_;
  UndoItems undo_;
  int languageIndex_ = 0;
};

}  // namespace tolvaren

/*
 * Turns clicks on the skin's buttons into signals and keeps the popup menu, the menu button's
 * tooltip and the Apply button up to date. The menu is loaded once; ButtonMenu rewrites its
 * captions from the current language and the last undo items before it is shown. Web links are the
 * exception to the signalling: they are opened here, and a signal follows only on failure.
 */
#include "app/command_row.h"

#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <tuple>

#include "files/ini_file.h"
#include "files/language.h"
#include "files/skin.h"
#include "files/text_keys.h"
#include "ui/menu_resources.h"
#include "ui/png_button.h"
#include "ui/skin_window.h"

namespace tolvaren {

WebLinks SkinWebLinks(const CIniFile& skin) {
  // The site is read first because it is the default for the other two: a skin that sets just Link
  // gets that address three times.
  const std::string site = skin.GetString(kSkinScreenSection, "Link", std::string(kDefaultLinkAddress));
  return WebLinks{QUrl(QString::fromStdString(site)),
                  QUrl(QString::fromStdString(skin.GetString(kSkinScreenSection, "FacebookLink", site))),
                  QUrl(QString::fromStdString(skin.GetString(kSkinScreenSection, "TwitterLink", site)))};
}

bool OpenWebLink(const QUrl& address) {
  const QString scheme = address.scheme().toLower();
  // A refused address and a desktop that fails to open one both return false, so OpenLink reports
  // them alike.
  if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return false;
  return QDesktopServices::openUrl(address);
}

// The controls are kept by reference and must outlive this object.
CommandRow::CommandRow(const SkinControls& controls, WebLinks links, QObject* parent)
    : QObject(parent), controls_(controls), links_(std::move(links)), menu_(LoadMenu(kButtonMenuId)) {
  const auto onClick = [this](int id, auto action) {
    // A skin may lack a button; its action is then simply not connected.
    if (auto* button = controls_.Get<CPngButton>(id)) connect(button, &QAbstractButton::clicked, this, action);
  };
  onClick(kIdOk, [this] { emit okClicked(); });
  onClick(kIdCancel, [this] { emit cancelClicked(); });
  onClick(kIdApply, [this] { emit applyClicked(); });
  onClick(kIdDefault, [this] { emit defaultClicked(); });
  onClick(kIdHelp, [this] { emit helpClicked(); });
  onClick(kIdMinimize, [this] { emit minimizeClicked(); });
  onClick(kIdClose, [this] { emit closeClicked(); });
  onClick(kIdWebsiteLink, [this] { OpenLink(links_.site); });
  onClick(kIdNetworkLink, [this] { OpenLink(links_.site); });
  onClick(kIdFacebookLink, [this] { OpenLink(links_.facebook); });
  onClick(kIdTwitterLink, [this] { OpenLink(links_.twitter); });
  onClick(kIdMenu, [this] {
    // exec blocks until the menu closes and returns null when it is dismissed without a choice, in
    // which case nothing is emitted.
    if (QAction* chosen = ButtonMenu().exec(QCursor::pos())) emit menuCommand(MenuItemCommand(chosen));
  });
}

// Defined here because the header only declares QMenu, and unique_ptr needs the complete type to
// delete it.
CommandRow::~CommandRow() = default;

void CommandRow::OpenLink(const QUrl& address) {
  if (!OpenWebLink(address)) emit linkNotOpened(address.toString());
}

QMenu& CommandRow::ButtonMenu() {
  const std::pair<int, const TextKey*> items[] = {{kCmdRestore, &text::kMenuRestoreFromFile},
                                                  {kCmdBackup, &text::kMenuBackUpToFile},
                                                  {kCmdFollowRules, &text::kFollowMenuItem}};
  for (const auto& [command, key] : items) {
    if (QAction* item = FindMenuItem(*menu_, command))
      item->setText(QString::fromStdString(GetText(*key, languageIndex_)));
  }
  // The captions are references into undo_, not copies. Before the first ShowUndoItems they are
  // empty and both items are disabled.
  const std::tuple<int, const QString&, bool> steps[] = {{kCmdUndo, undo_.undo, undo_.canUndo},
                                                        {kCmdRedo, undo_.redo, undo_.canRedo}};
  for (const auto& [command, caption, enabled] : steps) {
    if (QAction* item = FindMenuItem(*menu_, command)) {
      item->setText(caption);
      item->setEnabled(enabled);
    }
  }
  return *menu_;
}

// The menu's own texts follow at the next ButtonMenu call. The undo and redo captions arrive
// already worded, so a new language needs a fresh ShowUndoItems too.
void CommandRow::Translate(int languageIndex) {
  languageIndex_ = languageIndex;
  ShowMenuButtonTip();
}

void CommandRow::ShowUndoItems(UndoItems items) {
  undo_ = std::move(items);
  // Called for its effect on the items; the returned menu is not needed.
  ButtonMenu();
  ShowMenuButtonTip();
}

void CommandRow::ShowMenuButtonTip() {
  auto* button = controls_.Get<CPngButton>(kIdMenu);
  if (!button) return;
  QString tip = QString::fromStdString(GetText(text::kMenuButtonTip, languageIndex_));
  // The undo caption goes on a second line, and only while there is a step to undo.
  if (undo_.canUndo) tip += QLatin1Char('\n') + undo_.undo;
  button->SetTooltip(tip, true);
}

void CommandRow::ShowApplyEnabled(bool enabled) {
  if (QWidget* apply = controls_.Find(kIdApply)) apply->setEnabled(enabled);
}

}  // namespace tolvaren

/*
 * Keeps the tray icon's picture, menu and tooltip in step with the program and passes the tray's
 * signals on. Create has to come first, because picture and tooltip changes reach the tray only
 * while the icon exists. The two tooltip lines are stored separately, so that a change to one
 * rebuilds the text without losing the other.
 */
#include "app/tray_presence.h"

#include <QMenu>
#include <utility>

#include "files/language.h"
#include "files/paths.h"
#include "files/text_keys.h"
#include "device/presence_state.h"
#include "ui/control_ids.h"
#include "ui/menu_resources.h"
#include "ui/skin_catalog.h"

namespace tolvaren {
namespace {

QString Text(const TextKey& key, int languageIndex) { return QString::fromStdString(GetText(key, languageIndex)); }

}  // namespace

void TranslateTrayMenu(QMenu& popup, int languageIndex) {
  const std::pair<int, const TextKey*> items[] = {
      {kCmdOpen, &text::kTrayMenuOpen}, {kCmdAbout, &text::kTrayMenuAbout}, {kCmdExit, &text::kTrayMenuExit}};
  for (const auto& [command, key] : items) {
    // A command without an item in this popup is skipped.
    if (QAction* item = FindMenuItem(popup, command)) item->setText(Text(*key, languageIndex));
  }
}

TrayPresence::TrayPresence(QObject* parent) : QObject(parent) {
  connect(&tray_, &CTrayIcon::command, this, &TrayPresence::command);
  connect(&tray_, &CTrayIcon::trayAvailabilityChanged, this, &TrayPresence::availabilityChanged);
}

QIcon TrayPresence::IconPicture(int iconId) {
  return QIcon(QString::fromStdString((ProgramFolder() / TrayIconFile(iconId)).string()));
}

void TrayPresence::Create(QWidget* owner, int languageIndex) {
  languageIndex_ = languageIndex;
  // The menu is translated each time it opens, in the language of that moment.
  tray_.SetMenuCallback([this](QMenu& popup) { TranslateTrayMenu(popup, languageIndex_); });
  tray_.Create(owner, Text(text::kTrayTooltip, languageIndex_), IconPicture(kTrayIconAbsent), kTrayMenuId);
  currentIcon_ = kTrayIconAbsent;
}

void TrayPresence::Remove() {
  tray_.Remove();
  currentIcon_ = 0;
}

void TrayPresence::ShowIcon(int iconId) {
  if (iconId == currentIcon_ || !tray_.IsCreated()) return;
  // The id is recorded only when the tray took the picture, so after a failure a call with the
  // same id tries again.
  if (tray_.SetIcon(IconPicture(iconId))) currentIcon_ = iconId;
}

void TrayPresence::ShowJobLine(const QString& jobLine) {
  jobLine_ = jobLine;
  ShowTip();
}

void TrayPresence::ShowProfileLine(const QString& profileLine) {
  profileLine_ = profileLine;
  ShowTip();
}

void TrayPresence::ShowTip() {
  // A changed language index shows in the tooltip from the next call on. With profile line "A" and
  // an empty job line, the tip is the name, a line break and "A".
  QString tip = Text(text::kTrayTooltip, languageIndex_);
  for (const QString* line : {&profileLine_, &jobLine_}) {
    if (!line->isEmpty()) tip += QStringLiteral("\n") + *line;
  }
  if (tray_.IsCreated() && tray_.Tip() != tip) tray_.SetTip(tip);
}

}  // namespace tolvaren

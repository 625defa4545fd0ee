/*
 * Keeps one icon in the notification area and turns menu choices and double clicks into the
 * `command` signal. Create stores the picture, tip and id, and AddIcon builds a new
 * QSystemTrayIcon from them, so Hide can drop the tray object and Show can make it again. The menu
 * is kept apart from that object and survives hiding. While the icon exists, a timer runs
 * CheckTray to notice the area coming or going.
 */
#include "ui/tray_icon.h"

#include <QMenu>
#include <QWidget>
#include <utility>

#include "ui/menu_resources.h"

namespace tolvaren {

QString CutText(const QString& text, int limit) {
  if (text.size() <= limit) return text;
  qsizetype end = limit;
  // With a limit of 127, a high surrogate at index 126 would lose its other half, so the cut moves
  // back to 126 characters.
  if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end);
}

CTrayIcon::CTrayIcon(QObject* parent) : QObject(parent) {
  trayWatch_.setInterval(kTrayWatchMs);
  connect(&trayWatch_, &QTimer::timeout, this, &CTrayIcon::CheckTray);
}

CTrayIcon::~CTrayIcon() { Remove(); }

namespace {
std::optional<bool> trayAvailableOverride;
}  // namespace

bool CTrayIcon::TrayAvailable() {
  return trayAvailableOverride.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void CTrayIcon::OverrideTrayAvailable(std::optional<bool> available) { trayAvailableOverride = available; }

bool CTrayIcon::Create(QWidget* owner, const QString& tip, const QIcon& icon, int id) {
  if (!owner) return false;
  // The old tray object goes first, so none is left pointing at the menu that is reset below. The
  // default command and menu callback carry over to the new icon.
  Remove();
  owner_ = owner;
  id_ = id;
  icon_ = icon;
  tip_ = CutText(tip, kMaxTipLength);
  menu_.reset();
  menuMade_ = false;
  created_ = true;
  hidden_ = false;
  AddIcon();
  trayAvailable_ = TrayAvailable();
  trayWatch_.start();
  return true;
}

// The flag is set before loading, so an id without a menu resource is tried once, not on every
// click.
QMenu* CTrayIcon::Menu() {
  // Made with the first icon shown.
  if (created_ && !std::exchange(menuMade_, true)) MakeMenu();
  return menu_.get();
}

void CTrayIcon::MakeMenu() {
  menu_ = LoadMenu(id_);
  if (!menu_) return;
  connect(menu_.get(), &QMenu::aboutToShow, this, [this] { PreparedMenu(); });
  connect(menu_.get(), &QMenu::triggered, this, [this](QAction* action) {
    if (const int chosen = MenuItemCommand(action)) emit command(chosen);
  });
}

void CTrayIcon::AddIcon() {
  tray_ = std::make_unique<QSystemTrayIcon>(icon_);
  tray_->setToolTip(tip_);
  if (QMenu* menu = Menu()) tray_->setContextMenu(menu);
  connect(tray_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) { OnTrayNotification(id_, reason); });
  tray_->show();
}

void CTrayIcon::DeleteIcon() {
  if (!tray_) return;
  tray_->hide();
  tray_->disconnect(this);
  tray_.reset();
}

bool CTrayIcon::SetIcon(const QIcon& icon) {
  if (!created_) return false;
  // Stored even while hidden, because Show builds the next tray object from it.
  icon_ = icon;
  if (tray_) tray_->setIcon(icon);
  return true;
}

bool CTrayIcon::SetTip(const QString& tip) {
  if (!created_) return false;
  tip_ = CutText(tip, kMaxTipLength);
  if (tray_) tray_->setToolTip(tip_);
  return true;
}

void CTrayIcon::Remove() {
  trayWatch_.stop();
  if (!created_) return;
  DeleteIcon();
  created_ = false;
  hidden_ = false;
}

void CTrayIcon::Hide() {
  if (!created_ || hidden_) return;
  DeleteIcon();
  hidden_ = true;
}

void CTrayIcon::Show() {
  if (!created_ || !hidden_) return;
  AddIcon();
  hidden_ = false;
}

bool CTrayIcon::IsShown() const { return tray_ && tray_->isVisible(); }

int CTrayIcon::DefaultCommand() const {
  // With no command set, the first item's command stands in; without a menu or items the result is
  // 0, which sends nothing.
  if (defaultCommand_ != 0 || !menu_ || menu_->actions().isEmpty()) return defaultCommand_;
  return MenuItemCommand(menu_->actions().first());
}

QMenu* CTrayIcon::PreparedMenu() {
  if (!Menu()) return nullptr;
  // The default is marked before the callback runs, so the callback sees the finished menu and may
  // still change it.
  menu_->setDefaultAction(FindMenuItem(*menu_, DefaultCommand()));
  if (menuCallback_) menuCallback_(*menu_);
  BringOwnerToFront();
  return menu_.get();
}

int CTrayIcon::OnTrayNotification(int id, QSystemTrayIcon::ActivationReason reason) {
  if (id != id_ || !Menu()) return 0;
  if (reason == QSystemTrayIcon::DoubleClick) {
    BringOwnerToFront();
    if (const int chosen = DefaultCommand()) emit command(chosen);
  }
  // The right click's popup is shown by Qt (context menu, prepared on aboutToShow);
  // other clicks do nothing.
  return 1;
}

void CTrayIcon::BringOwnerToFront() const {
  QWidget* owner = owner_.data();
  if (owner && owner->isVisible()) owner->activateWindow();
}

void CTrayIcon::CheckTray() {
  const bool available = TrayAvailable();
  // Acts on changes only, so the signal isn't repeated at each tick.
  if (available == trayAvailable_) return;
  trayAvailable_ = available;
  // A new notification area knows nothing of us: add the icon again, with
  // the same tip and picture.
  if (available && created_ && !hidden_) {
    // Hide must come first, since Show does nothing unless the icon is hidden.
    Hide();
    Show();
  }
  emit trayAvailabilityChanged(available);
}

}  // namespace tolvaren

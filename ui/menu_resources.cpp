#include "ui/menu_resources.h"

namespace tolvaren {
namespace {

constexpr MenuItemResource kTrayMenu[] = {
    {kCmdOpen, "打开(&O)"},
    {kCmdAbout, "关于(&A)"},
    {kCmdExit, "退出(&x)"},
};
constexpr MenuItemResource kButtonMenu[] = {
    {kCmdRestore, "还原"},
    {kCmdBackup, "备份"},
    {kCmdUndo, "撤销"},
    {kCmdRedo, "重做"},
    {kCmdFollowRules, "按应用程序切换配置"},
};

}  // namespace

std::span<const MenuItemResource> MenuResource(int menuId) {
  switch (menuId) {
    case kTrayMenuId: return kTrayMenu;
    case kButtonMenuId: return kButtonMenu;
    default: return {};
  }
}

}  // namespace tolvaren

namespace tolvaren {

std::unique_ptr<QMenu> LoadMenu(int menuId) {
  const auto items = MenuResource(menuId);
  if (items.empty()) return nullptr;
  auto menu = std::make_unique<QMenu>();
  for (const MenuItemResource& item : items) {
    // The texts are UTF-8 and are passed with their length, since a string_view need not end in a
    // zero.
    QAction* action = menu->addAction(QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())));
    action->setData(item.command);
  }
  return menu;
}

int MenuItemCommand(const QAction* action) { return action ? action->data().toInt() : 0; }

QAction* FindMenuItem(const QMenu& menu, int command) {
  for (QAction* action : menu.actions()) {
    // Searching for 0 would also match an action that carries no data.
    if (MenuItemCommand(action) == command) return action;
  }
  return nullptr;
}

}  // namespace tolvaren

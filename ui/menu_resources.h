// The program's menus as resources: each menu number holds the items of its
// popup (command id and the resource text). Windows translate the texts
// through their menu callbacks before a menu is shown.
#pragma once

#include <QMenu>
#include <memory>
#include <span>
#include <string_view>

#include "ui/control_ids.h"

namespace tolvaren {

struct MenuItemResource {
  int command;
  std::string_view text;
};

// The popup of a menu resource; empty for a number that is no menu.
std::span<const MenuItemResource> MenuResource(int menuId);

// A popup with the resource's items; each action carries its command
// (MenuItemCommand). Nothing for a number that is no menu.
std::unique_ptr<QMenu> LoadMenu(int menuId);
int MenuItemCommand(const QAction* action);
// The item of a command, or nullptr.
QAction* FindMenuItem(const QMenu& menu, int command);

}  // namespace tolvaren

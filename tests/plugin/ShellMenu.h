#pragma once
// The shell's main menu as the plug-in finds it: five menus, the edit menu at index 1, each with one item.

#include <memory>
#include <string>

#include "kits/appkit/Menu.h"
#include "kits/appkit/MenuItem.h"

namespace plugin_test {

inline std::shared_ptr<appkit::Menu> shellMainMenu() {
  auto menu = std::make_shared<appkit::Menu>("", appkit::Menu::Kind::MenuBar);
  for (const char* title : {"Quellane", "Edit", "Image", "Window", "Help"}) {
    auto item = std::make_shared<appkit::MenuItem>(title);
    auto sub = std::make_shared<appkit::Menu>(title);
    sub->addItem(std::string(title) + " first", {});
    item->setSubmenu(sub);
    menu->addItem(item);
  }
  return menu;
}

}  // namespace plugin_test

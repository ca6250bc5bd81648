#pragma once
// The shell's main menu as the plug-in finds it: menus with one item each, the edit menu at index 1.

#include <memory>
#include <string>
#include <vector>

#include "kits/appkit/Menu.h"
#include "kits/appkit/MenuItem.h"

namespace plugin_test {

inline std::shared_ptr<appkit::Menu> shellMainMenu(const std::vector<std::string>& titles) {
  auto bar = std::make_shared<appkit::Menu>("", appkit::Menu::Kind::MenuBar);
  for (const std::string& title : titles) {
    auto item = std::make_shared<appkit::MenuItem>(title);
    auto sub = std::make_shared<appkit::Menu>(title);
    sub->addItem(title + " first", {});
    item->setSubmenu(sub);
    bar->addItem(item);
  }
  return bar;
}

}  // namespace plugin_test

/*
 * Keeps a list of shared items in step with the children of a GTK menu or menu bar: each insertion
 * and removal changes the widget, items_ and the item's menu_ pointer together. An item's menu_ is
 * what stops it from being in two menus and what lets its key equivalent reach update(). The main
 * menu and the accelerator group are shared by the whole program.
 */
#include "kits/appkit/Menu.h"

#include <gtk/gtk.h>

#include "kits/appkit/MenuItem.h"

namespace appkit {

namespace {
std::shared_ptr<Menu>& mainMenuSlot() {
  static std::shared_ptr<Menu> menu;
  return menu;
}
}  // namespace

Menu::Menu(const std::string& title, Kind kind)
    : title_(title), kind_(kind), shell_(kind == Kind::MenuBar ? gtk_menu_bar_new() : gtk_menu_new()) {
  g_object_ref_sink(shell_);
}

Menu::~Menu() {
  // Disconnected first, since the callback holds a raw pointer to this menu.
  if (showHandler_) g_signal_handler_disconnect(shell_, showHandler_);
  for (auto& item : items_) {
    item->menu_ = nullptr;
    // Destroying the shell would destroy its children too. Items may outlive the menu through
    // other shared pointers, so their widgets are taken out beforehand.
    gtk_container_remove(GTK_CONTAINER(shell_), item->widget());
  }
  items_.clear();
  gtk_widget_destroy(shell_);
  g_object_unref(shell_);
}

std::shared_ptr<MenuItem> Menu::itemAtIndex(int index) const {
  if (index < 0 || index >= numberOfItems()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

std::shared_ptr<MenuItem> Menu::itemWithTitle(const std::string& title) const {
  for (const auto& item : items_) {
    if (item->title() == title) return item;
  }
  return nullptr;
}

int Menu::indexOfItem(const MenuItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return static_cast<int>(i);
  }
  return -1;
}

bool Menu::insertItem(std::shared_ptr<MenuItem> item, int index) {
  if (!item || item->menu_ || index < 0 || index > numberOfItems()) return false;
  gtk_menu_shell_insert(GTK_MENU_SHELL(shell_), item->widget(), index);
  gtk_widget_show(item->widget());
  // Must come before the move below, which empties item.
  item->menu_ = this;
  items_.insert(items_.begin() + index, std::move(item));
  return true;
}

std::shared_ptr<MenuItem> Menu::addItem(const std::string& title, std::function<void()> action,
                                        const std::string& keyEquivalent) {
  auto item = std::make_shared<MenuItem>(title, std::move(action), keyEquivalent);
  addItem(item);
  return item;
}

void Menu::removeItemAtIndex(int index) {
  // This copy keeps the item alive until the end of the call, even if the list held its last
  // reference.
  auto item = itemAtIndex(index);
  if (!item) return;
  item->menu_ = nullptr;
  gtk_container_remove(GTK_CONTAINER(shell_), item->widget());
  items_.erase(items_.begin() + index);
}

// An item not in this menu gives index -1, for which removeItemAtIndex does nothing.
void Menu::removeItem(const MenuItem* item) { removeItemAtIndex(indexOfItem(item)); }

void Menu::setUpdateHandler(std::function<void(Menu&)> handler) {
  update_ = std::move(handler);
  // One connection is enough: it calls update(), which reads whatever handler is stored at that
  // moment.
  if (showHandler_) return;
  // The toolkit shows a menu's widget each time the menu pops up.
  showHandler_ = g_signal_connect(shell_, "show", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                                    static_cast<Menu*>(self)->update();
                                  }),
                                  this);
}

void Menu::update() {
  if (update_) update_(*this);
}

std::shared_ptr<Menu> Menu::mainMenu() { return mainMenuSlot(); }

void Menu::setMainMenu(std::shared_ptr<Menu> menu) { mainMenuSlot() = std::move(menu); }

GtkAccelGroup* Menu::acceleratorGroup() {
  static GtkAccelGroup* group = gtk_accel_group_new();
  return group;
}

}  // namespace appkit

#pragma once
// A menu (the stand-in for NSMenu): an ordered list of items over a GtkMenu, or a GtkMenuBar for the
// application's main menu. Items are inserted by index as in AppKit. The key equivalents of every menu share
// one accelerator group, which each window showing a menu bar attaches.

#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAccelGroup GtkAccelGroup;

namespace appkit {

class MenuItem;

class Menu {
 public:
  enum class Kind { Submenu, MenuBar };
  explicit Menu(const std::string& title = "", Kind kind = Kind::Submenu);
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  GtkWidget* widget() const { return shell_; }
  Kind kind() const { return kind_; }
  const std::string& title() const { return title_; }

  int numberOfItems() const { return static_cast<int>(items_.size()); }
  // Null for an index out of range.
  std::shared_ptr<MenuItem> itemAtIndex(int index) const;
  std::shared_ptr<MenuItem> itemWithTitle(const std::string& title) const;
  int indexOfItem(const MenuItem* item) const;  // -1 when not here
  // Inserts at 0..numberOfItems(); false (nothing changes) for another index, a null item, or an item that is
  // in a menu already.
  bool insertItem(std::shared_ptr<MenuItem> item, int index);
  bool addItem(std::shared_ptr<MenuItem> item) { return insertItem(std::move(item), numberOfItems()); }
  // Convenience: a new item with title, action and key equivalent, appended; returns it.
  std::shared_ptr<MenuItem> addItem(const std::string& title, std::function<void()> action,
                                    const std::string& keyEquivalent = "");
  void removeItemAtIndex(int index);
  void removeItem(const MenuItem* item);

  // Runs each time the menu opens, before it shows (NSMenuDelegate's menuNeedsUpdate:), and each time a key
  // equivalent of one of its items comes, before the key acts: the place to set its items' states, so a key
  // follows the state of the moment, not the one the menu last showed. update() runs it now.
  void setUpdateHandler(std::function<void(Menu&)> handler);
  void update();

  // The application's main menu (a menu bar; null until the shell sets one). Main thread.
  static std::shared_ptr<Menu> mainMenu();
  static void setMainMenu(std::shared_ptr<Menu> menu);
  // The accelerator group of all key equivalents.
  static GtkAccelGroup* acceleratorGroup();

 private:
  std::string title_;
  Kind kind_;
  GtkWidget* shell_;
  std::vector<std::shared_ptr<MenuItem>> items_;
  std::function<void(Menu&)> update_;
  unsigned long showHandler_ = 0;
};

}  // namespace appkit

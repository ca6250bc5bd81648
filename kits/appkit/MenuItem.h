#pragma once
// One item of a menu (the stand-in for NSMenuItem): a GtkMenuItem with a title, an action, an optional
// submenu and an optional key equivalent. The Command key of a key equivalent is Ctrl here; an upper-case
// letter adds Shift, as in AppKit ("z" is Ctrl+Z, "Z" is Ctrl+Shift+Z).

#include <functional>
#include <memory>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace appkit {

class Menu;

class MenuItem {
 public:
  explicit MenuItem(const std::string& title, std::function<void()> action = {},
                    const std::string& keyEquivalent = "");
  static std::shared_ptr<MenuItem> separatorItem();
  ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  GtkWidget* widget() const { return widget_; }
  bool isSeparatorItem() const { return separator_; }

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  const std::string& keyEquivalent() const { return keyEquivalent_; }
  // The toolkit's key and modifier mask of the key equivalent (0, 0 when it has none).
  unsigned acceleratorKey() const { return accelKey_; }
  unsigned acceleratorMods() const { return accelMods_; }

  void setAction(std::function<void()> action) { action_ = std::move(action); }
  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }
  void setTag(int tag) { tag_ = tag; }
  int tag() const { return tag_; }

  // The item then opens the menu instead of running an action.
  void setSubmenu(std::shared_ptr<Menu> submenu);
  const std::shared_ptr<Menu>& submenu() const { return submenu_; }
  bool hasSubmenu() const { return submenu_ != nullptr; }
  // The menu holding this item (null when none).
  Menu* menu() const { return menu_; }

  // Runs the action as a click would; false when the item is disabled, a separator or has no action.
  bool performAction();

 private:
  struct SeparatorTag {};
  explicit MenuItem(SeparatorTag);
  friend class Menu;
  static void onActivate(GtkWidget*, void* self);
  static int onCanActivateAccelerator(GtkWidget* widget, unsigned signalId, void* self);
  // Whether the item is enabled now, its menu's update handler asked first: a key equivalent acts on that.
  bool validateForKey();
  void installAccelerator();

  GtkWidget* widget_;
  bool separator_ = false;
  std::string title_;
  std::string keyEquivalent_;
  unsigned accelKey_ = 0;
  unsigned accelMods_ = 0;
  std::function<void()> action_;
  bool enabled_ = true;
  int tag_ = 0;
  std::shared_ptr<Menu> submenu_;
  Menu* menu_ = nullptr;
};

}  // namespace appkit

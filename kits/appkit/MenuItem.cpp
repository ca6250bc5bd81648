#include "kits/appkit/MenuItem.h"

#include <gtk/gtk.h>

#include <cctype>

#include "kits/appkit/Menu.h"

namespace appkit {

MenuItem::MenuItem(const std::string& title, std::function<void()> action, const std::string& keyEquivalent)
    : widget_(gtk_menu_item_new_with_label(title.c_str())),
      title_(title),
      keyEquivalent_(keyEquivalent),
      action_(std::move(action)) {
  g_object_ref_sink(widget_);
  g_signal_connect(widget_, "activate", G_CALLBACK(onActivate), this);
  installAccelerator();
}

MenuItem::MenuItem(SeparatorTag) : widget_(gtk_separator_menu_item_new()), separator_(true) {
  g_object_ref_sink(widget_);
}

std::shared_ptr<MenuItem> MenuItem::separatorItem() {
  return std::shared_ptr<MenuItem>(new MenuItem(SeparatorTag{}));
}

MenuItem::~MenuItem() {
  g_signal_handlers_disconnect_by_data(widget_, this);
  if (accelKey_) {
    gtk_widget_remove_accelerator(widget_, Menu::acceleratorGroup(), accelKey_, GdkModifierType(accelMods_));
  }
  if (submenu_) gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget_), nullptr);
  gtk_widget_destroy(widget_);
  g_object_unref(widget_);
}

void MenuItem::installAccelerator() {
  if (keyEquivalent_.empty()) return;
  // One character: a letter, digit or sign. An upper-case letter means Shift with that letter.
  const unsigned char c = static_cast<unsigned char>(keyEquivalent_[0]);
  unsigned mods = GDK_CONTROL_MASK;
  unsigned key;
  if (std::isupper(c)) {
    mods |= GDK_SHIFT_MASK;
    key = gdk_unicode_to_keyval(static_cast<guint32>(std::tolower(c)));
  } else {
    key = gdk_unicode_to_keyval(c);
  }
  if (!key || (key & 0x01000000)) return;  // no key symbol of its own: no accelerator
  accelKey_ = key;
  accelMods_ = mods;
  gtk_widget_add_accelerator(widget_, "activate", Menu::acceleratorGroup(), key, GdkModifierType(mods),
                             GTK_ACCEL_VISIBLE);
  g_signal_connect(widget_, "can-activate-accel", G_CALLBACK(onCanActivateAccelerator), this);
}

bool MenuItem::validateForKey() {
  if (menu_) menu_->update();
  return enabled_;
}

int MenuItem::onCanActivateAccelerator(GtkWidget* widget, unsigned signalId, void* self) {
  // The toolkit would refuse the key of an item it last showed grey, though that state is only set when the menu
  // opens: the item's state is taken now instead, and the rest of the toolkit's test (the item shown in its
  // menu, the menu's title enabled, the bar on screen) is kept.
  auto* item = static_cast<MenuItem*>(self);
  GtkWidget* parent = gtk_widget_get_parent(widget);
  return item->validateForKey() && gtk_widget_get_visible(widget) && parent &&
         gtk_widget_can_activate_accel(parent, signalId);
}

void MenuItem::setTitle(const std::string& title) {
  title_ = title;
  if (!separator_) gtk_menu_item_set_label(GTK_MENU_ITEM(widget_), title.c_str());
}

void MenuItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  gtk_widget_set_sensitive(widget_, enabled);
}

void MenuItem::setSubmenu(std::shared_ptr<Menu> submenu) {
  if (separator_ || submenu == submenu_) return;
  if (submenu && submenu->kind() != Menu::Kind::Submenu) return;
  if (submenu_) gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget_), nullptr);
  submenu_ = std::move(submenu);
  if (submenu_) gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget_), submenu_->widget());
}

bool MenuItem::performAction() {
  if (separator_ || !enabled_ || !action_) return false;
  // A copy: the action may replace or remove this item.
  std::function<void()> action = action_;
  action();
  return true;
}

void MenuItem::onActivate(GtkWidget*, void* self) {
  auto* item = static_cast<MenuItem*>(self);
  if (item->submenu_) return;  // opening a submenu runs nothing
  item->performAction();
}

}  // namespace appkit

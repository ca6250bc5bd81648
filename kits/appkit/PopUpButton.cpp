#include "kits/appkit/PopUpButton.h"

#include <gtk/gtk.h>

namespace appkit {

PopUpButton::PopUpButton(const Rect& frame) : Control(gtk_combo_box_text_new(), frame) {
  g_signal_connect(widget(), "changed", G_CALLBACK(onChanged), this);
}

void PopUpButton::addItemWithTitle(const std::string& title) {
  programmatic_ = true;
  gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(widget()), title.c_str());
  titles_.push_back(title);
  // AppKit selects the first item of a pop-up that had none.
  if (indexOfSelectedItem() < 0) gtk_combo_box_set_active(GTK_COMBO_BOX(widget()), 0);
  programmatic_ = false;
}

void PopUpButton::addItemsWithTitles(const std::vector<std::string>& titles) {
  for (const auto& t : titles) addItemWithTitle(t);
}

void PopUpButton::removeAllItems() {
  programmatic_ = true;
  gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(widget()));
  titles_.clear();
  programmatic_ = false;
}

void PopUpButton::selectItemAtIndex(int index) {
  programmatic_ = true;
  gtk_combo_box_set_active(GTK_COMBO_BOX(widget()), index >= 0 && index < numberOfItems() ? index : -1);
  programmatic_ = false;
}

void PopUpButton::selectItemWithTitle(const std::string& title) {
  for (size_t i = 0; i < titles_.size(); ++i) {
    if (titles_[i] == title) return selectItemAtIndex(static_cast<int>(i));
  }
  selectItemAtIndex(-1);
}

int PopUpButton::indexOfSelectedItem() const { return gtk_combo_box_get_active(GTK_COMBO_BOX(widget())); }

std::string PopUpButton::titleOfSelectedItem() const {
  const int i = indexOfSelectedItem();
  return i >= 0 && i < numberOfItems() ? titles_[static_cast<size_t>(i)] : std::string();
}

void PopUpButton::performSelectItem(int index) {
  if (index < 0 || index >= numberOfItems() || !isEnabled()) return;
  if (index == indexOfSelectedItem()) {
    // Picking the selected item again changes nothing in the toolkit, but AppKit still sends the action.
    if (action_) {
      auto action = action_;
      action(*this);
    }
    return;
  }
  // Through the toolkit, so the change arrives exactly as a user's pick does.
  gtk_combo_box_set_active(GTK_COMBO_BOX(widget()), index);
}

void PopUpButton::onChanged(GtkWidget*, void* self) {
  auto* p = static_cast<PopUpButton*>(self);
  if (p->programmatic_ || !p->action_) return;
  auto action = p->action_;
  action(*p);
}

}  // namespace appkit

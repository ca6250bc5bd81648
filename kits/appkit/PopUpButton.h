#pragma once
// A pop-up button (the stand-in for NSPopUpButton): a list of titled items, one selected. The action runs
// when the user picks an item, not when the program selects one.

#include <functional>
#include <string>
#include <vector>

#include "kits/appkit/Control.h"

namespace appkit {

class PopUpButton : public Control {
 public:
  explicit PopUpButton(const Rect& frame = Rect());

  void addItemWithTitle(const std::string& title);
  void addItemsWithTitles(const std::vector<std::string>& titles);
  void removeAllItems();
  int numberOfItems() const { return static_cast<int>(titles_.size()); }
  const std::vector<std::string>& itemTitles() const { return titles_; }
  // Out of range selects nothing (-1).
  void selectItemAtIndex(int index);
  void selectItemWithTitle(const std::string& title);
  int indexOfSelectedItem() const;
  // "" when nothing is selected.
  std::string titleOfSelectedItem() const;

  void setAction(std::function<void(PopUpButton&)> action) { action_ = std::move(action); }
  // Selects the item and runs the action as a user's choice does (tests, key navigation).
  void performSelectItem(int index);

 private:
  static void onChanged(GtkWidget*, void* self);
  std::vector<std::string> titles_;
  std::function<void(PopUpButton&)> action_;
  bool programmatic_ = false;
};

}  // namespace appkit

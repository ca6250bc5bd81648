// The plug-in's commands in the application's main menu.
#include <algorithm>
#include <cstdio>

#include "kits/appkit/Menu.h"
#include "kits/appkit/MenuItem.h"
#include "plugin/ImageMattingView.h"

namespace plugin {

void ImageMattingView::installMenus() {
  std::shared_ptr<appkit::Menu> main = appkit::Menu::mainMenu();
  // The shell's menu: the edit menu at index 1 and at least three items.
  if (!main || main->numberOfItems() < 3) {
    fprintf(stderr, "Background blur: the main menu has no place for the plug-in's commands\n");
    return;
  }
  auto insert = [this](const std::shared_ptr<appkit::Menu>& menu, std::shared_ptr<appkit::MenuItem> item, int index) {
    // A shorter menu than the shell's gets the item at its end.
    if (menu->insertItem(item, std::min(index, menu->numberOfItems()))) installed_.emplace_back(menu, item);
  };

  auto file = std::make_shared<appkit::Menu>("File");
  file->addItem("Open...", [this] { onOpen(); }, "o");
  file->addItem("Save...", [this] { onSave(); }, "s");
  auto fileItem = std::make_shared<appkit::MenuItem>("File");
  fileItem->setSubmenu(file);
  insert(main, fileItem, main->numberOfItems() - 3);

  std::shared_ptr<appkit::Menu> edit = main->itemAtIndex(1)->submenu();
  if (edit) {
  insert(edit, std::make_shared<appkit::MenuItem>("Undo", [this] { onUndo(); }, "z"), 1);
  insert(edit, std::make_shared<appkit::MenuItem>("Redo", [this] { onRedo(); }, "Z"), 2);
  insert(edit, appkit::MenuItem::separatorItem(), 3);
  insert(edit, std::make_shared<appkit::MenuItem>("Copy to Clipboard", [this] { onCopyToClipboard(); }, "c"), 4);
  insert(edit, std::make_shared<appkit::MenuItem>("Paste", [this] { onPaste(); }, "v"), 5);
  } else {
    fprintf(stderr, "Background blur: the main menu has no edit menu at its second place\n");
  }

  auto view = std::make_shared<appkit::Menu>("View");
  view->addItem("Zoom Out", [this] { onZoomOut(); }, "-");
  view->addItem("Zoom In", [this] { onZoomIn(); }, "+");
  view->addItem(appkit::MenuItem::separatorItem());
  view->addItem("Zoom to Fit", [this] { onFitToView(); }, "0");
  view->addItem("Normal View", [this] { onNormalView(); }, "1");
  auto viewItem = std::make_shared<appkit::MenuItem>("View");
  viewItem->setSubmenu(view);
  insert(main, viewItem, main->numberOfItems() - 2);
}

void ImageMattingView::removeMenus() {
  // The items' actions call this view: they leave the menus with it.
  for (auto it = installed_.rbegin(); it != installed_.rend(); ++it) it->first->removeItem(it->second.get());
  installed_.clear();
}

}  // namespace plugin

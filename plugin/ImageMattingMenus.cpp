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
  auto undo = std::make_shared<appkit::MenuItem>("Undo", [this] { onUndo(); }, "z");
  auto redo = std::make_shared<appkit::MenuItem>("Redo", [this] { onRedo(); }, "Z");
  insert(edit, undo, 1);
  insert(edit, redo, 2);
  // Shown as the Document menu shows its Undo and Redo: enabled exactly when there is a mark to take back or
  // bring back. Their keys ask the same when they come, whatever the menu showed when it was last open.
  std::weak_ptr<appkit::MenuItem> weakUndo = undo, weakRedo = redo;
  editMenu_ = edit;
  edit->setUpdateHandler([this, weakUndo, weakRedo](appkit::Menu&) {
    if (auto item = weakUndo.lock()) item->setEnabled(canUndoMark());
    if (auto item = weakRedo.lock()) item->setEnabled(canRedoMark());
  });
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
  if (auto edit = editMenu_.lock()) edit->setUpdateHandler({});
  editMenu_.reset();
  for (auto it = installed_.rbegin(); it != installed_.rend(); ++it) it->first->removeItem(it->second.get());
  installed_.clear();
}

}  // namespace plugin

/*
 * Builds the whole menu bar once and hands it to the caller, with every command a small closure
 * that calls the application controller. Each top-level menu is made by the same helper, hung on
 * the bar in the order of the calls, and then filled through a reference. The closures hold the
 * controller by reference, so it must outlive the menu. Only undo and redo have a state that is
 * refreshed later, by the Document menu's update handler.
 */
#include "app/MainMenu.h"

#include "app/AppController.h"
#include "kits/appkit/MenuItem.h"

namespace app {

namespace {

// The returned pointer is gone at the end of the caller's statement; the submenu reference taken
// from it stays usable only as long as the bar holds the item and the item its menu.
std::shared_ptr<appkit::MenuItem> submenuItem(appkit::Menu& bar, const std::string& title) {
  auto menu = std::make_shared<appkit::Menu>(title);
  auto item = std::make_shared<appkit::MenuItem>(title);
  item->setSubmenu(menu);
  bar.addItem(item);
  return item;
}

}  // namespace

std::shared_ptr<appkit::Menu> makeMainMenu(AppController& c) {
  const std::string name = AppController::kProgramName;
  auto bar = std::make_shared<appkit::Menu>("", appkit::Menu::Kind::MenuBar);

  auto& program = *submenuItem(*bar, name)->submenu();
  program.addItem("About " + name, [&c] { c.showAbout(); });
  program.addItem(appkit::MenuItem::separatorItem());
  program.addItem("Hide " + name, [&c] { c.hideWindow(); }, "h");
  program.addItem("Quit " + name, [&c] { c.quit(); }, "q");

  auto& edit = *submenuItem(*bar, "Edit")->submenu();
  edit.addItem("Import Image…", [&c] { c.importImageButtonPressed(); }, "i");

  auto& document = *submenuItem(*bar, "Document")->submenu();
  // The document's undo and redo (layers, strokes, background); while the plug-in holds a photo they are its
  // marks' undo and redo, as Edit's Undo and Redo with their keys are, and end at the photo's import.
  auto undo = document.addItem("Undo Document Change", [&c] { c.undo(); });
  auto redo = document.addItem("Redo Document Change", [&c] { c.redo(); });
  // The handler copies undo and redo because these locals end with this function, while the
  // handler runs later with the menu.
  document.setUpdateHandler([&c, undo, redo](appkit::Menu&) {
    undo->setEnabled(c.canUndo());
    redo->setEnabled(c.canRedo());
  });
  document.addItem(appkit::MenuItem::separatorItem());
  document.addItem("New Image", [&c] { c.newImageButtonPressed(); }, "n");
  document.addItem(appkit::MenuItem::separatorItem());
  document.addItem("Save", [&c] { c.saveButtonPressed(); });
  document.addItem("Save As…", [&c] { c.saveAsButtonPressed(); }, "S");

  auto& window = *submenuItem(*bar, "Window")->submenu();
  window.addItem("Full Screen", [&c] { c.toggleFullScreen(); }, "f");
  window.addItem("Exit Full Screen", [&c] { c.exitFullScreen(); });
  window.addItem(appkit::MenuItem::separatorItem());
  window.addItem("Canvas Drag Tool", [&c] { c.canvasZoomButtonPressed(); });
  window.addItem("Move Canvas Left", [&c] { c.canvasPan(AppController::Pan::Left); });
  window.addItem("Move Canvas Right", [&c] { c.canvasPan(AppController::Pan::Right); });
  window.addItem("Move Canvas Up", [&c] { c.canvasPan(AppController::Pan::Up); });
  window.addItem("Move Canvas Down", [&c] { c.canvasPan(AppController::Pan::Down); });

  auto& help = *submenuItem(*bar, "Help")->submenu();
  help.addItem(name + " Help", [&c] { c.showHelp(); });
  help.addItem("Rate " + name + "…", [&c] { c.rateApp(); });
  return bar;
}

}  // namespace app

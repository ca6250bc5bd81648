#pragma once
// The application's main menu: Quellane (About, Hide, Quit), Edit (Import Image… first), Document (Save,
// Save As…), Window (Full Screen and the four canvas pans) and Help. The plug-in inserts its File and View
// menus by index and its edit items at 1 to 5 of the Edit menu, so Edit stays at index 1 and at least three
// items follow the place of File. Key equivalents leave free every key the plug-in's items use (o, s, z, Z,
// c, v, -, +, 0, 1).

#include <memory>

#include "kits/appkit/Menu.h"

namespace app {

class AppController;

std::shared_ptr<appkit::Menu> makeMainMenu(AppController& controller);

}  // namespace app

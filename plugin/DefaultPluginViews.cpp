#include "kits/appkit/OpenGLView.h"
#include "kits/appkit/Window.h"
#include "plugin/PluginOverlay.h"
#include "plugin/PluginViews.h"

namespace plugin {

// The parent window the shell hands over is its main window, whose content view is the OpenGL view that the
// overlay lies on; without one there is nothing to put the widgets over.
std::unique_ptr<PluginViews> makeDefaultPluginViews(ImageMattingController&, void* parentWindow) {
  auto* window = static_cast<appkit::Window*>(parentWindow);
  if (!window || !dynamic_cast<appkit::OpenGLView*>(window->contentView())) return nullptr;
  return std::make_unique<PluginOverlay>(window);
}

}  // namespace plugin

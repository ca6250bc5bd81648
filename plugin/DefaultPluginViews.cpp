#include "kits/appkit/OpenGLView.h"
#include "kits/appkit/Window.h"
#include "plugin/ImageMattingController.h"
#include "plugin/PluginOverlay.h"
#include "plugin/PluginViews.h"
#include "plugin/ShowImagePreview.h"
#include "plugin/ShowImageView.h"

namespace plugin {

namespace {

// The overlay with the program's preview in its slot and the main view's commands on the session.
class DefaultPluginViews : public PluginOverlay {
 public:
  DefaultPluginViews(appkit::Window* window, const std::string& privateFolder) : PluginOverlay(window) {
    mattingView().setPrivateFolder(privateFolder);
    mattingView().setShowImageView(&preview_);
    preview_.setScrollHandler([this](const appkit::Event& e) { scribbleView().scrollWheel(e); });
    setPreview(&slot_);
  }
  ~DefaultPluginViews() override {
    setPreview(nullptr);
    mattingView().setShowImageView(nullptr);
  }

  void connect(ScribbleSession& session) override {
    PluginOverlay::connect(session);
    preview_.setScribbleView(scribbleSide());
  }
  void disconnect() override {
    preview_.setScribbleView(nullptr);
    PluginOverlay::disconnect();
  }

 private:
  ShowImageView preview_;
  ShowImagePreview slot_{preview_};
};

}  // namespace

// The parent window the shell hands over is its main window, whose content view is the OpenGL view that the
// overlay lies on; without one there is nothing to put the widgets over.
std::unique_ptr<PluginViews> makeDefaultPluginViews(ImageMattingController& controller, void* parentWindow) {
  auto* window = static_cast<appkit::Window*>(parentWindow);
  if (!window || !dynamic_cast<appkit::OpenGLView*>(window->contentView())) return nullptr;
  return std::make_unique<DefaultPluginViews>(window, controller.privateFolder());
}

}  // namespace plugin

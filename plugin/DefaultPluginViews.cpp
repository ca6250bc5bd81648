#include "plugin/PluginViews.h"

namespace plugin {

// The overlay window and its widgets come here once they exist; until then the plug-in runs without views
// (its work is done, nothing is shown).
std::unique_ptr<PluginViews> makeDefaultPluginViews(ImageMattingController&, void*) { return nullptr; }

}  // namespace plugin

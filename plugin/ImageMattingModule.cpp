/*
 * Adapts a flat table of function pointers to ImageMattingController objects. A caller takes the
 * record from getPlugin, creates an instance through it and hands that pointer back to the other
 * entries, which cast it and forward the call. The int entries answer -1 for a null instance and 0
 * otherwise, whatever the controller made of the call. No instance is remembered here, so the
 * caller keeps the pointer until it passes it to the destroy entry.
 */
#include "plugin/ImageMattingModule.h"

#include "kits/appkit/Trace.h"
#include "plugin/ImageMattingController.h"

using plugin::ImageMattingController;

namespace {

// The cast is unchecked: the pointer must come from createPluginImageMatting and must not have
// been destroyed yet.
ImageMattingController* controllerOf(void* instance) { return static_cast<ImageMattingController*>(instance); }

// The module's one record, for the whole process.
QV_PLUGIN_MODULE& pluginImageMatting() {
  // Zeroed on first use, so a field that getPlugin does not set reads as zero.
  static QV_PLUGIN_MODULE record{};
  return record;
}

}  // namespace

QV_PLUGIN_MODULE* getPlugin() {
  QV_PLUGIN_MODULE& m = pluginImageMatting();
  m.pfnCreate = createPluginImageMatting;
  m.pfnDestroy = destoryPluginImageMatting;
  m.pfnRun = runPluginImageMatting;
  m.pfnStop = stopPluginImageMatting;
  m.pfnUndo = undoPluginImageMatting;
  m.pfnRedo = redoPluginImageMatting;
  m.pfnPlay = playPluginImageMatting;
  m.pfnIsActive = isActivePluginImageMatting;
  m.pfnGetVersion = getVersionImageMatting;
  m.pfnGetPluginID = getPluginIDImageMatting;
  m.pfnGetPluginName = getPluginNameImageMatting;
  return &m;
}

void* createPluginImageMatting(void* document, void* parentWindow) {
  return new ImageMattingController(document, parentWindow);
}

int destoryPluginImageMatting(void* instance) {
  if (!instance) return -1;
  delete controllerOf(instance);
  return 0;
}

int runPluginImageMatting(void* instance) {
  if (!instance) return -1;
  controllerOf(instance)->run();
  return 0;
}

int stopPluginImageMatting(void* instance) {
  if (!instance) return -1;
  appkit::traceMark("plugin-stop");
  controllerOf(instance)->stop();
  return 0;
}

int undoPluginImageMatting(void* instance, void* event) {
  if (!instance) return -1;
  controllerOf(instance)->undo(event);
  return 0;
}

int redoPluginImageMatting(void* instance, void* event) {
  if (!instance) return -1;
  controllerOf(instance)->redo(event);
  return 0;
}

int playPluginImageMatting(void* instance, void* data) {
  if (!instance) return -1;
  controllerOf(instance)->play(data);
  return 0;
}

// A null instance counts as active, while the other queries answer null or 0 for it.
bool isActivePluginImageMatting(void* instance) { return instance ? controllerOf(instance)->isActive() : true; }

const char* getVersionImageMatting(void* instance) {
  return instance ? controllerOf(instance)->getPluginVersion() : nullptr;
}

QV_PLUGIN_ID getPluginIDImageMatting(void* instance) {
  return instance ? controllerOf(instance)->getPluginID() : 0;
}

const char* getPluginNameImageMatting(void* instance) {
  return instance ? controllerOf(instance)->getPluginName() : nullptr;
}

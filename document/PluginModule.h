#pragma once
// The record through which a plug-in module offers itself to a document: twelve pointer-size words in a fixed
// order, passed by value; the document calls its functions by position.

typedef int QV_PLUGIN_ID;

struct QV_PLUGIN_MODULE {
  void* hPlugin;  // the instance made by pfnCreate; the module leaves it empty
  void* (*pfnCreate)(void* document, void* parentWindow);
  int (*pfnDestroy)(void* instance);
  int (*pfnRun)(void* instance);
  int (*pfnStop)(void* instance);
  int (*pfnUndo)(void* instance, void* event);
  int (*pfnRedo)(void* instance, void* event);
  int (*pfnPlay)(void* instance, void* data);
  bool (*pfnIsActive)(void* instance);
  const char* (*pfnGetVersion)(void* instance);
  QV_PLUGIN_ID (*pfnGetPluginID)(void* instance);
  const char* (*pfnGetPluginName)(void* instance);
};
static_assert(sizeof(QV_PLUGIN_MODULE) == 12 * sizeof(void*), "a plug-in module record is twelve words");

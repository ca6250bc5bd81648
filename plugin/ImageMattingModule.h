#pragma once
// The plug-in module's flat entry points: getPlugin fills the module record that the shell registers with a
// document, and the eleven functions behind it forward to one ImageMattingController per instance.

#include "document/PluginModule.h"

// Fills words 1 to 11 of the module's one record (word 0 untouched) and returns it; the same record every time.
QV_PLUGIN_MODULE* getPlugin();

void* createPluginImageMatting(void* document, void* parentWindow);
int destoryPluginImageMatting(void* instance);
int runPluginImageMatting(void* instance);
int stopPluginImageMatting(void* instance);
int undoPluginImageMatting(void* instance, void* event);
int redoPluginImageMatting(void* instance, void* event);
int playPluginImageMatting(void* instance, void* data);
bool isActivePluginImageMatting(void* instance);
const char* getVersionImageMatting(void* instance);
QV_PLUGIN_ID getPluginIDImageMatting(void* instance);
const char* getPluginNameImageMatting(void* instance);

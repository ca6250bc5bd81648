#pragma once
// The engine's application object of the program: its launch sets up the director on the GL view and runs
// the scene holding the main view; its other operations are the AppKit side's doorway to the engine side.

#include "app/MainView.h"
#include "engine/platform/CCApplication.h"

namespace app {

class AppDelegate : private stage2d::CCApplication {
 public:
  AppDelegate(const DrawView::ContextGuard& guard, WorkingCopyStart start);
  ~AppDelegate() override;

  // Launch (through CCApplication::run, which then starts the frame timer). False when the working document
  // could not be opened; the frame timer does not start then.
  bool launch();
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;

  // Takes the main view out of the scene and releases it: the drawing view closes the plug-in and the document.
  void closeDocument();

  MainView* mainView() const { return m_pMainView; }

  void undo();
  void redo();

  // ---- the editor's panels, tools and layer requests, forwarded to the main view (AppDelegateEditor.cpp) ----
  void showToolPanel(bool show);
  void showColorPanel(bool show);
  void showLayerPanel(bool show);
  void showPropertyPanel(bool show);
  bool isToolPanelShow() const;
  bool isColorPanelShow() const;
  bool isLayerPanelShow() const;
  bool isPropertyPanelShow() const;
  OpenResult importBackgroundImage(const char* path);
  void layerZoomLeft();
  void layerZoomRight();
  void layerZoomUp();
  void layerZoomDown();
  int toolSelection();
  int toolBrush();
  int toolEraser();
  int toolText();
  int toolImage();
  int toolPlay();
  int toolPickColor();
  int toolCanvasZoom();
  int clearLayer();
  int applyTransform(bool apply);

 private:
  DrawView::ContextGuard m_guard;
  WorkingCopyStart m_start;
  MainView* m_pMainView = nullptr;
  bool m_launched = false;
};

}  // namespace app

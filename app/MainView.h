#pragma once
// The root layer of the engine scene: it creates and holds the drawing view, routes the engine notifications
// of the shell to it, and forwards the application's menu and file requests.

#include "app/DrawView.h"
#include "engine/scene/CCLayer.h"

namespace app {

class MainView : public stage2d::CCLayer {
 public:
  // Not autoreleased; null when the layer or its drawing view cannot be made.
  static MainView* create(const DrawView::ContextGuard& guard, WorkingCopyStart start = WorkingCopyStart::Fresh);
  ~MainView() override;

  DrawView* drawView() const { return m_pDrawView; }

  void onUndo(stage2d::CCObject* = nullptr);
  void onRedo(stage2d::CCObject* = nullptr);
  void newImage();
  OpenResult openImage(const char* path);
  // Copies the picture into the Documents folder under a time-based name and adds the copy as a layer.
  OpenResult importImage(const char* path);
  bool doesNeedSave() const;
  void setNeedSave(bool need);
  const char* getTempFilePath() const;
  void setSaveFilePath(const char* path);
  const char* getSaveFilePath() const;
  void canvasZoomLeft();
  void canvasZoomRight();
  void canvasZoomUp();
  void canvasZoomDown();
  int registPlugin(const QV_PLUGIN_MODULE* module, void* parentWindow);
  int runPlugin(QV_PLUGIN_ID id);

  // The name the picture copy gets in the Documents folder for a picture at path, at time t.
  static std::string pictureCopyPath(const std::string& documents, const std::string& path, double t);

 private:
  MainView() = default;
  bool init(const DrawView::ContextGuard& guard, WorkingCopyStart start);
  void addObservers();
  void removeObservers();

  DrawView* m_pDrawView = nullptr;
};

}  // namespace app

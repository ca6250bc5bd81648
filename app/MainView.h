#pragma once
// The root layer of the engine scene: it creates and holds the drawing view, routes the engine notifications
// of the shell and of the editor's panels and bars, forwards the application's menu and file requests, keeps
// a slot for each editor panel and bar, shows and hides them, and switches the drawing view's tool.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/DrawView.h"
#include "editor/CIPanel.h"
#include "engine/scene/CCLayer.h"

namespace stage2d {
class CCSprite;
}
class ToolPanel;
class ColorPanel;
class LayerPanel;
class BrushesBar;
class ImageFiltersBar;
class BackgroundPanel;
class AddBrushPanel;
class LayerPosBar;
class TransformBar;
class TextBar;
class ZoomBar;
class EraserBar;
class PointBezierPathPanel;
class ImageFiltersNamePanel;
class PlayBar;
class PlayView;
class TextAdvancedFeaturesPanel;

namespace app {

class MainView : public stage2d::CCLayer, public CIPanelDelegate, public DrawViewParent {
 public:
  // Child tags the main view relies on; a scene that constructs the panels and bars gives them these.
  enum Tag {
    kTagBackgroundPanel = 101,
    kTagAddBrushPanel = 102,
    kTagPathPanel = 106,
    kTagTextFeaturesPanel = 107,
    kTagFilterNamePanel = 108,
    kTagBrushesBar = 201,
    kTagZoomBar = 202,
    kTagTextBar = 203,
    kTagEraserBar = 204,
    kTagPlayBar = 205,
    kTagImageFiltersBar = 206,
    kTagTransformBar = 207,
    kTagLayerPosBar = 208,
    kTagTextCaret = 1000,
  };

  // Not autoreleased; null when the layer or its drawing view cannot be made.
  static MainView* create(const DrawView::ContextGuard& guard, WorkingCopyStart start = WorkingCopyStart::Fresh);
  ~MainView() override;

  DrawView* drawView() const { return m_pDrawView; }
  // The view's size changed (the director's visible size is the new one): the canvas fills it again.
  void viewSizeChanged();

  // The engine-notification routing. Targets are read at registration: after storing a panel or bar in its
  // slot, register again (removeObservers, then addObservers) for its rows to reach it.
  void addObservers();
  void removeObservers();

  // ---- forwarders to the drawing view ----
  void onUndo(stage2d::CCObject* = nullptr);
  void onRedo(stage2d::CCObject* = nullptr);
  void newImage();
  OpenResult openImage(const char* path);
  // Copies the picture into the Documents folder under a time-based name and adds the copy as a layer.
  OpenResult importImage(const char* path);
  // Copies the picture into the Documents folder likewise and makes the copy the canvas background.
  OpenResult importBackgroundImage(const char* path);
  bool doesNeedSave() const;
  void setNeedSave(bool need);
  const char* getTempFilePath() const;
  void setSaveFilePath(const char* path);
  const char* getSaveFilePath() const;
  void canvasZoomLeft();
  void canvasZoomRight();
  void canvasZoomUp();
  void canvasZoomDown();
  void layerZoomLeft();
  void layerZoomRight();
  void layerZoomUp();
  void layerZoomDown();
  int clearLayer();
  int applyTransform(bool apply);
  int registPlugin(const QV_PLUGIN_MODULE* module, void* parentWindow);
  int runPlugin(QV_PLUGIN_ID id);

  // The name the picture copy gets in the Documents folder for a picture at path, at time t.
  static std::string pictureCopyPath(const std::string& documents, const std::string& path, double t);

  // ---- what the drawing view asks of its parent ----
  // The colour picker's result, shown in the colour panel.
  void setColor(int r, int g, int b) override;
  // The blinking text caret (tag 1000) at p; the text bar's edit box starts text entry.
  void addFocusOnCanvas(stage2d::CCPoint p) override;
  void removeFocusOnCanvas() override;
  stage2d::CCSprite* textCaret() const override { return m_pTextCaret; }
  void colorPickerValueChanged(stage2d::CCObject* = nullptr);

  // ---- panels (MainViewPanels.cpp) ----
  void showToolPanel();
  void showColorPanel();
  void showToolPanel(bool show);
  void showColorPanel(bool show);
  void showLayerPanel();
  void showLayerPanel(bool show);
  void openBgImagPanel(stage2d::CCObject* = nullptr);
  bool isToolPanelShow() const { return m_bToolPanelShown; }
  bool isColorPanelShow() const { return m_bColorPanelShown; }
  bool isLayerPanelShow() const { return m_bLayerPanelShown; }
  bool isPropertyPanelShow() const { return m_bPropertyBarShown; }
  void openPointBezierPathPanel(stage2d::CCObject* = nullptr);
  void openAdvancedFeaturesPanel(stage2d::CCObject* = nullptr);
  void openImageFiltersNamePanel(stage2d::CCObject* = nullptr);
  void openAddBrushPanel(stage2d::CCObject* = nullptr);
  void CloseAddBrushPanel();
  void CloseAddBrushNow();
  void setPopUpPanelDisapper(stage2d::CCObject* = nullptr);
  // The panel registered under name ("BackgroundPanel", "LayerPanel"), or null: scroll-wheel targets.
  CIPanel* popUpPanel(const std::string& name) const;

  // ---- property bars ----
  void showPropertyPanel(bool show);
  void brushBarAppear(stage2d::CCObject* = nullptr);
  void eraserBarAppear(stage2d::CCObject* = nullptr);
  void zoomBarAppear(stage2d::CCObject* = nullptr);
  void imageFiltersBarAppear(stage2d::CCObject* = nullptr);
  void appearLayerPosBar(stage2d::CCObject* = nullptr);
  void textBarAppear(stage2d::CCObject* = nullptr);
  void transformBarAppear(stage2d::CCObject* = nullptr);
  void playBarAppear(stage2d::CCObject* = nullptr);
  void allBarDisappear();

  // ---- replay ----
  void openPlayPanel(stage2d::CCObject* = nullptr);
  void playEdit(stage2d::CCObject* = nullptr);
  void playExit(stage2d::CCObject* = nullptr);

  // ---- the panels' delegate ----
  void closePanel(stage2d::CCNode* panel) override;
  void minimizePanel(stage2d::CCNode* panel) override;
  void resizePanel(stage2d::CCNode* panel) override;
  void donePanel(stage2d::CCNode* panel) override;
  // Handler of "notificationBackgroundPanelDone": the background panel is done.
  void backgroundPanelDone(stage2d::CCObject* = nullptr);

  // ---- the scroll wheel ----
  // The dictionary of the GL view: "MousePositionX", "MousePositionY", "WheelDeltaX", "WheelDeltaY".
  void scrollWheel(stage2d::CCObject* wheel);

  // ---- tool states (MainViewToolStates.cpp) ----
  void setStateSelection(stage2d::CCObject* = nullptr);
  void setStateLayerPos(stage2d::CCObject* = nullptr);
  void setStateTransform(stage2d::CCObject* = nullptr);
  void setStateDraw(stage2d::CCObject* = nullptr);
  void setStateEraser(stage2d::CCObject* = nullptr);
  void setStateText(stage2d::CCObject* = nullptr);
  void setStateCanvasZoom(stage2d::CCObject* = nullptr);
  void setStateLayerZoom(stage2d::CCObject* = nullptr);
  void setStatePickColor(stage2d::CCObject* = nullptr);
  void setStateImage(stage2d::CCObject* = nullptr);
  // Press the tool panel's button of that tool; 0 and nothing without a tool panel, else 1.
  int toolSelection();
  int toolBrush() override;
  int toolEraser();
  int toolText() override;
  int toolImage();
  int toolPlay();
  int toolPickColor();
  int toolCanvasZoom();

  // ---- the slots: a scene that constructs a panel or bar stores it here (the slot keeps a reference) ----
  ToolPanel* toolPanel() const { return m_pToolPanel; }
  ColorPanel* colorPanel() const { return m_pColorPanel; }
  LayerPanel* layerPanel() const { return m_pLayerPanel; }
  BrushesBar* brushesBar() const { return m_pBrushesBar; }
  ImageFiltersBar* imageFiltersBar() const { return m_pImageFiltersBar; }
  BackgroundPanel* backgroundPanel() const { return m_pBackgroundPanel; }
  AddBrushPanel* addBrushPanel() const { return m_pAddBrushPanel; }
  LayerPosBar* layerPosBar() const { return m_pLayerPosBar; }
  TransformBar* transformBar() const { return m_pTransformBar; }
  TextBar* textBar() const { return m_pTextBar; }
  ZoomBar* zoomBar() const { return m_pZoomBar; }
  EraserBar* eraserBar() const { return m_pEraserBar; }
  PointBezierPathPanel* pathPanel() const { return m_pPathPanel; }
  ImageFiltersNamePanel* filterNamePanel() const { return m_pFilterNamePanel; }
  PlayBar* playBar() const { return m_pPlayBar; }
  PlayView* playView() const { return m_pPlayView; }
  TextAdvancedFeaturesPanel* textFeaturesPanel() const { return m_pTextFeaturesPanel; }
  void setToolPanel(ToolPanel* p);
  void setColorPanel(ColorPanel* p);
  void setLayerPanel(LayerPanel* p);
  void setBrushesBar(BrushesBar* p);
  void setImageFiltersBar(ImageFiltersBar* p);
  void setBackgroundPanel(BackgroundPanel* p);
  void setAddBrushPanel(AddBrushPanel* p);
  void setLayerPosBar(LayerPosBar* p);
  void setTransformBar(TransformBar* p);
  void setTextBar(TextBar* p);
  void setZoomBar(ZoomBar* p);
  void setEraserBar(EraserBar* p);
  void setPathPanel(PointBezierPathPanel* p);
  void setFilterNamePanel(ImageFiltersNamePanel* p);
  void setPlayBar(PlayBar* p);
  void setPlayView(PlayView* p);
  void setTextFeaturesPanel(TextAdvancedFeaturesPanel* p);

 private:
  MainView() = default;
  bool init(const DrawView::ContextGuard& guard, WorkingCopyStart start);
  // Adds a bar as a child at z-order 1 after taking the others away, when the property bar is shown.
  bool barAppear(stage2d::CCNode* bar);
  // The tool-state switch: the drawing view's state, then the state's name to the AppKit side.
  void switchState(int state, const char* name, void (MainView::*before)(), void (MainView::*after)());
  void reselectBrush();
  void reselectEraser();
  void releaseSlots();

  DrawView* m_pDrawView = nullptr;

  ToolPanel* m_pToolPanel = nullptr;
  ColorPanel* m_pColorPanel = nullptr;
  LayerPanel* m_pLayerPanel = nullptr;
  BrushesBar* m_pBrushesBar = nullptr;
  ImageFiltersBar* m_pImageFiltersBar = nullptr;
  BackgroundPanel* m_pBackgroundPanel = nullptr;
  AddBrushPanel* m_pAddBrushPanel = nullptr;
  LayerPosBar* m_pLayerPosBar = nullptr;
  TransformBar* m_pTransformBar = nullptr;
  TextBar* m_pTextBar = nullptr;
  ZoomBar* m_pZoomBar = nullptr;
  EraserBar* m_pEraserBar = nullptr;
  PointBezierPathPanel* m_pPathPanel = nullptr;
  ImageFiltersNamePanel* m_pFilterNamePanel = nullptr;
  PlayBar* m_pPlayBar = nullptr;
  PlayView* m_pPlayView = nullptr;
  TextAdvancedFeaturesPanel* m_pTextFeaturesPanel = nullptr;

  bool m_bPropertyBarShown = false;
  bool m_bToolPanelShown = false;
  bool m_bColorPanelShown = false;
  bool m_bLayerPanelShown = false;

  std::map<std::string, CIPanel*> m_popUpPanels;

  stage2d::CCSprite* m_pTextCaret = nullptr;

  // What addObservers registered (name, target), removed again with the same targets; the targets other
  // than the views are kept alive while registered, so a slot replaced in between leaves no stale observer.
  std::vector<std::pair<const char*, stage2d::CCObject*>> m_registered;
};

}  // namespace app

/*
 * Builds the editor's root layer around one drawing view and passes requests on to it, with a
 * fixed fallback result when there is none. Pictures to import are first copied into the Documents
 * folder, and the copy is deleted if the document does not take it. Colours travel both ways
 * between the colour panel and the drawing view, and the text caret is a child sprite that is made
 * anew for each place. Panels and bars live in counted slots, which the destructor empties before
 * it lets the drawing view go.
 */
#include "app/MainView.h"

#include <cstdio>

#include "document/FileHelpers.h"
#include "document/ImageFile.h"
#include "editor/AddBrushPanel.h"
#include "editor/BackgroundPanel.h"
#include "editor/Bridges.h"
#include "editor/BrushesBar.h"
#include "editor/ColorPanel.h"
#include "editor/EraserBar.h"
#include "editor/ImageFiltersBar.h"
#include "editor/ImageFiltersNamePanel.h"
#include "editor/LayerPanel.h"
#include "editor/LayerPosBar.h"
#include "editor/ManageFile.h"
#include "editor/PlayBar.h"
#include "editor/PlayView.h"
#include "editor/PointBezierPathPanel.h"
#include "editor/TextAdvancedFeaturesPanel.h"
#include "editor/TextBar.h"
#include "editor/ToolPanel.h"
#include "editor/TransformBar.h"
#include "editor/ZoomBar.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/actions/CCActionProperty.h"
#include "engine/gui/CCEditBox.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCDirector.h"

namespace app {

using namespace stage2d;

// A failed init releases the half-built layer, so the destructor must cope with a drawing view
// that is null and observers never added. On success the caller owns the reference from new.
MainView* MainView::create(const DrawView::ContextGuard& guard, WorkingCopyStart start) {
  auto* view = new MainView();
  if (!view->init(guard, start)) {
    view->release();
    return nullptr;
  }
  return view;
}

bool MainView::init(const DrawView::ContextGuard& guard, WorkingCopyStart start) {
  if (!CCLayer::init()) return false;
  CCDirector* director = CCDirector::sharedDirector();
  const CCSize size = director->getVisibleSize();
  const CCPoint origin = director->getVisibleOrigin();
  // The reference from create is kept in the member and dropped in the destructor; addChild takes
  // another. The observers come after it, so that the drawing view exists when targets are read.
  m_pDrawView = DrawView::create(guard, start);
  if (!m_pDrawView) return false;
  m_pDrawView->setPosition(origin);
  m_pDrawView->setContentSize(size);
  m_pDrawView->setTableViewCellSize(CCSize(200, 50));
  addChild(m_pDrawView, 0);
  addObservers();
  // The strip is the top 50 units of the visible area: with a height of 768 it starts at y 718.
  bridge::addMouseTrackingArea("PropertyBar", 0, size.height - 50, size.width, 50);
  return true;
}

void MainView::viewSizeChanged() {
  CCDirector* director = CCDirector::sharedDirector();
  const CCSize size = director->getVisibleSize();
  setContentSize(director->getWinSize());
  if (m_pDrawView) {
    m_pDrawView->setPosition(director->getVisibleOrigin());
    m_pDrawView->setContentSize(size);
  }
  bridge::addMouseTrackingArea("PropertyBar", 0, size.height - 50, size.width, 50);
}

// The order matters: observers go first so that no notification reaches a layer being taken apart,
// then the children, then the slots, and last the drawing view. The caret was only a child, so its
// pointer is cleared and not released.
MainView::~MainView() {
  removeObservers();
  removeAllChildren();
  m_pTextCaret = nullptr;
  releaseSlots();
  // The drawing view's destructor closes the working document.
  if (m_pDrawView) m_pDrawView->release();
  m_pDrawView = nullptr;
}

void MainView::onUndo(CCObject*) {
  if (m_pDrawView) m_pDrawView->onUndo();
}

void MainView::onRedo(CCObject*) {
  if (m_pDrawView) m_pDrawView->onRedo();
}

void MainView::newImage() {
  if (!m_pDrawView) return;
  m_pDrawView->newImage();
  if (m_pBrushesBar) m_pBrushesBar->setCurrentBrush();
}

OpenResult MainView::openImage(const char* path) {
  if (!m_pDrawView) return OpenResult{false, "No document view."};
  OpenResult r = m_pDrawView->openImage(path);
  if (m_pBrushesBar) m_pBrushesBar->setCurrentBrush();
  if (m_pBackgroundPanel) m_pBackgroundPanel->setZoomRatio(-1.0f);
  return r;
}

std::string MainView::pictureCopyPath(const std::string& documents, const std::string& path, double t) {
  char buf[4096];
  const size_t dot = path.find_last_of('.');
  // The extension counts only when no slash follows the last dot: "/p/cat.png" at time 12.5 in
  // "/docs" gives "/docs/12.500000.png", while "/p.d/cat" gives "/docs/12.500000". A result longer
  // than 4095 characters is cut to fit buf.
  if (dot != std::string::npos && path.find('/', dot) == std::string::npos) {
    std::snprintf(buf, sizeof buf, "%s/%f%s", documents.c_str(), t, path.c_str() + dot);
  } else {
    std::snprintf(buf, sizeof buf, "%s/%f", documents.c_str(), t);
  }
  return buf;
}

namespace {

// The picture copied into the Documents folder under a time-based name; "" (with *error) when it failed.
std::string CopyPicture(const char* path, OpenResult* error) {
  const std::string copy =
      MainView::pictureCopyPath(ManageFile::getDocumentPath(), path, ManageFile::getTimeSince1970());
  if (CopyFile(path, copy.c_str()) != 0 || !CCFileUtils::sharedFileUtils()->isFileExist(copy)) {
    *error = OpenResult{false, std::string("Cannot copy ") + path + "."};
    return "";
  }
  return copy;
}

}  // namespace

OpenResult MainView::importImage(const char* path) {
  if (!m_pDrawView || !path) return OpenResult{false, "No document view."};
  OpenResult r;
  const std::string copy = CopyPicture(path, &r);
  if (copy.empty()) return r;
  r = m_pDrawView->importImage(copy.c_str(), false);
  // A picture that could not be added leaves no stray copy in the user's Documents folder.
  if (!r.ok) RemoveFile(copy.c_str());
  return r;
}

OpenResult MainView::importBackgroundImage(const char* path) {
  if (!m_pDrawView || !path) return OpenResult{false, "No document view."};
  // The document takes any name as its background and shows nothing for a file it cannot read: the picture
  // is read first, so an unreadable one leaves the background and the Documents folder as they were.
  int width = 0, height = 0;
  if (GetImageInfo(path, 0, &width, &height, nullptr, 1) != 0 || width <= 0 || height <= 0)
    return OpenResult{false, std::string(path) + " is not a picture that can be read."};
  OpenResult r;
  const std::string copy = CopyPicture(path, &r);
  if (copy.empty()) return r;
  m_pDrawView->setBackgroundImage(copy.c_str(), false, false);
  // The call gives no result that is used here, so success is read from the background's name: if
  // it is not the copy's, the copy is deleted.
  if (m_pDrawView->backgroundName() != copy) {
    RemoveFile(copy.c_str());
    return OpenResult{false, std::string("The document did not take ") + path + " as its background."};
  }
  return OpenResult{true, ""};
}

bool MainView::doesNeedSave() const { return m_pDrawView && m_pDrawView->doesNeedSave(); }
void MainView::setNeedSave(bool need) {
  if (m_pDrawView) m_pDrawView->setNeedSave(need);
}
const char* MainView::getTempFilePath() const { return m_pDrawView ? m_pDrawView->getTempFilePath() : ""; }
void MainView::setSaveFilePath(const char* path) {
  if (m_pDrawView) m_pDrawView->setSaveFilePath(path);
}
const char* MainView::getSaveFilePath() const { return m_pDrawView ? m_pDrawView->getSaveFilePath() : ""; }

void MainView::canvasZoomLeft() {
  if (m_pDrawView) m_pDrawView->canvasZoomLeft();
}
void MainView::canvasZoomRight() {
  if (m_pDrawView) m_pDrawView->canvasZoomRight();
}
void MainView::canvasZoomUp() {
  if (m_pDrawView) m_pDrawView->canvasZoomUp();
}
void MainView::canvasZoomDown() {
  if (m_pDrawView) m_pDrawView->canvasZoomDown();
}

void MainView::layerZoomLeft() {
  if (m_pDrawView) m_pDrawView->layerZoomLeft();
}
void MainView::layerZoomRight() {
  if (m_pDrawView) m_pDrawView->layerZoomRight();
}
void MainView::layerZoomUp() {
  if (m_pDrawView) m_pDrawView->layerZoomUp();
}
void MainView::layerZoomDown() {
  if (m_pDrawView) m_pDrawView->layerZoomDown();
}

// 1 says only that there was a drawing view to ask, not that anything was cleared.
int MainView::clearLayer() {
  if (!m_pDrawView) return 0;
  m_pDrawView->clearLayer();
  return 1;
}

int MainView::applyTransform(bool apply) {
  if (!m_pDrawView) return 0;
  m_pDrawView->applyTransform(apply);
  return 1;
}

int MainView::registPlugin(const QV_PLUGIN_MODULE* module, void* parentWindow) {
  return m_pDrawView ? m_pDrawView->registPlugin(module, parentWindow) : -1;
}

int MainView::runPlugin(QV_PLUGIN_ID id) { return m_pDrawView ? m_pDrawView->runPlugin(id) : -1; }

// ---- the colour picker and the text caret ----

void MainView::setColor(int r, int g, int b) {
  if (m_pColorPanel) m_pColorPanel->setRGBColor(r, g, b);
}

// The opposite way to setColor: the colour is read from the panel and becomes the drawing view's
// current one.
void MainView::colorPickerValueChanged(CCObject*) {
  if (!m_pColorPanel || !m_pDrawView) return;
  int r = 0, g = 0, b = 0;
  m_pColorPanel->getRGBColor(&r, &g, &b);
  m_pDrawView->setCurrentColor(r, g, b);
}

void MainView::addFocusOnCanvas(CCPoint p) {
  // Removing the old caret also clears the pointer, so a move to another p builds a new sprite
  // there. If the sprite cannot be made, text entry still starts through the text bar.
  removeFocusOnCanvas();
  if (!m_pTextCaret) {
    m_pTextCaret = CCSprite::create("text_spacing.png");
    if (m_pTextCaret) {
      m_pTextCaret->setAnchorPoint(CCPoint(0, 0));
      m_pTextCaret->setPosition(p);
      addChild(m_pTextCaret, 0, kTagTextCaret);
      m_pTextCaret->runAction(CCRepeatForever::create(CCBlink::create(1.0f, 1)));
    }
  }
  if (m_pTextBar) {
    // 201 is looked up among the text bar's own children, so it does not clash with
    // kTagBrushesBar, which has the same value among the main view's.
    if (auto* box = dynamic_cast<extension::CCEditBox*>(m_pTextBar->getChildByTag(201)))
      box->touchDownAction(nullptr, 0);
  }
}

void MainView::removeFocusOnCanvas() {
  if (!getChildByTag(kTagTextCaret)) return;
  // The true stops the endless blinking along with the removal. The pointer holds no reference of
  // its own, so it must be cleared.
  removeChildByTag(kTagTextCaret, true);
  m_pTextCaret = nullptr;
}

// ---- the slots ----

namespace {

template <class T>
void Keep(T*& slot, T* value) {
  if (slot == value) return;
  // The new object is retained before the old one is released, in case the old one held the last
  // reference to it. Null empties the slot.
  if (value) value->retain();
  if (slot) slot->release();
  slot = value;
}

}  // namespace

// Storing changes only the reference: it adds no child and takes none out of the layer, so an old
// panel that is still a child stays one.
void MainView::setToolPanel(ToolPanel* p) { Keep(m_pToolPanel, p); }
void MainView::setColorPanel(ColorPanel* p) { Keep(m_pColorPanel, p); }
void MainView::setLayerPanel(LayerPanel* p) { Keep(m_pLayerPanel, p); }
void MainView::setBrushesBar(BrushesBar* p) { Keep(m_pBrushesBar, p); }
void MainView::setImageFiltersBar(ImageFiltersBar* p) { Keep(m_pImageFiltersBar, p); }
void MainView::setBackgroundPanel(BackgroundPanel* p) { Keep(m_pBackgroundPanel, p); }
void MainView::setAddBrushPanel(AddBrushPanel* p) { Keep(m_pAddBrushPanel, p); }
void MainView::setLayerPosBar(LayerPosBar* p) { Keep(m_pLayerPosBar, p); }
void MainView::setTransformBar(TransformBar* p) { Keep(m_pTransformBar, p); }
void MainView::setTextBar(TextBar* p) { Keep(m_pTextBar, p); }
void MainView::setZoomBar(ZoomBar* p) { Keep(m_pZoomBar, p); }
void MainView::setEraserBar(EraserBar* p) { Keep(m_pEraserBar, p); }
void MainView::setPathPanel(PointBezierPathPanel* p) { Keep(m_pPathPanel, p); }
void MainView::setFilterNamePanel(ImageFiltersNamePanel* p) { Keep(m_pFilterNamePanel, p); }
void MainView::setPlayBar(PlayBar* p) { Keep(m_pPlayBar, p); }
void MainView::setPlayView(PlayView* p) { Keep(m_pPlayView, p); }
void MainView::setTextFeaturesPanel(TextAdvancedFeaturesPanel* p) { Keep(m_pTextFeaturesPanel, p); }

void MainView::releaseSlots() {
  // The map holds plain pointers to panels that the slots keep alive, so it is emptied before
  // them. A new slot needs its line here too, or its reference is never dropped.
  m_popUpPanels.clear();
  setToolPanel(nullptr);
  setColorPanel(nullptr);
  setLayerPanel(nullptr);
  setBrushesBar(nullptr);
  setImageFiltersBar(nullptr);
  setBackgroundPanel(nullptr);
  setAddBrushPanel(nullptr);
  setLayerPosBar(nullptr);
  setTransformBar(nullptr);
  setTextBar(nullptr);
  setZoomBar(nullptr);
  setEraserBar(nullptr);
  setPathPanel(nullptr);
  setFilterNamePanel(nullptr);
  setPlayBar(nullptr);
  setPlayView(nullptr);
  setTextFeaturesPanel(nullptr);
}

}  // namespace app

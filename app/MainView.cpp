#include "app/MainView.h"

#include <cstdio>

#include "document/FileHelpers.h"
#include "editor/Bridges.h"
#include "editor/ManageFile.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/scene/CCDirector.h"

namespace app {

using namespace stage2d;

namespace {

// The engine notifications the shell routes, with the drawing view or the main view as receiver.
struct Route {
  const char* name;
  bool toDrawView;
  SEL_CallFuncO handler;
};

const Route kRoutes[] = {
    {"notificationUndo", false, callfuncO_selector(MainView::onUndo)},
    {"notificationRedo", false, callfuncO_selector(MainView::onRedo)},
    {"notificationZoomValue", true, callfuncO_selector(DrawView::zoom)},
    {"notificationTabletPressure", true, callfuncO_selector(DrawView::pushPressure)},
    {"notificationRightMouseDown", true, callfuncO_selector(DrawView::rightMouseDown)},
    {"notificationRightMouseMove", true, callfuncO_selector(DrawView::rightMouseMove)},
    {"notificationRightMouseUp", true, callfuncO_selector(DrawView::rightMouseUp)},
};

}  // namespace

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
  m_pDrawView = DrawView::create(guard, start);
  if (!m_pDrawView) return false;
  m_pDrawView->setPosition(origin);
  m_pDrawView->setContentSize(size);
  addChild(m_pDrawView, 0);
  addObservers();
  bridge::addMouseTrackingArea("PropertyBar", 0, size.height - 50, size.width, 50);
  return true;
}

MainView::~MainView() {
  removeObservers();
  removeAllChildren();
  // The drawing view's destructor closes the working document.
  if (m_pDrawView) m_pDrawView->release();
  m_pDrawView = nullptr;
}

void MainView::addObservers() {
  CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
  for (const Route& r : kRoutes) {
    CCObject* target = r.toDrawView ? static_cast<CCObject*>(m_pDrawView) : this;
    centre->addObserver(target, r.handler, r.name, nullptr);
  }
}

void MainView::removeObservers() {
  CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
  for (const Route& r : kRoutes) {
    CCObject* target = r.toDrawView ? static_cast<CCObject*>(m_pDrawView) : this;
    centre->removeObserver(target, r.name);
  }
}

void MainView::onUndo(CCObject*) {
  if (m_pDrawView) m_pDrawView->onUndo();
}

void MainView::onRedo(CCObject*) {
  if (m_pDrawView) m_pDrawView->onRedo();
}

void MainView::newImage() {
  if (m_pDrawView) m_pDrawView->newImage();
}

OpenResult MainView::openImage(const char* path) {
  if (!m_pDrawView) return OpenResult{false, "No document view."};
  return m_pDrawView->openImage(path);
}

std::string MainView::pictureCopyPath(const std::string& documents, const std::string& path, double t) {
  char buf[4096];
  const size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && path.find('/', dot) == std::string::npos) {
    std::snprintf(buf, sizeof buf, "%s/%f%s", documents.c_str(), t, path.c_str() + dot);
  } else {
    std::snprintf(buf, sizeof buf, "%s/%f", documents.c_str(), t);
  }
  return buf;
}

OpenResult MainView::importImage(const char* path) {
  if (!m_pDrawView || !path) return OpenResult{false, "No document view."};
  const std::string copy = pictureCopyPath(ManageFile::getDocumentPath(), path, ManageFile::getTimeSince1970());
  if (CopyFile(path, copy.c_str()) != 0) return OpenResult{false, std::string("Cannot copy ") + path + "."};
  OpenResult r = m_pDrawView->importImage(copy.c_str(), false);
  // A picture that could not be added leaves no stray copy in the user's Documents folder.
  if (!r.ok) RemoveFile(copy.c_str());
  return r;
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

int MainView::registPlugin(const QV_PLUGIN_MODULE* module, void* parentWindow) {
  return m_pDrawView ? m_pDrawView->registPlugin(module, parentWindow) : -1;
}

int MainView::runPlugin(QV_PLUGIN_ID id) { return m_pDrawView ? m_pDrawView->runPlugin(id) : -1; }

}  // namespace app

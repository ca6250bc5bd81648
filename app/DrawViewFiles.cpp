// The drawing view's document files (open, new, picture import) and its navigation of the canvas (zoom, pan
// steps, right-button drag).

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/DrawView.h"
#include "app/MainView.h"
#include "document/DocumentFiles.h"
#include "document/FileHelpers.h"
#include "document/ImageFile.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCSet.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCTouch.h"
#include "kits/appkit/NotificationCenter.h"

namespace app {

using namespace stage2d;

namespace {

constexpr int kImageLayer = 2;
// A picture beyond this many pixels is refused before its pixels are allocated.
constexpr long long kMaxImagePixels = 16384LL * 16384LL;

OpenResult Failed(std::string why) {
  OpenResult r;
  r.error = std::move(why);
  return r;
}

OpenResult Succeeded() {
  OpenResult r;
  r.ok = true;
  return r;
}

}  // namespace

// ---- files ----

OpenResult DrawView::copyAsideAndCheck(const char* path, const std::string& aside) {
  if (!path || !*path) return Failed("No file was given.");
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return Failed(std::string(path) + " is not a file.");

  // The check writes (a journal left by a killed writer is rolled back): it runs on a copy, never on the
  // user's file.
  // A document another tool left in WAL mode keeps its last writes in a -wal file beside it: that comes too,
  // and the trial open folds it into the copy (the document keeps the rollback journal from then on).
  auto removeAside = [&aside] {
    for (const char* end : {"", "-wal", "-shm", "-journal"}) RemoveFile((aside + end).c_str());
  };
  removeAside();
  struct stat wal {};
  const std::string walPath = std::string(path) + "-wal";
  if (CopyFile(path, aside.c_str()) != 0 ||
      (stat(walPath.c_str(), &wal) == 0 && wal.st_size > 0 && CopyFile(walPath.c_str(), (aside + "-wal").c_str()) != 0)) {
    removeAside();
    return Failed(std::string("Cannot copy ") + path + ".");
  }
  char why[512] = "";
  if (DWD_CheckDocumentFile(aside.c_str(), why, sizeof why) != 0) {
    removeAside();
    return Failed(std::string(path) + ": " + why + ".");
  }
  if (m_guard.lock) m_guard.lock(m_guard.context);
  DWD_HANDLE trial = DWD_OpenDatabaseAndTable2(aside.c_str(), +[](int, int) { return 0; }, -1024, -1024, 2048, 2048, 2048, 2048);
  DWD_CloseDatabase(trial);
  if (m_guard.unlock) m_guard.unlock(m_guard.context);
  if (!trial) {
    removeAside();
    return Failed(std::string(path) + " is not a Quellane document.");
  }
  return Succeeded();
}

OpenResult DrawView::checkDocument(const char* path) {
  const std::string aside = m_workingCopyPath + ".checking";
  OpenResult r = copyAsideAndCheck(path, aside);
  RemoveFile(aside.c_str());
  return r;
}

OpenResult DrawView::openImage(const char* path) {
  // Only a copy that opens as a document replaces the working document, so a bad file costs the user nothing.
  const std::string aside = m_workingCopyPath + ".opening";
  OpenResult checked = copyAsideAndCheck(path, aside);
  if (!checked.ok) return checked;

  releaseData();
  forgetRecord();
  RemoveFile((m_workingCopyPath + "-journal").c_str());
  if (std::rename(aside.c_str(), m_workingCopyPath.c_str()) != 0 || !openWorkingCopy()) {
    // Nothing sensible is left to show: start over with an empty document rather than none.
    RemoveFile(aside.c_str());
    RemoveFile(m_workingCopyPath.c_str());
    if (openWorkingCopy()) setNeedSave(false);
    afterOpen();
    return Failed(std::string("Cannot open ") + path + " as the working document.");
  }
  afterOpen();
  // An opened document is painted on: the tool panel, when there is one, selects the brush.
  if (auto* main = dynamic_cast<MainView*>(getParent())) main->toolBrush();
  return Succeeded();
}

OpenResult DrawView::playEdit(const char* path, const DW_RECT* rect) {
  OpenResult r = openImage(path);
  if (!r.ok || !rect || rect->width <= 0 || rect->height <= 0) return r;
  // The replay's view: what the user saw when taking it over, and the size zoom 100 returns to.
  applyViewRect(rect->left, rect->top, rect->width, rect->height);
  storeViewRect();
  m_initialViewWidth = rect->width;
  m_initialViewHeight = rect->height;
  DWD_StartRefreshing(m_hDocument);
  return r;
}

void DrawView::newImage() {
  releaseData();
  forgetRecord();
  RemoveFile(m_workingCopyPath.c_str());
  RemoveFile((m_workingCopyPath + "-journal").c_str());
  if (openWorkingCopy()) setNeedSave(false);
  afterOpen();
}

void DrawView::afterOpen() {
  if (!m_hDocument) return;
  DWD_StartRefreshing(m_hDocument);
  announceBackground(true);
  CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationSetZoomBar");
}

OpenResult DrawView::importImage(const char* path, bool fromBundle) {
  if (!m_hDocument) return Failed("No document is open.");
  if (!path) return Failed("No picture was given.");
  int width = 0, height = 0;
  if (GetImageInfo(path, fromBundle ? 1 : 0, &width, &height, nullptr, 1) != 0 || width <= 0 || height <= 0)
    return Failed(std::string(path) + " is not a picture that can be read.");
  if (static_cast<long long>(width) * height > kMaxImagePixels)
    return Failed(std::string(path) + " is too large to import.");

  std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[static_cast<size_t>(width) * height * 4]);
  if (!pixels) return Failed(std::string(path) + " is too large to import.");
  int rows = -height;  // top row first
  if (GetImageInfo(path, fromBundle ? 1 : 0, &width, &rows, pixels.get(), 1) != 0)
    return Failed(std::string(path) + " could not be read.");

  int left = 0, top = 0, viewWidth = 0, viewHeight = 0;
  DWD_GetPos(m_hDocument, &left, &top, &viewWidth, &viewHeight);
  // Above the active layer, as every other layer the user adds.
  const int active = DWD_Layer_GetActive(m_hDocument);
  const int position = active >= 0 ? DWD_Layer_GetOrder(m_hDocument, active) + 1 : DWD_Layer_GetCount(m_hDocument);
  const int x = viewWidth / 2 + left - width / 2;
  const int y = viewHeight / 2 + top - height / 2;
  if (DWD_Layer_Add_ImageData(m_hDocument, kImageLayer, position, pixels.get(), width, height, x, y) < 0)
    return Failed(std::string("The picture ") + path + " could not be added as a layer.");
  m_bNeedSave = true;
  refreshLayerCache();
  CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationTableViewAddLayer");
  return Succeeded();
}

// ---- navigation ----

void DrawView::applyViewRect(double left, double top, double width, double height) {
  DWD_MoveToViewRect(m_hDocument, left, top, width, height);
  // The plug-in's marker, preview and outlines are placed from the view rectangle: they follow the photo, as
  // after a right-button drag.
  appkit::NotificationCenter::defaultCenter().post("changeGrabcutViewFrame");
}

void DrawView::zoom(CCObject* value) {
  auto* percent = dynamic_cast<CCInteger*>(value);
  if (!m_hDocument || !percent || percent->getValue() <= 0) return;
  const float z = static_cast<float>(percent->getValue() / 100.0);
  int left = 0, top = 0, width = 0, height = 0;
  DWD_GetPos(m_hDocument, &left, &top, &width, &height);
  const float w = m_initialViewWidth / z;
  const float h = m_initialViewHeight / z;
  const float newLeft = std::trunc(left + (width - w) * 0.5f);
  const float newTop = std::trunc(top + (height - h) * 0.5f);
  m_viewRect[0] = newLeft;
  m_viewRect[1] = newTop;
  m_viewRect[2] = w;
  m_viewRect[3] = h;
  applyViewRect(static_cast<int>(newLeft), static_cast<int>(newTop), static_cast<int>(w), static_cast<int>(h));
  // A burst of changes ends in one refresh, half a second after the last.
  refreshWhenStepsPause();
}

void DrawView::onZoomIn() {
  if (!m_hDocument) return;
  int l = 0, t = 0, w = 0, h = 0;
  DWD_GetPos(m_hDocument, &l, &t, &w, &h);
  applyViewRect(static_cast<int>(l + 0.05 * w), static_cast<int>(t + 0.05 * h), static_cast<int>(0.9 * w),
                static_cast<int>(0.9 * h));
  DWD_StartRefreshing(m_hDocument);
}

void DrawView::onZoomOut() {
  if (!m_hDocument) return;
  int l = 0, t = 0, w = 0, h = 0;
  DWD_GetPos(m_hDocument, &l, &t, &w, &h);
  applyViewRect(static_cast<int>(l - 0.05 * w), static_cast<int>(t - 0.05 * h), static_cast<int>(1.1 * w),
                static_cast<int>(1.1 * h));
  DWD_StartRefreshing(m_hDocument);
}

#define APP_PAN_STEP(name, dx, dy)                                          \
  void DrawView::name() {                                                   \
    if (!m_hDocument) return;                                               \
    int l = 0, t = 0, w = 0, h = 0;                                         \
    DWD_GetPos(m_hDocument, &l, &t, &w, &h);                                \
    applyViewRect(l + (dx), t + (dy), w, h);                                \
    /* the layers reload for the new place once the steps pause */         \
    refreshWhenStepsPause();                                                \
  }
APP_PAN_STEP(canvasZoomLeft, 10, 0)
APP_PAN_STEP(canvasZoomRight, -10, 0)
APP_PAN_STEP(canvasZoomUp, 0, 10)
APP_PAN_STEP(canvasZoomDown, 0, -10)
#undef APP_PAN_STEP

void DrawView::storeViewRect() {
  // As the document holds it: a view the plug-in placed between whole units stays where it is when dragged.
  double l = 0, t = 0, w = 0, h = 0;
  DWD_GetViewRect(m_hDocument, &l, &t, &w, &h);
  m_viewRect[0] = static_cast<float>(l);
  m_viewRect[1] = static_cast<float>(t);
  m_viewRect[2] = static_cast<float>(w);
  m_viewRect[3] = static_cast<float>(h);
}

void DrawView::rightMouseDown(CCObject* touches) { dragCanvas(touches, 0); }
void DrawView::rightMouseMove(CCObject* touches) { dragCanvas(touches, 1); }
void DrawView::rightMouseUp(CCObject* touches) { dragCanvas(touches, 2); }

void DrawView::dragCanvas(CCObject* touches, int phase) {
  auto* set = dynamic_cast<CCSet*>(touches);
  auto* touch = set ? dynamic_cast<CCTouch*>(set->anyObject()) : nullptr;
  if (!m_hDocument || !touch) return;
  // A move or release whose press never reached this view (it began over another view) is not a drag.
  if (phase != 0 && !m_dragging) return;
  CCPoint p = convertTouchToNodeSpace(touch);
  p.y = CCDirector::sharedDirector()->getVisibleSize().height - p.y;
  m_touchPoint = p;
  if (phase == 0) {
    m_dragStart = p;
    m_dragging = true;
    storeViewRect();
    return;
  }
  const float dx = (p.x - m_dragStart.x) * m_viewRect[2] / displayWidth();
  const float dy = (p.y - m_dragStart.y) * m_viewRect[3] / displayHeight();
  // Whole units where the view was whole (the drawing program's own views); fractions kept where it was not.
  const auto keep = [](float before, float after) { return before == std::trunc(before) ? std::trunc(after) : after; };
  applyViewRect(keep(m_viewRect[0], m_viewRect[0] - dx), keep(m_viewRect[1], m_viewRect[1] - dy), m_viewRect[2],
                m_viewRect[3]);
  if (phase == 2) {
    m_dragging = false;
    DWD_StartRefreshing(m_hDocument);
    storeViewRect();
    // The path panel shows a text layer's path in screen places, which the drag moved.
    const int active = DWD_Layer_GetActive(m_hDocument);
    if (DWD_Layer_GetType(m_hDocument, active) == QV_LAYER_TEXT) getAndSetTextBPathUI(active);
  }
}

}  // namespace app

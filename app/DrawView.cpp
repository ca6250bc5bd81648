#include "app/DrawView.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/CanvasDisplaySize.h"
#include "app/WorkingCopyRecord.h"
#include "brush/BrushEngine.h"
#include "document/Database.h"
#include "document/DocumentFiles.h"
#include "document/DocumentIdentity.h"
#include "document/FileHelpers.h"
#include "editor/ManageFile.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCString.h"
#include "engine/scene/CCDirector.h"
#include "kits/appkit/MainThread.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/Timer.h"
#include "kits/appkit/Trace.h"
#include "kits/fileio/AsideFiles.h"
#include "kits/fileio/FreeRoom.h"
#include "kits/gl/RetiredStorage.h"
#include "plugin/MarkHistory.h"

namespace app {

using namespace stage2d;

namespace {

// The document reports refresh progress and completion here; the view needs neither.
int NotifyRefreshCallback(int, int) { return 0; }

constexpr int kDisplaySize = 2048;
constexpr char kFirstBrush[] = "brush_1.bru";

std::string TimeNamedDocument(const std::string& folder, double seconds) {
  char name[64];
  std::snprintf(name, sizeof name, "/%f.qvdb", seconds);
  return folder + name;
}

// The file's change counter (read from the open document when there is one, never beside its connection) and
// its size: the counter moves with every write, whatever the clock's grain. Work in a write-ahead log beside
// the file is counted by neither: the stamp is unknown then.
void FileStamp(const std::string& path, DWD_HANDLE open, long long stamp[2]) {
  struct stat st {};
  stamp[0] = open ? DWD_GetChangeCounter(open) : DWD_ReadChangeCounter(path.c_str());
  stamp[1] = stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  struct stat wal {};
  if (stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0) stamp[0] = -1;
  if (stamp[0] < 0 || stamp[1] < 0) stamp[0] = stamp[1] = -1;
}

std::string IdentityOf(DWD_HANDLE document) {
  char identity[64] = "";
  return document && DWD_GetDocumentIdentity(document, identity, sizeof identity) == 0 ? identity : "";
}

constexpr char kDamagedMarker[] = ".damaged-";

// On the document's save thread: the writes failed (code != 0) or go through again (0).
void ReportWrites(void*, int code) {
  appkit::runOnMainThread(
      [code] {
        appkit::NotificationCenter::defaultCenter().post(code != 0 ? DrawView::kWritesFailed : DrawView::kWritesResumed);
      },
      false);
}

// Why the last create gave no view; written and read on the main thread only.
std::string& LastCreateFailure() {
  static std::string failure;
  return failure;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

void LockGuard(const DrawView::ContextGuard& g) {
  if (g.lock) g.lock(g.context);
}
void UnlockGuard(const DrawView::ContextGuard& g) {
  if (g.unlock) g.unlock(g.context);
}

}  // namespace

DrawView::DrawView(const ContextGuard& guard, WorkingCopyStart start) : m_guard(guard), m_start(start) {
  const std::string caches = ManageFile::getCachesPath();
  m_workingCopyPath = TimeNamedDocument(caches, 123123.0012);
  m_replayEditPath = TimeNamedDocument(caches, 1374142160.0);
}

DrawView* DrawView::create(const ContextGuard& guard, WorkingCopyStart start) {
  auto* view = new DrawView(guard, start);
  if (!view->init()) {
    view->release();
    return nullptr;
  }
  return view;
}

DrawView::~DrawView() {
  if (m_trimTimer) m_trimTimer->invalidate();
  releaseData();
  if (m_refreshPoll) m_refreshPoll->invalidate();
  if (m_refreshAfterSteps) m_refreshAfterSteps->invalidate();
}

const std::string& DrawView::lastCreateFailure() { return LastCreateFailure(); }

bool DrawView::init() {
  LastCreateFailure().clear();
  if (!CCLayer::init()) return false;
  setTouchEnabled(true);
  if (m_start == WorkingCopyStart::Recover && Exists(m_workingCopyPath)) {
    if (recoverWorkingCopy()) return true;
    // A copy that cannot be opened for want of room is not damaged: it and its unsaved work stay where they
    // are, for the next start with room.
    if (m_openNoRoom) {
      LastCreateFailure() = noRoomMessage();
      return false;
    }
    // Nor is one that passed the check: what kept it shut lies outside it, and it stays as it is.
    if (m_copyPassedCheck) {
      LastCreateFailure() = "The working copy of the last session (" + m_workingCopyPath +
                            ") could not be opened" + (m_openError.empty() ? "" : " (" + m_openError + ")") +
                            ". It is left as it was, with its work, and is taken up at the next start that can "
                            "open it.";
      return false;
    }
    if (!putWorkingCopyAside("it does not open as a document")) {
      LastCreateFailure() = "The working copy of the last session (" + m_workingCopyPath +
                            ") is damaged and could not be moved aside; it is left as it was. Move it elsewhere, "
                            "then start Quellane again.";
      return false;
    }
  } else if (Exists(m_workingCopyPath)) {
    // After an orderly end the copy holds nothing that is not saved: each run starts a new document.
    RemoveFile(m_workingCopyPath.c_str());
    RemoveFile((m_workingCopyPath + "-journal").c_str());
  }
  if (!openWorkingCopy()) {
    LastCreateFailure() = m_openNoRoom ? noRoomMessage() : std::string();
    return false;
  }
  setNeedSave(false);
  return true;
}

std::string DrawView::noRoomMessage() const {
  const std::string folder = m_workingCopyPath.substr(0, m_workingCopyPath.find_last_of('/'));
  // A file size limit (ulimit -f) refuses a write as a full disk does; room on the disk does not help then.
  struct rlimit limit {};
  const bool sizeLimited = getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                           !fileio::hasNoRoomAt(folder);
  std::string message = sizeLimited ? "Quellane's working copy in " + folder +
                                          " cannot grow: a file size limit holds for this session (ulimit -f)."
                                    : "The disk that holds Quellane's working copy (" + folder + ") is full.";
  if (Exists(m_workingCopyPath)) {
    std::string kept = m_workingCopyPath;
    for (const std::string& recovery : {CDatabase::RecoveryPathBeside(m_workingCopyPath),
                                        CDatabase::RecoveryPathInCaches(m_workingCopyPath)}) {
      if (!recovery.empty() && Exists(recovery)) kept += " and " + recovery;
    }
    message += " The work of the last session is kept as it was, in " + kept +
               ", and is taken up at the next start when there is room.";
  }
  return message + (sizeLimited ? " Start Quellane again without that limit."
                                 : " Free some space on that disk, then start Quellane again.");
}

bool DrawView::recoverWorkingCopy() {
  // The copy the last run left holds the user's work; the record beside it tells whether all of it is in the
  // document it names (the copy is as it was when last saved or opened) or some of it is saved nowhere.
  WorkingCopyRecord record;
  const bool recorded = record.read(WorkingCopyRecord::pathFor(m_workingCopyPath));
  long long found[2];
  FileStamp(m_workingCopyPath, nullptr, found);
  // A copy that fails the check is kept aside for the user instead of being deleted; what it was is unknown.
  char why[512] = "";
  m_copyPassedCheck = false;
  if (DWD_CheckDocumentFile(m_workingCopyPath.c_str(), why, sizeof why) != 0) {
    putWorkingCopyAside(why);
    return false;
  }
  m_copyPassedCheck = true;
  if (!openWorkingCopy()) return false;
  // The record speaks for this copy only when it carries the copy's identity: one written for the document
  // the copy held before (a crash while another was put in its place) gives it no name and no saved state.
  const bool ours = recorded && !record.identity.empty() && record.identity == IdentityOf(m_hDocument);
  if (ours) {
    m_documentPath = record.documentPath;
    m_savePath = record.savePath;
  }
  const bool saved = ours && found[0] >= 0 && found[0] == record.stamp[0] && found[1] == record.stamp[1];
  if (saved && !record.newerDocument.empty()) return takeUpNewerDocument(record);
  if (recorded && record.unwritten != 0) tellLostWork(record.unwritten);
  if (saved) {
    // What the opening wrote is no change of the user's. The record written then no longer tells of lost work.
    DWD_WaitFinishSaving(m_hDocument);
    setNeedSave(false);
  } else {
    m_bNeedSave = true;  // what was recovered has not been saved anywhere
    writeRecord();
  }
  DWD_StartRefreshing(m_hDocument);  // its layers load their cells for the view
  return true;
}

void DrawView::tellLostWork(int kind) {
  const std::string lost = kind == 1   ? "Its newest marks were lost."
                           : kind == 2 ? "The photo it brought in last (and any marks since) was lost."
                                       : "Its newest changes were lost.";
  m_openHeadline = "The last session ended before Quellane could write all of its work.";
  m_openNotice = lost + " The disk had no room for them (or refused them) when the session ended. What is "
                 "shown is what Quellane's working copy had taken.";
}

bool DrawView::takeUpNewerDocument(WorkingCopyRecord record) {
  const std::string newer = record.newerDocument;
  const OpenResult opened = openImage(newer.c_str());
  if (opened.ok) {
    // What the opening wrote is no change of the user's.
    DWD_WaitFinishSaving(m_hDocument);
    markSavedTo(newer);
    return true;
  }
  if (!m_hDocument) return false;
  // The copy shown lacks the newest work: it carries no name, so that no Save writes it over that document.
  m_openNotice = "The newest work of the last session was saved to " + newer +
                 " while Quellane's working copy had no room for it, and that document cannot be opened now (" +
                 opened.error + "). What is shown lacks that work: open " + newer + " to go on with it.";
  m_documentPath.clear();
  m_savePath.clear();
  m_bNeedSave = true;
  // The next start tries that document again, unless this copy changes meanwhile (what the opening wrote is no
  // change).
  DWD_WaitFinishSaving(m_hDocument);
  currentStamp(record.stamp);
  record.documentPath.clear();
  record.savePath.clear();
  record.write(WorkingCopyRecord::pathFor(m_workingCopyPath));
  DWD_StartRefreshing(m_hDocument);
  return true;
}

bool DrawView::putWorkingCopyAside(const char* why) {
  if (!Exists(m_workingCopyPath)) return true;
  m_damagedCopyPath = fileio::nextAsideName(m_workingCopyPath, kDamagedMarker,
                                            static_cast<long long>(ManageFile::getTimeSince1970()));
  if (std::rename(m_workingCopyPath.c_str(), m_damagedCopyPath.c_str()) != 0) {
    // Kept where it is rather than lost: the start fails and says where it is; nothing is deleted.
    std::fprintf(stderr, "quellane: the working copy left behind is damaged (%s) and could not be kept as %s (%s); "
                 "it stays at %s\n", why, m_damagedCopyPath.c_str(), std::strerror(errno), m_workingCopyPath.c_str());
    m_damagedCopyPath.clear();
    return false;
  }
  std::fprintf(stderr, "quellane: the working copy left behind is damaged (%s); kept as %s\n", why,
               m_damagedCopyPath.c_str());
  // The check's open has rolled a journal that was hot back into the copy, or dropped one that was not: what is
  // left would be taken for the journal of the new working copy made here.
  RemoveFile((m_workingCopyPath + "-journal").c_str());
  // They do not pile up: as with unsaved work kept aside, the newest few stay.
  fileio::pruneAsideFiles(m_workingCopyPath, kDamagedMarker, kDamagedCopiesKept);
  return true;
}

bool DrawView::openWorkingCopy() {
  m_bNeedSave = false;
  m_savePath.clear();
  m_documentPath.clear();
  DW_Init(ManageFile::getPathForResource("brush", "dat").c_str());
  // Where the working copy lives is a developer's question, answered when the program is traced.
  if (appkit::traceEnabled()) {
    std::printf("%s\n", m_replayEditPath.c_str());
    std::fflush(stdout);
  }

  LockGuard(m_guard);
  int failure = DWD_OPEN_OK;
  char why[512] = "";
  m_hDocument = DWD_OpenDocument(m_workingCopyPath.c_str(), &NotifyRefreshCallback, -1024, -1024, kDisplaySize,
                                 kDisplaySize, kDisplaySize, kDisplaySize, &failure, why, sizeof why);
  UnlockGuard(m_guard);
  m_openNoRoom = failure == DWD_OPEN_NO_ROOM;
  m_openError = why;
  if (!m_hDocument) {
    DW_Exit();
    return false;
  }
  DWD_SetContextGuard(m_hDocument, m_guard.lock, m_guard.unlock, m_guard.context);
  // A write the disk refuses is told at once, on the main thread; the work stays in memory meanwhile.
  DWD_SetSaveErrorCallback(m_hDocument, &ReportWrites, nullptr);
  m_pBrush = DWD_CreateBrushFromPackage(m_hDocument, kFirstBrush);

  storeViewRect();
  m_initialViewWidth = static_cast<int>(m_viewRect[2]);
  m_initialViewHeight = static_cast<int>(m_viewRect[3]);
  m_backgroundName = "null";

  // The transform controller starts hidden.
  Transform_EnableShowController(false);

  refreshLayerCache();
  m_dragging = false;
  DWD_WaitFinishSaving(m_hDocument);
  char notice[4096] = "";
  if (DWD_GetOpenNotice(m_hDocument, notice, sizeof notice) > 0) m_openNotice = notice;
  // Unsaved until a caller says what the copy now is: a crash in between recovers it as unsaved new work.
  FileStamp(m_workingCopyPath, m_hDocument, m_savedStamp);
  m_savedEventIndex = DWD_GetEventIndex(m_hDocument);
  m_savedContent = DWD_GetContentChanges(m_hDocument);
  m_bNeedSave = true;
  writeRecord();
  m_bNeedSave = false;

  // Every document gets the plug-in, not only the first one.
  if (m_hasPluginModule) {
    DWD_RegisterPlugin(m_hDocument, m_pluginModule, m_pluginParentWindow);
    m_pluginRegistered = true;
    if (m_pluginRunning) DWD_RunPlugin(m_hDocument, m_pluginId);
  }
  return true;
}

void DrawView::releaseData() {
  if (!m_hDocument) return;
  // What the close writes itself (the brush's end, the cut of a redo branch that undo left) changes the copy
  // but not the work: work that held nothing unsaved is stamped again once the copy shows what was saved, so
  // the next start takes it up as saved. A stroke under way or a cut that fails (the close then keeps the
  // newest state, undone steps and all) leaves work the saved document does not hold.
  const bool saved = !doesNeedSave();
  if (m_refreshAfterSteps) m_refreshAfterSteps->invalidate();
  m_refreshAfterSteps.reset();
  if (m_refreshPoll) m_refreshPoll->invalidate();
  m_refreshPoll.reset();
  // The plug-in's worker reads the document: it is stopped and joined before the document goes.
  if (m_pluginRegistered) {
    DWD_StopPlugin(m_hDocument, m_pluginId);
    DWD_UnregisterPlugin(m_hDocument, m_pluginId);
    m_pluginRegistered = false;
  }
  DWD_DestroyBursh(m_hDocument, m_pBrush);
  if (saved) setNeedSave(DWD_SettleShownState(m_hDocument) != 0);
  // Work the disk refused and then took after all (a Try Again at the quit, heard of or not by the main loop) is
  // no loss: the record stops saying so before the copy closes.
  if (m_unwrittenRecorded != 0 && DWD_WaitFinishSaving(m_hDocument) == 1) recordUnwritten(0);
  // Work saved while the copy's disk refused it (Save Elsewhere on a full disk) is in the saved document; what
  // the close cannot write into the copy, or keep in a recovery file for it, is then in that document only.
  const bool unwritten = saved && DWD_GetSaveError(m_hDocument, nullptr, 0) != 0;
  const std::string identity = IdentityOf(m_hDocument);
  DWD_CloseDatabase(m_hDocument);
  DW_Exit();
  m_hDocument = nullptr;
  m_pBrush = nullptr;
  if (unwritten && !m_documentPath.empty() && !Exists(CDatabase::RecoveryPathBeside(m_workingCopyPath)) &&
      !Exists(CDatabase::RecoveryPathInCaches(m_workingCopyPath))) {
    // The copy holds nothing that document lacks: the next start takes that document up instead of the copy.
    FileStamp(m_workingCopyPath, nullptr, m_savedStamp);
    m_bNeedSave = false;
    writeRecord(identity, m_documentPath);
  }
}

void DrawView::draw() {
  CCLayer::draw();
  ++m_framesDrawn;
  if (!m_hDocument) return;
  const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
  const CCSize content = getContentSize();
  const float vw = visible.width, vh = visible.height;
  const bool resized = fitDisplayToView(vw, vh);
  const float dw = displayWidth(), dh = displayHeight();
  // While the document refreshes, what a frame takes from it changes nothing shown (see continueRefreshLater).
  const bool refreshing = m_refreshPoll && m_refreshPoll->isValid();
  if (resized || (CCDirector::sharedDirector()->lastFrameWasWhole() && DWD_CanvasRefreshing(m_hDocument))) {
    // The frame of a new size (drawn as the window takes it, before anything shows it) shows the old picture;
    // the refresh's first cells, and the textures of the new size they go into, wait for the frames after.
    // Any whole frame leaves the cells to between frames: on a large screen they cost the frame that shows a
    // view change as much again, and input waited for both.
    continueRefreshLater();
  } else if (!takeRefreshedCells() && refreshing) {
    // The refresh ended in this frame, which may draw only a part: the next one shows all of it.
    m_refreshPoll->invalidate();
    m_refreshPoll.reset();
    CCDirector::sharedDirector()->setNeedsRedraw();
  }
  // The middle of the display textures, one pixel to a view unit. A view larger than GL lets them be shows all
  // of them in its middle and nothing around them, never their edge pixels stretched.
  const float sw = std::min(vw, dw), sh = std::min(vh, dh);
  const float mx = (vw - sw) / 2, my = (vh - sh) / 2;
  qvpoint p1{(dw - sw) / 2, (dh - sh) / 2};
  qvpoint p2{sw + (dw - sw) / 2, sh + (dh - sh) / 2};
  qvpoint p3{mx, vh - content.height + my};
  qvpoint p4{content.width - mx, vh - my};
  DWD_CanvasDisplay2(m_hDocument, p1, p2, p3, p4);
}

void DrawView::continueRefreshLater() {
  if (m_refreshPoll && m_refreshPoll->isValid()) return;
  m_refreshPoll = appkit::Timer::schedule(CCDirector::sharedDirector()->getAnimationInterval(), false,
                                          [this](appkit::Timer&) { continueRefreshBetweenFrames(); });
}

bool DrawView::takeRefreshedCells() {
  // The render textures the cells go through ask for the whole view whatever they drew: while the refresh goes
  // on, nothing shown changed; once it ends, that request stands.
  CCDirector::RedrawLimit limit;
  if (DWD_CanvasDisplayPrepare(m_hDocument) <= 0) return false;
  limit.changesNothingShown();
  continueRefreshLater();
  return true;
}

void DrawView::continueRefreshBetweenFrames() {
  m_refreshPoll.reset();  // fired: the next call arms a new one
  if (!m_hDocument) return;
  // Under the view's lock for the whole call: a lock that changed nothing shown is then said to be none.
  const bool wasRefreshing = DWD_CanvasRefreshing(m_hDocument);
  LockGuard(m_guard);
  const bool goesOn = takeRefreshedCells();
  UnlockGuard(m_guard);
  // The refresh ended in this call: its frame is asked for here, as a frame that sees the end asks for the next.
  // The call draws nothing when an earlier one took the last cells (on a busy machine the refresh threads end
  // well after queuing them), and then nothing else asks. A refresh a view move cancelled owes none.
  if (wasRefreshing && !goesOn) CCDirector::sharedDirector()->setNeedsRedraw();
}

float DrawView::displayWidth() const {
  int w = kDisplaySize, h = kDisplaySize;
  if (m_hDocument) DWD_GetCanvasSize(m_hDocument, &w, &h);
  return static_cast<float>(w);
}

float DrawView::displayHeight() const {
  int w = kDisplaySize, h = kDisplaySize;
  if (m_hDocument) DWD_GetCanvasSize(m_hDocument, &w, &h);
  return static_cast<float>(h);
}

bool DrawView::fitDisplayToView(float vw, float vh) {
  if (m_largestDisplay[0] <= 0 || m_largestDisplay[1] <= 0) {
    DWD_GetLargestCanvasSize(m_hDocument, &m_largestDisplay[0], &m_largestDisplay[1]);
    if (m_largestDisplay[0] <= 0 || m_largestDisplay[1] <= 0) return false;
  }
  const int w = displaySideForView(static_cast<int>(std::ceil(vw)), kDisplaySize, m_largestDisplay[0]);
  const int h = displaySideForView(static_cast<int>(std::ceil(vh)), kDisplaySize, m_largestDisplay[1]);
  int cw = 0, ch = 0;
  DWD_GetCanvasSize(m_hDocument, &cw, &ch);
  if (w <= 0 || h <= 0 || (w == cw && h == ch) || (w == m_refusedDisplay[0] && h == m_refusedDisplay[1]))
    return false;
  const int rc = DWD_SetCanvasSize(m_hDocument, w, h);
  if (rc == -2) return false;  // a stroke is drawn: the next frame asks again
  if (rc != 0) {
    std::fprintf(stderr, "quellane: the canvas cannot be shown at %d x %d (GL refused); it stays %d x %d\n", w, h,
                 cw, ch);
    m_refusedDisplay[0] = w;
    m_refusedDisplay[1] = h;
    return false;
  }
  if (static_cast<float>(w) < vw || static_cast<float>(h) < vh) {
    std::fprintf(stderr, "quellane: GL's largest canvas is %d x %d: a %.0f x %.0f view shows its middle\n",
                 m_largestDisplay[0], m_largestDisplay[1], vw, vh);
  }
  releaseMemorySoon();
  // The app's own zoom counts from the first view, which grew with the textures.
  m_initialViewWidth = static_cast<int>(std::lround(m_initialViewWidth * static_cast<double>(w) / cw));
  m_initialViewHeight = static_cast<int>(std::lround(m_initialViewHeight * static_cast<double>(h) / ch));
  storeViewRect();
  appkit::NotificationCenter::defaultCenter().post("changeGrabcutViewFrame");
  return true;
}

void DrawView::releaseMemorySoon() {
  // The canvas's textures of the old size are gone; the view's frame and the plug-in's pictures of that size go
  // within a moment. Software GL holds the storage of deleted textures until it draws again, and what they leave
  // free inside the allocator's heaps stays with the process until it is handed back: at rest after a change
  // of size the process would keep the memory of both sizes. Both are handed back each time the view, having
  // drawn, draws no frame for a moment and no refresh runs (the photo's refresh and the plug-in's pictures free
  // more as they finish), for half a minute after the change; at its end in any case (a blinking caret).
  constexpr double kLookSeconds = 0.5;
  constexpr int kLooks = 60;
  if (m_trimTimer) m_trimTimer->invalidate();
  m_framesAtLook = m_framesDrawn;
  const auto look = [this, looks = 0, pending = true](appkit::Timer& timer) mutable {
    ++looks;
    const bool busy = m_framesDrawn > m_framesAtLook || (m_refreshPoll && m_refreshPoll->isValid());
    m_framesAtLook = m_framesDrawn;
    pending = pending || busy;
    if (pending && (!busy || looks >= kLooks)) {
      LockGuard(m_guard);
      glkit::releaseRetiredStorage();
      UnlockGuard(m_guard);
      malloc_trim(0);
      pending = false;
      ++m_framesAtLook;  // the frame that follows the lock is not a new burst
    }
    if (looks >= kLooks) timer.invalidate();
  };
  m_trimTimer = appkit::Timer::schedule(kLookSeconds, true, look);
}

// ---- plug-in ----

int DrawView::registPlugin(const QV_PLUGIN_MODULE* module, void* parentWindow) {
  if (!module) return -1;
  m_pluginModule = *module;
  m_hasPluginModule = true;
  m_pluginParentWindow = parentWindow;
  if (!m_hDocument || m_pluginRegistered) return 0;
  const int rc = DWD_RegisterPlugin(m_hDocument, m_pluginModule, parentWindow);
  m_pluginRegistered = true;
  return rc;
}

void DrawView::stopPlugin() {
  if (m_hDocument && m_pluginRegistered) DWD_StopPlugin(m_hDocument, m_pluginId);
}

int DrawView::runPlugin(QV_PLUGIN_ID id) {
  m_pluginId = id;
  m_pluginRunning = true;
  if (m_hDocument) DWD_RunPlugin(m_hDocument, id);
  return 0;
}

// ---- undo and refresh ----

void DrawView::refreshLayerCache() {
  m_activeLayerId = DWD_Layer_GetActive(m_hDocument);
  m_activeLayerOrder = DWD_Layer_GetOrder(m_hDocument, m_activeLayerId);
  m_layerCount = DWD_Layer_GetCount(m_hDocument);
}

void DrawView::announceBackground(bool always) {
  char name[512] = "";
  DWD_GetBackground(m_hDocument, name);
  if (!always && m_backgroundName == name) return;
  m_backgroundName = name;
  CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationSetBackgroundCell",
                                                                     CCString::create(name));
}

bool DrawView::pluginMarks(plugin::MarkHistory* history) const {
  if (!m_hDocument || !m_pluginRegistered || !m_pluginRunning) return false;
  auto answer = std::make_shared<plugin::MarkHistory>();
  appkit::NotificationCenter::defaultCenter().post(plugin::kMarkHistoryNotification, nullptr, {{"answer", answer}});
  if (history) *history = *answer;
  return answer->holdsPhoto;
}

void DrawView::onUndo() {
  if (!m_hDocument) return;
  // The plug-in's import made the photo and its layers: a plain document undo would take them from under it
  // (and the preview would keep a result of marks that are gone).
  plugin::MarkHistory marks;
  if (pluginMarks(&marks)) {
    if (!marks.canUndo) return;
    appkit::NotificationCenter::defaultCenter().post(plugin::kUndoMarkNotification);
  } else if (!marks.listening) {
    DWD_UndoStroke(m_hDocument);
  }
  afterUndoOrRedo();
}

void DrawView::onRedo() {
  if (!m_hDocument) return;
  plugin::MarkHistory marks;
  if (pluginMarks(&marks)) {
    appkit::NotificationCenter::defaultCenter().post(plugin::kRedoMarkNotification);
  } else if (!marks.listening) {
    DWD_RedoStroke(m_hDocument);
  }
  afterUndoOrRedo();
}

void DrawView::afterUndoOrRedo() {
  refreshLayerCache();
  announceBackground(false);
}

bool DrawView::canUndo() const {
  plugin::MarkHistory marks;
  if (pluginMarks(&marks)) return marks.canUndo;
  // The plug-in up without a photo: the document holds nothing of the user's (as its Edit menu shows).
  return m_hDocument != nullptr && !marks.listening;
}

bool DrawView::canRedo() const {
  plugin::MarkHistory marks;
  if (pluginMarks(&marks)) return marks.canRedo;
  return m_hDocument != nullptr && !marks.listening;
}

void DrawView::startRefreshing(float) {
  if (!m_hDocument) return;
  // Until the refresh completes the view shows what it shows, from the snapshot: clearing the textures the
  // layers load into changes nothing on screen, and the refresh goes on between frames.
  CCDirector::RedrawLimit limit;
  DWD_StartRefreshing(m_hDocument);
  limit.changesNothingShown();
  continueRefreshLater();
}

void DrawView::refreshWhenStepsPause() {
  // On a timer of the window's rather than the director's scheduler: what the scheduler runs makes its frame
  // whole, and on a large screen that frame held a stroke begun right after a pan for a tenth of a second.
  if (m_refreshAfterSteps) m_refreshAfterSteps->invalidate();
  m_refreshAfterSteps = appkit::Timer::schedule(0.5, false, [this](appkit::Timer&) {
    m_refreshAfterSteps.reset();
    LockGuard(m_guard);
    startRefreshing();
    UnlockGuard(m_guard);
  });
}

void DrawView::getPos(int* left, int* top, int* width, int* height) {
  DWD_GetPos(m_hDocument, left, top, width, height);
}

void DrawView::getBoundsRect(int* left, int* top, int* width, int* height) {
  DWD_GetBoundRect(m_hDocument, -1, left, top, width, height);
}

void DrawView::pushPressure(CCObject* pressure) {
  if (auto* value = dynamic_cast<CCFloat*>(pressure)) m_pressures.push_back(value->getValue());
}

bool DrawView::doesNeedSave() const {
  if (m_bNeedSave) return true;
  if (m_hDocument) {
    // What the document holds and the step it shows, not whether its file was touched: an undo and a redo back to
    // the step saved write where undo stands, which no save keeps.
    const long long content = DWD_GetContentChanges(m_hDocument);
    return content < 0 || content != m_savedContent || DWD_GetEventIndex(m_hDocument) != m_savedEventIndex;
  }
  long long now[2];
  currentStamp(now);
  return now[0] < 0 || now[0] != m_savedStamp[0] || now[1] != m_savedStamp[1];
}

void DrawView::setNeedSave(bool need) {
  m_bNeedSave = need;
  if (!need) {
    currentStamp(m_savedStamp);
    if (m_hDocument) {
      m_savedEventIndex = DWD_GetEventIndex(m_hDocument);
      m_savedContent = DWD_GetContentChanges(m_hDocument);
    }
  }
  writeRecord();
}

void DrawView::setSaveFilePath(const char* path) {
  m_savePath = path ? path : "";
  m_documentPath = m_savePath;
  writeRecord();
}

void DrawView::setDocumentPath(const std::string& path) {
  m_documentPath = path;
  writeRecord();
}

void DrawView::forgetDocumentName() {
  m_documentPath.clear();
  m_savePath.clear();
  writeRecord();
}

void DrawView::markSavedTo(const std::string& path) {
  m_savePath = path;
  m_documentPath = path;
  setNeedSave(false);
}

void DrawView::currentStamp(long long stamp[2]) const { FileStamp(m_workingCopyPath, m_hDocument, stamp); }

std::string DrawView::takeOpenNotice(std::string* headline) {
  std::string notice;
  notice.swap(m_openNotice);
  if (headline) *headline = m_openHeadline;
  m_openHeadline.clear();
  return notice;
}

void DrawView::recordUnwritten(int kind) {
  if (kind == m_unwrittenRecorded) return;
  m_unwrittenRecorded = kind;
  writeRecord();
}

void DrawView::forgetRecord() {
  m_documentPath.clear();
  m_savePath.clear();
  m_bNeedSave = true;
  writeRecord();
}

void DrawView::writeRecord() const { writeRecord(IdentityOf(m_hDocument)); }

void DrawView::writeRecord(const std::string& identity, const std::string& newerDocument) const {
  WorkingCopyRecord record;
  record.documentPath = m_documentPath;
  record.savePath = m_savePath;
  record.identity = identity;
  record.newerDocument = newerDocument;
  // A document that holds all of the work leaves none lost.
  record.unwritten = newerDocument.empty() ? m_unwrittenRecorded : 0;
  if (!m_bNeedSave) {
    record.stamp[0] = m_savedStamp[0];
    record.stamp[1] = m_savedStamp[1];
  }
  record.write(WorkingCopyRecord::pathFor(m_workingCopyPath));
}

void DrawView::markOpenedUnchanged() {
  if (m_hDocument) DWD_WaitFinishSaving(m_hDocument);
  setNeedSave(false);
}

void DrawView::setCurrentColor(int r, int g, int b) {
  if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return;
  m_currentColor = r | g << 8 | b << 16;
}

}  // namespace app

// The questions the controller asks before something would drop the user's unsaved work: a new image, another
// document opened over the working one, and a photo opened or imported over the plug-in's marks. Closing the
// window or quitting drops nothing while the working copy takes every change (it is opened again by the next
// start), so it asks nothing then; while the disk refuses the working copy's writes, the work not written lives
// only in memory, and the user is told at once and asked before a quit would lose it.
#include <cstdio>
#include <utility>

#include "app/AppController.h"
#include "kits/appkit/Alert.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/NotificationCenter.h"
#include "plugin/ImageMattingView.h"
#include "plugin/ScribbleMarking.h"

namespace app {

namespace {
enum Answer { kSave = 0, kCancel = 1, kDontSave = 2 };
enum UnwrittenAnswer { kTryAgain = 0, kSaveElsewhere = 1, kQuitAndLose = 2 };
// How long Try Again waits for the retry of the writes (they are retried at least once a second).
constexpr double kTryAgainSeconds = 3.0;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
}  // namespace

void AppController::whenChangesAreSafe(std::function<void()> proceed, std::function<void()> beforeAsking) {
  DrawView* view = drawView();
  if (!view || !view->doesNeedSave()) {
    proceed();
    return;
  }
  if (m_questionOpen) return;  // one question at a time: the first one's answer decides
  m_questionOpen = true;
  if (beforeAsking) beforeAsking();
  appkit::AlertOptions alert;
  alert.messageText = "Do you want to save the changes you made to “" + m_documentTitle + "”?";
  alert.informativeText = "Your changes will be lost if you don't save them.";
  alert.buttons = {"Save", "Cancel", "Don't Save"};
  appkit::showAlert(alert, m_window ? m_window->gtkWindow() : nullptr,
                    [this, proceed = std::move(proceed)](int answer) mutable {
                      m_questionOpen = false;
                      if (answer == kDontSave) {
                        proceed();
                      } else if (answer == kSave) {
                        // Goes on once the document is in a file; a cancelled or failed save stops here.
                        m_afterSave = std::move(proceed);
                        saveButtonPressed();
                      }
                    });
}

void AppController::saveEnded(bool saved) {
  std::function<void()> next = std::move(m_afterSave);
  m_afterSave = nullptr;
  if (saved && next) next();
}

void AppController::observeQuestions() {
  // The plug-in asks before a photo replaces its marks; the marks are lost only when no saved document holds
  // them, which is what the question checks.
  appkit::NotificationCenter::defaultCenter().addObserver(
      this, plugin::ImageMattingView::kAskBeforeReplacingMarks, nullptr, [this](const appkit::Notification& n) {
        auto proceed = n.value<std::function<void()>>("proceed");
        if (proceed) whenChangesAreSafe(std::move(proceed), n.value<std::function<void()>>("beforeAsking"));
      });
  // Another photo in the document makes new work: it keeps no earlier document's name, so Save asks.
  appkit::NotificationCenter::defaultCenter().addObserver(
      this, plugin::ImageMattingView::kPhotoReplacedDocument, nullptr, [this](const appkit::Notification&) {
        if (DrawView* view = drawView()) view->forgetDocumentName();
        setDocumentTitle("Untitled");
      });
  appkit::NotificationCenter::defaultCenter().addObserver(
      this, DrawView::kWritesFailed, nullptr, [this](const appkit::Notification&) {
        // Kept beside the working copy first: a quit that lets the work go, or a crash, leaves word of it.
        if (DrawView* view = drawView(); view && view->document())
          view->recordUnwritten(DWD_GetUnwrittenKind(view->document()));
        tellUnwritten(false);
      });
  appkit::NotificationCenter::defaultCenter().addObserver(
      this, plugin::ScribbleMarking::kMarksRefused, nullptr,
      [this](const appkit::Notification&) { tellUnwritten(true); });
  appkit::NotificationCenter::defaultCenter().addObserver(
      this, DrawView::kWritesResumed, nullptr, [this](const appkit::Notification&) {
        if (DrawView* view = drawView()) view->recordUnwritten(0);
        if (m_unwrittenTeller.toldThisSpell())
          std::fprintf(stderr, "quellane: the working copy takes its writes again\n");
        m_unwrittenTeller.resumed();
      });
}

bool AppController::workIsUnwritten(Unwritten* what) const {
  DrawView* view = drawView();
  DWD_HANDLE doc = view ? view->document() : nullptr;
  char message[512] = "";
  if (!doc || DWD_GetSaveError(doc, message, sizeof message) == 0) return false;
  if (what) {
    what->why = message;
    what->sizeLimit = DWD_SaveFailedForFileSize(doc);
    what->forRoom = !what->sizeLimit && DWD_SaveFailedForRoom(doc);
    what->kind = DWD_GetUnwrittenKind(doc);
    what->bytes = DWD_GetUnwrittenBytes(doc);
    what->bound = DWD_GetUnwrittenBound(doc);
  }
  return true;
}

std::string AppController::unwrittenHeadline(const Unwritten& what) const {
  const std::string cause = what.sizeLimit ? "The working copy has reached the file size limit: "
                            : what.forRoom ? "The disk is full: "
                                           : "The working copy cannot be written: ";
  // Say what is not kept: before any mark it is the photo that was just brought in.
  const std::string lost = what.kind == 1   ? "your newest marks are not kept yet."
                           : what.kind == 2 ? "the photo (and any marks since) is not kept yet."
                                            : "your newest changes are not kept yet.";
  return cause + lost;
}

std::string AppController::unwrittenDetail(const Unwritten& what) const {
  const std::string folder = drawView() ? FolderOf(drawView()->getTempFilePath()) : std::string();
  const long long mib = 1 << 20;
  const std::string held = std::to_string((what.bytes + mib - 1) / mib) + " MB";
  const std::string bound = std::to_string(what.bound / mib) + " MB";
  const std::string until = what.sizeLimit ? "the file may grow: a file size limit holds for this session (ulimit -f)."
                            : what.forRoom ? "there is room: free some space on that disk."
                                           : "it can.";
  return "Quellane cannot write them to its working copy in " + folder + " (" + what.why + "). They are shown and " +
         "kept in memory (" + held + " now; at " + bound + " Quellane takes no new marks), and written as soon as " +
         until + " Quitting before then loses them; Document › Save As… can keep them elsewhere.";
}

void AppController::tellUnwritten(bool refused) {
  Unwritten what;
  if (!workIsUnwritten(&what) || m_questionOpen || m_unwrittenShown) return;
  const UnwrittenWorkTeller::Telling due = m_unwrittenTeller.due(what.bytes, what.bound, refused);
  if (due == UnwrittenWorkTeller::Telling::kNone) return;
  m_unwrittenTeller.told(what.bytes);
  std::string headline = unwrittenHeadline(what);
  std::string detail = unwrittenDetail(what);
  if (due == UnwrittenWorkTeller::Telling::kRefused) {
    headline = "Quellane takes no new marks: the work it could not write fills the memory it keeps for it.";
    detail = unwrittenHeadline(what) + " " + detail;
  } else if (due == UnwrittenWorkTeller::Telling::kGrown) {
    headline = "Still not written: " + headline;
  }
  m_lastError = headline + " " + detail;
  std::fprintf(stderr, "quellane: %s\n", m_lastError.c_str());
  appkit::AlertOptions alert;
  alert.messageText = headline;
  alert.informativeText = detail;
  m_unwrittenShown = true;
  appkit::showAlert(alert, m_window ? m_window->gtkWindow() : nullptr, [this](int) { m_unwrittenShown = false; });
}

void AppController::askBeforeLosingUnwrittenWork() {
  Unwritten what;
  if (!workIsUnwritten(&what)) return requestTerminate();
  if (m_questionOpen) return;
  m_questionOpen = true;
  appkit::AlertOptions alert;
  alert.messageText = unwrittenHeadline(what) + " Quit anyway?";
  alert.informativeText = unwrittenDetail(what);
  alert.buttons = {"Try Again", "Save Elsewhere…", "Quit and Lose Them"};
  std::fprintf(stderr, "quellane: %s %s\n", alert.messageText.c_str(), alert.informativeText.c_str());
  appkit::showAlert(alert, m_window ? m_window->gtkWindow() : nullptr, [this](int answer) {
    m_questionOpen = false;
    if (answer == kQuitAndLose) {
      requestTerminate();
    } else if (answer == kTryAgain) {
      // The writes are retried on their own; once they go through, the quit goes on.
      appkit::Application::shared().runUntil([this] { return !workIsUnwritten(nullptr); }, kTryAgainSeconds);
      DrawView* view = drawView();
      if (!workIsUnwritten(nullptr) && view && DWD_WaitFinishSaving(view->document()) == 1) {
        requestTerminate();
      } else {
        askBeforeLosingUnwrittenWork();
      }
    } else if (answer == kSaveElsewhere) {
      m_afterSave = [this] { requestTerminate(); };
      saveAsButtonPressed();
    }
  });
}

void AppController::forgetQuestions() {
  appkit::NotificationCenter::defaultCenter().removeObserversOf(this, plugin::ImageMattingView::kAskBeforeReplacingMarks);
  appkit::NotificationCenter::defaultCenter().removeObserversOf(this, plugin::ImageMattingView::kPhotoReplacedDocument);
  appkit::NotificationCenter::defaultCenter().removeObserversOf(this, DrawView::kWritesFailed);
  appkit::NotificationCenter::defaultCenter().removeObserversOf(this, plugin::ScribbleMarking::kMarksRefused);
  appkit::NotificationCenter::defaultCenter().removeObserversOf(this, DrawView::kWritesResumed);
}

void AppController::requestClose() {
  // Work the disk has not taken yet lives only in memory: a quit would lose it.
  if (workIsUnwritten(nullptr)) return askBeforeLosingUnwrittenWork();
  requestTerminate();
}

void AppController::newImageButtonPressed() {
  whenChangesAreSafe([this] {
    MainView* main = mainView();
    if (!main) return;
    main->newImage();
    setDocumentTitle("Untitled");
    showOpenNotice();
  });
}

}  // namespace app

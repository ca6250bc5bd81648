#include "app/AppController.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/MainMenu.h"
#include "document/DocumentFiles.h"
#include "engine/scene/CCDirector.h"
#include "kits/appkit/Alert.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/Desktop.h"
#include "kits/appkit/Folders.h"
#include "kits/appkit/MainThread.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/OpenPanel.h"
#include "kits/appkit/SavePanel.h"
#include "kits/appkit/Screen.h"
#include "kits/appkit/Trace.h"
#include "plugin/ImageMattingModule.h"
#include "plugin/ImageMattingView.h"
#include "plugin/RatingPrompt.h"

namespace app {

namespace {

// The name the plug-in's view observes for photos handed to it.
constexpr const char* kOpenImage = "openImage";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The document's GL calls take the view's context lock. Only the main thread draws: a worker reading the
// document goes through calls that do not touch GL.
void LockViewContext(void* view) {
  if (appkit::isMainThread()) static_cast<CIEAGLView*>(view)->lockContext();
}
void UnlockViewContext(void* view) {
  if (appkit::isMainThread()) static_cast<CIEAGLView*>(view)->unlockContext();
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The file name's extension in lower case ("" when it has none).
std::string ExtensionOf(const std::string& path) {
  const std::string lower = Lower(path);
  const size_t slash = lower.find_last_of('/');
  const size_t dot = lower.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return lower.substr(dot + 1);
}

}  // namespace

WindowLayout layoutForWorkArea(const appkit::Rect& visible, int titleBarHeight) {
  WindowLayout layout;
  const double vx = visible.origin.x, vy = visible.origin.y;
  const double vw = visible.size.width, vh = visible.size.height;
  int w = static_cast<int>(static_cast<float>(vw * 4) / 5.0);
  int h = static_cast<int>(static_cast<float>(vh * 4) / 5.0);
  // The title strip and the menu bar take their part of the frame's height from the GL view. A view larger than
  // the document's first display textures has them grown to its size, as full screen does.
  layout.viewWidth = std::max(0, w);
  layout.viewHeight = std::max(0, h - titleBarHeight);
  w = layout.viewWidth;
  h = layout.viewHeight + titleBarHeight;
  const int x = static_cast<int>(vw * 0.5 + vx - w * 0.5);
  const int y = static_cast<int>(vh * 0.5 + vy - h * 0.5);
  layout.frame = appkit::Rect(x, y, w, h);
  return layout;
}

std::vector<std::string> pictureTypes() {
  return {"png", "jpg", "jpeg", "jpe", "bmp", "tif", "tiff", "gif", "webp", "pnm", "ppm", "pgm", "pbm"};
}

std::string titleForPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

AppController::AppController() = default;

AppController::~AppController() { shutdown(); }

void AppController::buildWindow() {
  // The strip's and the menu bar's heights are known before the window exists; the window's place follows.
  m_mainMenu = makeMainMenu(*this);
  const int chrome = [this] {
    appkit::Window probe(appkit::Rect(0, 0, 1, 1), appkit::kWindowTitled);
    probe.setMenuBar(m_mainMenu.get());  // shows the bar's items, which give it its height
    return appkit::TitleBar(probe, kProgramName).height() + appkit::naturalHeight(m_mainMenu->widget());
  }();
  const WindowLayout layout = layoutForWorkArea(appkit::screenVisibleFrame(), chrome);
  // Titled, closable and miniaturizable, not resizable: the window takes the GL view's size and keeps it, so
  // the director's frame stays the view's. The window is asked for no size of its own (1 x 1, with its top
  // edge where the frame's is); its children's sizes make it.
  const appkit::Rect& f = layout.frame;
  m_window = std::make_unique<appkit::Window>(
      appkit::Rect(f.origin.x, f.origin.y + f.size.height - 1, 1, 1),
      appkit::kWindowTitled | appkit::kWindowClosable | appkit::kWindowMiniaturizable, kProgramName);
  m_titleBar = std::make_unique<appkit::TitleBar>(*m_window, kProgramName);
  m_window->setMenuBar(m_mainMenu.get());
  appkit::Menu::setMainMenu(m_mainMenu);
  m_glView = std::make_unique<CIEAGLView>(appkit::Rect(0, 0, layout.viewWidth, layout.viewHeight));
  m_window->setContentView(m_glView.get());
  m_glView->setOpenFileHandler([this](const std::string& path) { return openFile(path); });
  m_glView->setFrameChangedHandler([this] {
    if (MainView* main = mainView()) main->viewSizeChanged();
  });
  m_window->setCloseHandler([this] { requestClose(); });
  setDocumentTitle("Untitled");
}

void AppController::loadPlugin() {
  MainView* main = mainView();
  if (!main) return;
  main->registPlugin(getPlugin(), m_window.get());
  main->runPlugin(kBackgroundBlurPlugin);
}

bool AppController::launch(WorkingCopyStart start, std::string* error) {
  if (m_launched) return true;
  buildWindow();
  observeBridges();
  m_window->makeKeyAndOrderFront();
  // The director gets the view only once its context exists and is current.
  if (!appkit::Application::shared().runUntil([this] { return m_glView->hasContext(); }, 20)) {
    if (error) *error = "The window got no OpenGL context.";
    return false;
  }
  DrawView::ContextGuard guard{&LockViewContext, &UnlockViewContext, m_glView.get()};
  m_delegate = std::make_unique<AppDelegate>(guard, start);
  m_glView->lockContext();
  const bool launched = m_delegate->launch();
  if (!launched) {
    // The director's frame timer already runs: it ends with the director here, before the main loop runs again
    // (the alert that says why the start failed) and fires it with no view to draw.
    stage2d::CCDirector* director = stage2d::CCDirector::sharedDirector();
    director->end();
    director->mainLoop();
  }
  m_glView->unlockContext();
  if (!launched) {
    if (error) {
      *error = DrawView::lastCreateFailure();
      if (error->empty()) *error = "The working document could not be opened in the Caches folder.";
    }
    return false;
  }
  m_launched = true;
  // Work taken up from the last run carries the name of the document it was saved to or opened from.
  if (DrawView* view = drawView(); view && !view->documentPath().empty())
    setDocumentTitle(titleForPath(view->documentPath()));
  showOpenNotice();
  observeEditorRequests();
  observeQuestions();
  loadPlugin();
  return true;
}

bool AppController::shutdown() {
  if (m_shutDown || !m_glView) return true;
  m_shutDown = true;
  // The user asked to end (Quit, the close button, a session's SIGTERM): the windows go at once, and the
  // plug-in's running work is stopped before anything waits, for the document's last writes or for the worker,
  // instead of going on with a chain of full-size steps that nobody will see.
  if (m_helpWindow) m_helpWindow->orderOut();
  if (m_window) m_window->orderOut();
  if (DrawView* view = drawView()) view->stopPlugin();
  forgetEditorRequests();
  forgetQuestions();
  stopObservingBridges();
  bool clean = true;
  appkit::traceMark("quit-waits");
  const bool locked = m_glView->lockContext();
  if (DrawView* view = drawView()) {
    // Everything the user did must be in the file before the document closes; a write that keeps failing
    // leaves the lock unmarked, so the next start recovers what the file holds.
    if (view->document() && DWD_WaitFinishSaving(view->document()) != 1) {
      clean = false;
      // A Save Elsewhere made since holds everything: nothing the user did is lost.
      m_unwrittenSavedElsewhere = !view->doesNeedSave();
    }
  }
  if (m_delegate) m_delegate->closeDocument();
  if (m_launched) {
    stage2d::CCDirector* director = stage2d::CCDirector::sharedDirector();
    director->end();
    director->mainLoop();
  }
  if (locked) m_glView->unlockContext();
  m_delegate.reset();
  m_helpWindow.reset();
  if (appkit::Menu::mainMenu() == m_mainMenu) appkit::Menu::setMainMenu(nullptr);
  if (m_window) m_window->setMenuBar(nullptr);
  m_mainMenu.reset();
  if (m_window) m_window->setContentView(nullptr);
  m_glView.reset();
  m_titleBar.reset();
  m_window.reset();
  return clean;
}

void AppController::requestTerminate() {
  if (m_terminate) m_terminate();
}

void AppController::raiseWindow() {
  if (m_window) m_window->makeKeyAndOrderFront();
}

void AppController::setDocumentTitle(const std::string& title) {
  m_documentTitle = title;
  if (m_window) m_window->setTitle(title);
  if (m_titleBar) m_titleBar->setSubtitle(title);
}

void AppController::showError(const std::string& message, const std::string& detail) {
  m_lastError = message + (detail.empty() ? "" : " " + detail);
  std::fprintf(stderr, "quellane: %s\n", m_lastError.c_str());
  appkit::AlertOptions alert;
  alert.messageText = message;
  alert.informativeText = detail;
  appkit::showAlert(alert, m_window ? m_window->gtkWindow() : nullptr);
}

void AppController::showOpenNotice() {
  DrawView* view = drawView();
  std::string headline;
  const std::string notice = view ? view->takeOpenNotice(&headline) : std::string();
  if (notice.empty()) return;
  showError(headline.empty() ? "Some unsaved work from an earlier session could not be added." : headline, notice);
}

void AppController::undo() {
  if (m_delegate) m_delegate->undo();
}

void AppController::redo() {
  if (m_delegate) m_delegate->redo();
}

bool AppController::canUndo() const { return drawView() && drawView()->canUndo(); }

bool AppController::canRedo() const { return drawView() && drawView()->canRedo(); }

bool AppController::saveDocumentTo(const std::string& target) {
  DrawView* view = drawView();
  if (!view || !view->document()) return false;
  DWD_HANDLE doc = view->document();
  char why[512] = "";
  // The copy must hold every finished action: the save thread's queue is drained first. Work that the working
  // copy's disk refuses waits in memory, and the copy takes it from there.
  if (DWD_WaitFinishSaving(doc) != 1 && DWD_GetSaveError(doc, why, sizeof why) == 0) {
    showError("The document could not be saved.", "Its changes cannot be written.");
    return false;
  }
  if (DWD_SaveCopyTo(doc, target.c_str(), why, sizeof why) != 0) {
    showError("The document could not be saved.", why);
    return false;
  }
  view->markSavedTo(target);
  setDocumentTitle(titleForPath(target));
  appkit::noteNewRecentDocument(target);
  return true;
}

void AppController::saveButtonPressed() {
  DrawView* view = drawView();
  if (!view) return;
  const std::string path = view->getSaveFilePath();
  if (!path.empty() && IsRegularFile(path)) {
    saveEnded(saveDocumentTo(path));
    return;
  }
  saveAsButtonPressed();
}

void AppController::saveAsButtonPressed() {
  auto save = [this](std::string target) {
    if (target.empty()) return saveEnded(false);
    if (Lower(target).size() < 5 || Lower(target).compare(Lower(target).size() - 5, 5, ".qvdb") != 0)
      target += ".qvdb";
    saveEnded(saveDocumentTo(target));
  };
  if (m_chooseSavePath) {
    save(m_chooseSavePath());
    return;
  }
  std::shared_ptr<appkit::SavePanel> panel = appkit::SavePanel::savePanel();
  panel->setAllowedFileTypes({"qvdb"});
  panel->setCanCreateDirectories(true);
  // The last folder a document went to, else the Documents folder (never the folder the program runs in).
  panel->setDirectory(!m_lastSaveFolder.empty() ? m_lastSaveFolder : appkit::documentsDirectory());
  // The document's own name, as the window shows it: a name to keep or change, never an empty field.
  panel->setNameFieldStringValue((m_documentTitle.empty() ? std::string("Untitled") : m_documentTitle) + ".qvdb");
  panel->beginSheetModalForWindow(m_window.get(), [this, panel, save](int result) {
    if (result == appkit::kModalResponseOK) m_lastSaveFolder = FolderOf(panel->path());
    save(result == appkit::kModalResponseOK ? panel->path() : std::string());
  });
}

void AppController::importImageButtonPressed() {
  const bool toPlugin = appkit::NotificationCenter::defaultCenter().hasObserverNamed(kOpenImage);
  std::shared_ptr<appkit::OpenPanel> panel = appkit::OpenPanel::openPanel();
  panel->setAllowedFileTypes(toPlugin ? plugin::ImageMattingView::acceptedExtensions() : pictureTypes());
  panel->beginSheetModalForWindow(m_window.get(), [this, panel](int result) {
    if (result == appkit::kModalResponseOK) openFiles({panel->path()});
  });
}

void AppController::canvasPan(Pan direction) {
  MainView* main = mainView();
  if (!main) return;
  switch (direction) {
    case Pan::Left: main->canvasZoomLeft(); break;
    case Pan::Right: main->canvasZoomRight(); break;
    case Pan::Up: main->canvasZoomUp(); break;
    case Pan::Down: main->canvasZoomDown(); break;
  }
}

void AppController::toggleFullScreen() {
  if (m_glView) m_glView->setFullScreen(!m_glView->isFullScreen());
}

void AppController::exitFullScreen() {
  if (m_glView) m_glView->setFullScreen(false);
}

void AppController::canvasZoomButtonPressed() {
  if (m_delegate && m_delegate->mainView()) m_delegate->toolCanvasZoom();
}

void AppController::rateApp() {
  const plugin::RatingPrompt prompt{
      "Rate the app please",
      "If you enjoy using Quellane,would you mind taking a moment to rate it?Thanks for your support!", kNoRateKey};
  plugin::askForRating(prompt, m_window ? m_window->gtkWindow() : nullptr, [this] {
    if (m_openAddress) return m_openAddress(kStorePage);
    appkit::showURI(kStorePage, m_window ? m_window->gtkWindow() : nullptr);
  });
}

void AppController::hideWindow() {
  // Where the desktop keeps minimised windows (a window manager's lists, a dock) the window is minimised, and
  // the desktop's own means bring it back; without one it is taken off the screen. Either way a later start of
  // the program shows it again.
  if (m_window && !m_window->miniaturize()) m_window->orderOut();
}

void AppController::showAbout() {
  appkit::AlertOptions alert;
  alert.messageText = std::string("About ") + kProgramName;
  alert.informativeText = std::string(kProgramName) +
                          " paints on photos and blurs their background: mark the subject and the background "
                          "with scribbles and the program separates them.";
  alert.style = appkit::AlertStyle::Informational;
  appkit::showAlert(alert, m_window ? m_window->gtkWindow() : nullptr);
}

void AppController::showHelp() {
  if (!m_helpWindow) {
    const std::string page = appkit::resourcePath("quellane-help.html");
    if (page.empty()) {
      showError("The help page could not be shown.", "It is missing from the program's resources.");
      return;
    }
    m_helpWindow = std::make_unique<HelpPageWindow>(appkit::Rect(0, 0, 720, 560), page);
  }
  m_helpWindow->showOver(m_window.get());
}

void AppController::openFiles(const std::vector<std::string>& files) {
  std::vector<std::string> pictures;
  for (const std::string& f : files) {
    if (ExtensionOf(f) == "qvdb") {
      openFile(f);
    } else {
      pictures.push_back(f);
    }
  }
  if (pictures.empty()) return;
  // The plug-in's view takes pictures opened from outside ("openImage", the paths as "paths" in the user info);
  // it says so when it refuses one.
  appkit::NotificationCenter& centre = appkit::NotificationCenter::defaultCenter();
  if (centre.hasObserverNamed(kOpenImage)) {
    centre.post(kOpenImage, nullptr, {{"paths", pictures}});
    return;
  }
  // Without it nothing would take them: they come in as layers, as a drop would bring them.
  const std::vector<std::string> types = pictureTypes();
  for (const std::string& p : pictures) {
    if (!IsRegularFile(p)) {
      showError("“" + p + "” cannot be opened.", "There is no such file.");
    } else if (std::find(types.begin(), types.end(), ExtensionOf(p)) == types.end()) {
      showError("“" + p + "” cannot be opened.", "Quellane does not open files of this type.");
    } else {
      openFile(p);
    }
  }
}

bool AppController::openFile(const std::string& path) {
  MainView* main = mainView();
  if (!main) return false;
  if (!IsRegularFile(path)) return false;
  const std::string ext = ExtensionOf(path);
  if (ext.empty()) return false;
  const std::vector<std::string> types = pictureTypes();
  const bool picture = std::find(types.begin(), types.end(), ext) != types.end();
  if (picture) {
    OpenResult r = main->importImage(path.c_str());
    if (!r.ok) showError("The picture could not be imported.", r.error);
    return r.ok;
  }
  if (ext != "qvdb") return false;
  // A file that would not open is refused before anything is asked about the work it would replace.
  const OpenResult check = drawView()->checkDocument(path.c_str());
  if (!check.ok) {
    showError("The document could not be opened.", check.error);
    return false;
  }
  if (!drawView()->doesNeedSave()) return openDocument(path);
  whenChangesAreSafe([this, path] { openDocument(path); });
  return true;
}

bool AppController::openDocument(const std::string& path) {
  MainView* main = mainView();
  if (!main) return false;
  OpenResult r = main->openImage(path.c_str());
  if (!r.ok) {
    showError("The document could not be opened.", r.error);
    return false;
  }
  // What the opening itself wrote (the tool it is painted with) is no change of the user's.
  drawView()->markOpenedUnchanged();
  drawView()->setDocumentPath(path);
  setDocumentTitle(titleForPath(path));
  showOpenNotice();
  appkit::noteNewRecentDocument(path);
  return true;
}

}  // namespace app

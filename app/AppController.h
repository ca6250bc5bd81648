#pragma once
// The application controller: owns the main window with its title strip and OpenGL view, starts the engine
// with the working document, hosts the plug-in, answers the menu actions and brings files in and out.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/CIEAGLView.h"
#include "app/HelpPageWindow.h"
#include "app/UnwrittenWorkTeller.h"
#include "kits/appkit/Menu.h"
#include "kits/appkit/TitleBar.h"
#include "kits/appkit/Window.h"

namespace app {

// The window's place and the GL view's size for a screen work area (bottom-left origin): four fifths of the
// area in each direction, centred in it; the GL view is the frame less the title strip.
struct WindowLayout {
  appkit::Rect frame;  // the whole window, title strip included
  int viewWidth = 0;
  int viewHeight = 0;
};
WindowLayout layoutForWorkArea(const appkit::Rect& visible, int titleBarHeight);

// The window title for a document path: the file name up to its first dot.
std::string titleForPath(const std::string& path);

// The picture files the program reads, by extension (lower case).
std::vector<std::string> pictureTypes();

class AppController {
 public:
  static constexpr const char* kProgramName = "Quellane";
  // The background-blur plug-in's id in the document's registry.
  static constexpr QV_PLUGIN_ID kBackgroundBlurPlugin = 3;

  AppController();
  ~AppController();
  AppController(const AppController&) = delete;
  AppController& operator=(const AppController&) = delete;

  // Builds the window, makes its GL context current and launches the engine with the working document.
  // False with *error when there is no GL context or no document.
  bool launch(WorkingCopyStart start, std::string* error);
  bool isLaunched() const { return m_launched; }

  // Called when the program should end (window closed or Quit, once unsaved changes are saved or given up).
  void setTerminateHandler(std::function<void()> handler) { m_terminate = std::move(handler); }

  // The orderly end: the plug-in stops (its worker joined), the document closes (its save thread drained),
  // the brush engine closes, the director ends with the GL context current. Returns false when the document
  // could not write everything it held (the working copy then keeps what it has for the next start).
  bool shutdown();
  // After a shutdown that could not write everything: whether a document saved elsewhere holds all of it.
  bool unwrittenWorkSavedElsewhere() const { return m_unwrittenSavedElsewhere; }

  // Runs proceed at once when the document holds nothing unsaved; otherwise asks whether to save first and
  // runs it after a save that went through, or after "Don't Save". Cancel, or a save cancelled or failed,
  // drops it.
  // beforeAsking, when given, runs only when the question is asked, just before it shows.
  void whenChangesAreSafe(std::function<void()> proceed, std::function<void()> beforeAsking = {});

  // Files handed to the program (command line, a later start, the file manager).
  void openFiles(const std::vector<std::string>& files);
  // One file dropped on the GL view: a picture becomes a layer, a document replaces the working document
  // (after the question above when there are unsaved changes; the drop is taken then and the answer decides).
  bool openFile(const std::string& path);

  // Menu actions.
  enum class Pan { Left, Right, Up, Down };
  void canvasPan(Pan direction);
  void toggleFullScreen();
  void exitFullScreen();
  // Selects the canvas-drag tool on the tool panel, when the scene has one.
  void canvasZoomButtonPressed();
  void showAbout();
  // The bundled help page in the program's own window (no browser needed).
  void showHelp();
  HelpPageWindow* helpWindow() const { return m_helpWindow.get(); }
  // The rating prompt, unless the user answered it before (user default "NoRate").
  void rateApp();
  static constexpr const char* kNoRateKey = "NoRate";
  void hideWindow();
  // Closing the window and Quit end the program without a question: the working copy keeps everything and the
  // next start opens it again, so nothing is lost. Only while the disk refuses the working copy's writes do they
  // ask first (try again, save the document elsewhere, or quit and lose the work not written).
  void quit() { requestClose(); }
  void requestClose();
  // A new empty document in place of the working one, after the same question.
  void newImageButtonPressed();
  // An open panel for one picture. While the plug-in takes photos the picture goes to it (as a drop or a
  // second start hands them over); without it the picture comes in as a layer.
  void importImageButtonPressed();
  appkit::Menu* mainMenu() const { return m_mainMenu.get(); }

  // Writes the working document to target (see DWD_SaveCopyTo). On success the need-save flag clears, the
  // save path and the title follow target; on failure nothing changes and an alert says why.
  bool saveDocumentTo(const std::string& target);
  // Save: to the save path while a file is there, else through the save panel. Save As: always the panel.
  void saveButtonPressed();
  void saveAsButtonPressed();
  // Replaces the save panel (tests): returns the chosen path, or "" for a cancel.
  void setSavePathChooser(std::function<std::string()> chooser) { m_chooseSavePath = std::move(chooser); }
  // Replaces the desktop's opening of addresses (tests).
  void setAddressOpener(std::function<void(const std::string&)> opener) { m_openAddress = std::move(opener); }
  // Where "Rate it now" takes the user: the program's page in the desktop's software centre.
  static constexpr const char* kStorePage = "appstream://org.quellane.Quellane.desktop";

  void undo();
  void redo();
  // Whether Document › Undo and Redo have a step to take (the Document menu's items follow them).
  bool canUndo() const;
  bool canRedo() const;
  void raiseWindow();
  void setDocumentTitle(const std::string& title);
  std::string documentTitle() const { return m_documentTitle; }

  appkit::Window* window() const { return m_window.get(); }
  CIEAGLView* glView() const { return m_glView.get(); }
  AppDelegate* appDelegate() const { return m_delegate.get(); }
  MainView* mainView() const { return m_delegate ? m_delegate->mainView() : nullptr; }
  DrawView* drawView() const { return mainView() ? mainView()->drawView() : nullptr; }

  // The message of the last failure shown to the user (for tests and logs).
  const std::string& lastError() const { return m_lastError; }

 private:
  void buildWindow();
  // The AppKit notifications of the bridges and the tooltip handler, from launch to shutdown.
  void observeBridges();
  void stopObservingBridges();
  // Registers the plug-in's module with the working document and runs it; it then is the user's tool.
  void loadPlugin();
  void showError(const std::string& message, const std::string& detail);
  // Tells the user what the working copy's last opening found (another document's unsaved work kept aside).
  void showOpenNotice();
  void requestTerminate();
  // The end of a save started by the user or by the question: a pending action runs only after a save.
  void saveEnded(bool saved);
  bool openDocument(const std::string& path);
  // The plug-in's request to replace its marks with a new photo goes through whenChangesAreSafe.
  void observeQuestions();
  void forgetQuestions();
  // The working document's work that its disk has not taken: why the writes fail, whether for want of room or
  // at a file size limit, what it holds (DWD_GetUnwrittenKind) and how much of its bound it fills.
  struct Unwritten {
    std::string why;
    bool forRoom = false;
    bool sizeLimit = false;
    int kind = 0;
    long long bytes = 0;
    long long bound = 0;
  };
  // True while the working document's writes fail: work shown is only in memory (what, when given).
  bool workIsUnwritten(Unwritten* what) const;
  std::string unwrittenHeadline(const Unwritten& what) const;
  std::string unwrittenDetail(const Unwritten& what) const;
  // Tells the user about the work not written when it is due (UnwrittenWorkTeller): after a failed write, or a
  // mark refused because that work reached its bound (refused).
  void tellUnwritten(bool refused);
  void askBeforeLosingUnwrittenWork();
  UnwrittenWorkTeller m_unwrittenTeller;
  bool m_unwrittenShown = false;  // such a telling is on screen

  // The editor's requests through the AppKit bus: apply or cancel a transform, clear the active layer, pick
  // a background picture (AppControllerEditorAlerts.cpp).
  void observeEditorRequests();
  void forgetEditorRequests();
  void alertIsApplyTransform();
  void alertClearLayer();
  void importBackgroundImage();
  bool m_askingApplyTransform = false;

  std::unique_ptr<appkit::Window> m_window;
  std::unique_ptr<appkit::TitleBar> m_titleBar;
  std::shared_ptr<appkit::Menu> m_mainMenu;
  std::unique_ptr<CIEAGLView> m_glView;
  std::unique_ptr<HelpPageWindow> m_helpWindow;
  std::string m_lastSaveFolder;
  std::unique_ptr<AppDelegate> m_delegate;
  std::function<void()> m_terminate;
  std::function<std::string()> m_chooseSavePath;
  std::function<void(const std::string&)> m_openAddress;
  std::function<void()> m_afterSave;
  bool m_questionOpen = false;
  std::string m_documentTitle;
  std::string m_lastError;
  bool m_launched = false;
  bool m_shutDown = false;
  bool m_unwrittenSavedElsewhere = false;
};

}  // namespace app

#pragma once
// The main view of the plug-in, filling the overlay: the tool column (blur modes, the brushes of the default
// mode with the rectangle's move switch, the blur levels of the high mode), the status line with the zoom, the
// version and the tutorial button, the brush-size bar, and the hint panels shown until a photo is opened. The
// drop target with the scribble view and the preview is put into it by its owner. It adds the plug-in's
// commands to the application's menus (open a photo from a panel, the file manager, a drop or the clipboard;
// save in one of five formats; copy; undo and redo a mark; zoom), talks to the scribble side through
// ScribbleSide and shows results through the preview. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kits/appkit/Button.h"
#include "kits/appkit/Label.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/PopUpButton.h"
#include "kits/appkit/ProgressIndicator.h"
#include "kits/appkit/Slider.h"
#include "kits/appkit/Timer.h"
#include "kits/appkit/View.h"
#include "plugin/BackingView.h"
#include "plugin/MainViewLayout.h"
#include "plugin/PhotoImport.h"

namespace appkit {
class Menu;
class MenuItem;
class OpenGLView;
class SavePanel;
class UserDefaults;
class Window;
}  // namespace appkit

namespace plugin {

class HelpWindow;
class RectangleMarkerView;
class ScribbleSide;
class ScribbleView;
class ShowImageView;

class ImageMattingView : public appkit::View {
 public:
  // The photo types a user may open, in the order they are tried.
  static const std::vector<std::string>& acceptedExtensions();
  // Whether a path names a photo to open: its lower-cased form ends with an accepted extension.
  static bool isAcceptedImagePath(const std::string& path);
  // The folder that only this plug-in writes (for the pasted picture): the one set, or else one in the
  // program's cache folder; created when missing. "" when it cannot be made.
  std::string privateFolder() const;
  // The plug-in's own folder (the controller's), used from now on.
  void setPrivateFolder(const std::string& path) { privateFolder_ = path; }

  ImageMattingView();
  ~ImageMattingView() override;  // takes its menus and observers away

  appkit::View& view() { return *this; }
  // Not owned. The window hosts the panels and alerts as sheets, and the tutorial over its middle.
  void setScribbleView(ScribbleSide* scribble) { scribble_ = scribble; }
  // The preview (not owned); its control bar joins this view's bars.
  void setShowImageView(ShowImageView* preview);
  ShowImageView* showImageView() const { return preview_; }
  void setWindow(appkit::Window* window) { window_ = window; }
  // The child views (not owned): the drop target already holding the scribble view and the preview (the hint
  // panels go over them; given again after a view was added to it, they go over that one too), the scribble widget (a mouse-up that reaches this view ends its stroke) and the
  // rectangle marker (its held handle; the move switch).
  void setDragDropView(appkit::View* dropView);
  void setScribbleWidget(ScribbleView* view) { scribbleWidget_ = view; }
  void setRectangleMarkerView(RectangleMarkerView* marker) { marker_ = marker; }
  // Places this view's parts, the drop target and the hint panels; the owner places the views in the target.
  void layout(const MainViewLayout& l);
  // While held, a photo due for import waits: the photo is fitted into the scribble view, which has no size
  // before the window's first layout. Letting go imports the last photo that waited.
  void holdImports(bool hold);
  // Runs done once no photo is on its way any more (an import started and neither shown on screen nor refused
  // yet); at once when none is. The tutorial waits so: its web view, and the library behind it, would hold up
  // the photo's first frame.
  void whenPhotoShown(std::function<void()> done);
  bool photoOnItsWay() const {
    return importsPending_ > 0 || heldImport_ || questionHeld_ || photoShowing_;
  }
  // Where the tutorial's check box would write (the standard defaults when null); for tests.
  void setHelpDefaults(appkit::UserDefaults* defaults) { helpDefaults_ = defaults; }

  // ---- commands ----
  // Posted, with a std::function<void()> under "proceed" in the user info, before a photo would replace the
  // user's marks on the photo shown, or over a document whose photo is not taken up yet; the observer runs
  // proceed once the work is safe (or given up) and drops it to keep it. When it asks the user, it first runs
  // the std::function<void()> under "beforeAsking", which takes that document's work up, so the question is
  // asked over the work it is about. Without an observer the photo comes in at once.
  static constexpr const char* kAskBeforeReplacingMarks = "askBeforeReplacingMarks";
  // Posted once a photo the user opened has replaced the document's photo: the work is new, and no longer
  // the document it was saved to or opened from.
  static constexpr const char* kPhotoReplacedDocument = "photoReplacedDocument";

  void onOpen();
  void openImage(const std::vector<std::string>& paths);
  void dealOpenImage(const std::string& path);
  // The same for the file opened when the photo was chosen: the import reads it, not the path.
  void dealOpenImage(const OpenedPhoto& file);
  // The document already holds a photo the plug-in imported: the session goes on with it as after an import
  // (the tools of blur mode 1, the first segmentation), with the blur type the document shows. Without one the
  // start panels stay. Waits while imports are held.
  void resumeSession();
  // The user pressed on the photo: a photo whose tools wait for its first frames to settle gets them now, so
  // that the press begins a stroke with them instead of finding no brush.
  void photoPressed();
  void onPaste();
  void onSave();
  void changeFileFormat();
  // Selects the format pop-up's item for a file extension (lower case); false when no format has it.
  bool selectFormatForExtension(const std::string& ext);
  // "png", "jpg", "bmp", "tiff" or "gif" from the format pop-up; "" without one.
  std::string getFileFormat() const;
  void dealSaveImage(const std::string& path);
  void onCopyToClipboard();
  void onUndo();
  void onRedo();
  // What the Edit menu's Undo and Redo (and the host's) offer: a mark to take back or bring back.
  bool canUndoMark() const;
  bool canRedoMark() const;
  void onClear();
  void onRadius();
  void onZoomOut();
  void onZoomIn();
  void onFitToView();
  void onNormalView();
  void setZoomLabel();
  void onBlurMode(int tag);
  void onDefaultModeBrush(int tag);
  void onBlurLevelBtn(int tag);
  // Turns the rectangle marker's move mode on or off.
  void onMoveRectangle();
  // The help window over the middle four fifths of this view's window, without its check box, run modally.
  void onTutorial();
  // The rating prompt (nothing in the program opens it: there is no store page).
  void rateApp();
  void dealRefreshInfoStatus(const std::string& text);

  // ---- what tests and the layout read ----
  appkit::Label& zoomLabel() { return zoomLabel_; }
  appkit::Label& versionLabel() { return versionLabel_; }
  appkit::Label& infoLabel() { return infoLabel_; }
  BackingView& statusBar() { return statusBg_; }
  appkit::Slider& radiusSlider() { return radiusSlider_; }
  appkit::View& accessoryView() { return accessory_; }
  appkit::ProgressIndicator* busyIndicator() { return busy_.get(); }
  const std::string& lastSaveName() const { return lastSaveName_; }
  std::shared_ptr<appkit::SavePanel> currentSavePanel() const { return savePanel_; }
  // The tool button with the tag (101-102, 201-203, 301-307), or null.
  appkit::Button* toolButton(int tag);
  appkit::Button& moveRectangleButton() { return moveBtn_; }
  appkit::Button& tutorialButton() { return tutorialBtn_; }
  appkit::View& defaultToolBar() { return defaultTools_; }
  appkit::View& highToolBar() { return highTools_; }
  // The image a tool button or the move switch (tag 0) shows now ("" for a tag without one).
  std::string buttonImage(int tag) const;
  bool hintsVisible() const { return !helpLeft_.isHidden(); }
  appkit::View& helpLeftView() { return helpLeft_; }
  appkit::View& helpRightView() { return helpRight_; }
  // The help window of the tutorial command while it runs (null otherwise).
  HelpWindow* tutorialWindow() const { return tutorial_; }

  // ---- events that no child view took ----
  void mouseDown(const appkit::Event&) override {}
  void scrollWheel(const appkit::Event&) override {}
  void mouseDragged(const appkit::Event& e) override;
  void mouseUp(const appkit::Event& e) override;
  void rightMouseDown(const appkit::Event& e) override;
  void rightMouseDragged(const appkit::Event& e) override;
  void rightMouseUp(const appkit::Event& e) override;

 private:
  void initView();
  void installMenus();
  void removeMenus();
  // The work after an import waits for the window to paint the photo: for frames to stop coming (its cells
  // come over a few) for longer than one frame of the canvas. A window hidden before the wait does not wait;
  // one hidden during it would keep the work waiting until the limit, which is long enough for the first
  // frames of a busy machine's software GL (they took more than a second, and the tutorial came first).
  static constexpr double kPhotoSettleSeconds = 0.05;
  static constexpr double kPhotoShownWaitSeconds = 10.0;
  void startImport(const OpenedPhoto& file);
  // The import numbered `number` (from 1, in the order imports started) dealt with after `seconds`, or later:
  // once the imports before it were and its photo's read ahead has finished; skipped when a later one started.
  void dealImportWhenDue(const OpenedPhoto& file, long number, double seconds);
  static constexpr double kReadWaitSeconds = 0.05;  // how often a due import looks whether its photo is read
  // The status line and panels of an import under way.
  void showImporting();
  // startImport, after the question above when the photo shown carries the user's marks.
  void importUnlessMarksWouldBeLost(const OpenedPhoto& file);
  // The window's canvas, which shows the photo; null without a window.
  appkit::OpenGLView* canvasView() const;
  void showAlert(const std::string& message, const std::string& info);
  void changeBlurModeUI(int tag);
  void changeBrushStatus(int tag);
  void changeBlurLevelUI(int tag);
  void setButtonImage(int tag, const std::string& image);
  void addToolButton(appkit::View& bar, int tag);
  void setHintsVisible(bool visible);
  // After a photo came in: the start panels go, the zoom shows, blur mode 1 is chosen and the first
  // segmentation is asked for.
  void startWorkOnPhoto();
  // startWorkOnPhoto for the photo being shown, once: when its frames have settled or at the first press.
  void startWorkOnShownPhoto();
  bool photoLoaded() const;

  ScribbleSide* scribble_ = nullptr;
  ShowImageView* preview_ = nullptr;
  void showBlurTypeInEffect();
  appkit::Window* window_ = nullptr;
  appkit::View* dropView_ = nullptr;
  ScribbleView* scribbleWidget_ = nullptr;
  RectangleMarkerView* marker_ = nullptr;
  appkit::UserDefaults* helpDefaults_ = nullptr;
  HelpWindow* tutorial_ = nullptr;

  // The tool column and its two bars of the blur modes.
  BackingView leftActionBg_;
  appkit::View modeTools_;
  appkit::View defaultTools_;
  appkit::View highTools_;
  std::map<int, std::unique_ptr<appkit::Button>> buttons_;
  appkit::Button moveBtn_;
  // The status line.
  BackingView statusBg_;
  appkit::Label zoomLabel_;
  appkit::Label versionLabel_;
  appkit::Label infoLabel_;
  appkit::Label statusInfoLabel_;
  appkit::Button tutorialBtn_;
  appkit::Rect busyFrame_;
  std::unique_ptr<appkit::ProgressIndicator> busy_;
  // The brush-size bar.
  BackingView scribbleBar_;
  appkit::Label radiusLabel_;
  appkit::Slider radiusSlider_;
  appkit::Button clearBtn_;
  // The hint panels over the scribble view and the preview.
  BackingView helpLeft_;
  BackingView helpRight_;
  appkit::Label helpLeftTitle_;
  appkit::Label helpLeftText_;
  appkit::Label helpRightText_;
  // The save panel's format chooser.
  appkit::View accessory_;
  appkit::PopUpButton formatPopUp_;
  appkit::Label formatLabel_;
  std::shared_ptr<appkit::SavePanel> savePanel_;

  std::map<int, std::string> buttonImages_;
  bool rightMouseDown_ = false;
  float scale_ = 1.0f;
  std::string lastSaveName_ = "Untitled.png";
  std::string lastSaveFolder_;
  std::string privateFolder_;

  // What this view put into the application's menus, so it can take it out again.
  std::weak_ptr<appkit::Menu> editMenu_;  // the menu whose Undo and Redo states this view sets
  std::vector<std::pair<std::shared_ptr<appkit::Menu>, std::shared_ptr<appkit::MenuItem>>> installed_;
  std::vector<appkit::NotificationCenter::ObserverId> observers_;
  std::vector<std::shared_ptr<appkit::Timer>> timers_;
  bool importsHeld_ = false;
  OpenedPhoto heldImport_;
  OpenedPhoto questionHeld_;  // a photo that came before the views had their size, not yet asked about
  int importsPending_ = 0;  // imports started and not yet dealt with or held
  long importsStarted_ = 0;
  long importsDealt_ = 0;   // dealt with or held, in the order they started
  long importsDone_ = 0;    // photos imported, for the work that follows the last one
  bool resumeHeld_ = false;
  bool photoShowing_ = false;  // the last photo imported is not on screen yet, and its work not begun
  std::vector<std::function<void()>> whenPhotoShown_;
  // Runs what waited for the photo, once none is on its way.
  void photoArrived();
  // While a session is taken up, choosing blur mode 1 shows the blur type the level layer holds instead of
  // painting it again.
  bool resuming_ = false;
  // Tasks queued to the main thread check it before touching the view.
  std::shared_ptr<ImageMattingView*> alive_ = std::make_shared<ImageMattingView*>(this);
};

}  // namespace plugin

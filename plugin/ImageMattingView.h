#pragma once
// The main view of the plug-in: the tool bars, the zoom and status line, the save panel's format chooser and
// the plug-in's commands in the application's menus (open a photo from a panel, the file manager, a drop or the
// clipboard; save in one of five formats; copy; undo and redo a mark; zoom). It talks to the scribble view
// through ScribbleSide and shows results through the preview. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kits/appkit/Container.h"
#include "kits/appkit/Label.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/PopUpButton.h"
#include "kits/appkit/ProgressIndicator.h"
#include "kits/appkit/Slider.h"
#include "kits/appkit/Timer.h"

namespace appkit {
class Menu;
class MenuItem;
class SavePanel;
class Window;
}  // namespace appkit

namespace plugin {

class ScribbleSide;
class ShowImageView;

class ImageMattingView {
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
  ~ImageMattingView();  // takes its menus and observers away
  ImageMattingView(const ImageMattingView&) = delete;
  ImageMattingView& operator=(const ImageMattingView&) = delete;

  appkit::Container& view() { return root_; }
  // Not owned. The window hosts the panels and alerts as sheets.
  void setScribbleView(ScribbleSide* scribble) { scribble_ = scribble; }
  // Places the preview and its controls in this view.
  void setShowImageView(ShowImageView* preview);
  void setWindow(appkit::Window* window) { window_ = window; }

  // ---- commands ----
  void onOpen();
  void openImage(const std::vector<std::string>& paths);
  void dealOpenImage(const std::string& path);
  void onPaste();
  void onSave();
  void changeFileFormat();
  // "png", "jpg", "bmp", "tiff" or "gif" from the format pop-up; "" without one.
  std::string getFileFormat() const;
  void dealSaveImage(const std::string& path);
  void onCopyToClipboard();
  void onUndo();
  void onRedo();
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
  // The rating prompt (nothing in the program opens it: there is no store page).
  void rateApp();
  void dealRefreshInfoStatus(const std::string& text);

  // ---- what tests and the layout read ----
  appkit::Label& zoomLabel() { return zoomLabel_; }
  appkit::Label& versionLabel() { return versionLabel_; }
  appkit::Label& infoLabel() { return infoLabel_; }
  appkit::Slider& radiusSlider() { return radiusSlider_; }
  appkit::Container& accessoryView() { return accessory_; }
  appkit::ProgressIndicator* busyIndicator() { return busy_.get(); }
  const std::string& lastSaveName() const { return lastSaveName_; }
  std::shared_ptr<appkit::SavePanel> currentSavePanel() const { return savePanel_; }
  // The image a tool button shows now ("" for a tag without one).
  std::string buttonImage(int tag) const;
  bool hintsVisible() const { return hintsVisible_; }

 private:
  void initView();
  void installMenus();
  void removeMenus();
  void startImport(const std::string& path);
  void showAlert(const std::string& message, const std::string& info);
  void changeBlurModeUI(int tag);
  void changeBrushStatus(int tag);
  void changeBlurLevelUI(int tag);
  void setButtonImage(int tag, const std::string& image) { buttonImages_[tag] = image; }
  bool photoLoaded() const;

  ScribbleSide* scribble_ = nullptr;
  ShowImageView* preview_ = nullptr;
  appkit::Window* window_ = nullptr;

  appkit::Container root_;
  appkit::Label zoomLabel_;
  appkit::Label versionLabel_;
  appkit::Label infoLabel_;
  appkit::Label statusInfoLabel_;
  appkit::Slider radiusSlider_;
  appkit::Container statusBar_;
  std::unique_ptr<appkit::ProgressIndicator> busy_;
  appkit::Container accessory_;
  appkit::PopUpButton formatPopUp_;
  appkit::Label formatLabel_;
  std::shared_ptr<appkit::SavePanel> savePanel_;

  std::map<int, std::string> buttonImages_;
  bool hintsVisible_ = true;
  bool moveMode_ = false;
  float scale_ = 1.0f;
  std::string lastSaveName_ = "Untitled.png";
  std::string privateFolder_;

  // What this view put into the application's menus, so it can take it out again.
  std::vector<std::pair<std::shared_ptr<appkit::Menu>, std::shared_ptr<appkit::MenuItem>>> installed_;
  std::vector<appkit::NotificationCenter::ObserverId> observers_;
  std::vector<std::shared_ptr<appkit::Timer>> timers_;
  // Tasks queued to the main thread check it before touching the view.
  std::shared_ptr<ImageMattingView*> alive_ = std::make_shared<ImageMattingView*>(this);
};

}  // namespace plugin

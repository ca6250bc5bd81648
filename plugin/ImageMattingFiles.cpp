// Opening photos (panel, file manager, drop, clipboard) and saving the result.
#include <glib.h>

#include <algorithm>
#include <cctype>

#include "kits/appkit/Folders.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/OpenGLView.h"
#include "kits/appkit/OpenPanel.h"
#include "kits/appkit/Pasteboard.h"
#include "kits/appkit/SavePanel.h"
#include "kits/appkit/Window.h"
#include "kits/fileio/AtomicWrite.h"
#include "kits/imageio/ImageEncoder.h"
#include "plugin/FileName.h"
#include "plugin/ImageMattingView.h"
#include "plugin/PhotoFileCheck.h"
#include "plugin/ScribbleSide.h"
#include "plugin/ShowImageView.h"

namespace plugin {

namespace {

std::string lowerCase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The path without the extension of its last component.
std::string withoutExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot > (slash == std::string::npos ? 0 : slash + 1)
             ? path.substr(0, dot)
             : path;
}

}  // namespace

const std::vector<std::string>& ImageMattingView::acceptedExtensions() {
  static const std::vector<std::string> types{"png", "PNG", "bmp", "BMP", "jpg", "jpeg", "JPG", "JPEG", "JPE", "jpe",
                                              "pbm", "PBM", "PGM", "pgm", "PPM", "ppm", "TIFF", "tiff", "TIF", "tif",
                                              "EXR", "exr", "JP2", "jp2", "RAW", "raw", "ARW", "arw"};
  return types;
}

bool ImageMattingView::isAcceptedImagePath(const std::string& path) {
  const std::string lower = lowerCase(path);
  for (const auto& t : acceptedExtensions()) {
    if (endsWith(lower, lowerCase(t))) return true;
  }
  return false;
}

std::string ImageMattingView::privateFolder() const {
  const std::string folder = !privateFolder_.empty() ? privateFolder_ : appkit::cachesDirectory() + "/PhotoImage_Resize";
  return appkit::ensureDirectory(folder) ? folder : std::string();
}

appkit::OpenGLView* ImageMattingView::canvasView() const {
  return window_ ? dynamic_cast<appkit::OpenGLView*>(window_->contentView()) : nullptr;
}

void ImageMattingView::showImporting() {
  dealRefreshInfoStatus("Importing the image...");
  setHintsVisible(false);
  zoomLabel_.setHidden(false);
}

void ImageMattingView::startImport(const OpenedPhoto& file) {
  showImporting();
  // The photo is decoded beside the frames painted meanwhile (at a start, the window's first).
  if (scribble_) scribble_->readAhead(file);
  ++importsPending_;
  dealImportWhenDue(file, ++importsStarted_, 0.1);
}

void ImageMattingView::dealImportWhenDue(const OpenedPhoto& file, long number, double seconds) {
  std::weak_ptr<ImageMattingView*> alive = alive_;
  timers_.push_back(appkit::Timer::schedule(seconds, false, [alive, file, number](appkit::Timer&) {
    auto self = alive.lock();
    if (!self) return;
    ImageMattingView* view = *self;
    // Imports are dealt with in the order they started, each once its photo is read: the main loop runs
    // meanwhile, so a quit is heard at once and does not wait for a photo it will not show. One that a later
    // import supersedes is skipped: its photo would only be replaced, and its read (never begun, when it still
    // waits for a thread) must not hold up the photo that stays.
    if (number == view->importsDealt_ + 1 && number < view->importsStarted_) {
      ++view->importsDealt_;
      --view->importsPending_;
      if (view->scribble_) view->scribble_->forgetReadAhead(file);
      return;
    }
    if (number != view->importsDealt_ + 1 || (view->scribble_ && view->scribble_->readingAhead(file->path()))) {
      view->dealImportWhenDue(file, number, kReadWaitSeconds);
      return;
    }
    ++view->importsDealt_;
    --view->importsPending_;
    if (view->importsHeld_) {
      view->heldImport_ = file;
    } else {
      view->dealOpenImage(file);
    }
  }));
  // Timers that have fired or were stopped are let go.
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [](const std::shared_ptr<appkit::Timer>& t) { return !t->isValid(); }),
                timers_.end());
}

void ImageMattingView::holdImports(bool hold) {
  importsHeld_ = hold;
  // A photo that waited decides: it replaces the document's, which is taken up only when the host asks about
  // it or the photo is refused.
  if (!hold && resumeHeld_ && !questionHeld_) resumeSession();
  if (!hold && questionHeld_) {
    OpenedPhoto file;
    file.swap(questionHeld_);
    const int pending = importsPending_;
    importUnlessMarksWouldBeLost(file);
    if (importsPending_ == pending) {
      // Asked first: nothing is imported until the answer, and what waited for the photo goes on.
      dealRefreshInfoStatus("");
      setHintsVisible(!photoLoaded());
      zoomLabel_.setHidden(!photoLoaded());
      photoArrived();
    }
  }
  if (hold || !heldImport_) return;
  OpenedPhoto file;
  file.swap(heldImport_);
  startImport(file);
}

void ImageMattingView::onOpen() {
  auto panel = appkit::OpenPanel::openPanel();
  panel->setAllowedFileTypes(acceptedExtensions());
  std::weak_ptr<ImageMattingView*> alive = alive_;
  panel->beginSheetModalForWindow(window_, [alive, panel](int result) {
    auto self = alive.lock();
    // The file chosen is judged as one from the file manager: a refused type gets its alert.
    if (self && result == appkit::kModalResponseOK) (*self)->openImage({panel->path()});
  });
}

void ImageMattingView::openImage(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  const std::string& path = paths.front();
  // A refused file is said to be refused, with its cause: a file manager or a desktop entry may offer any
  // file. It is judged before anything is asked about the work it would replace.
  // The file is opened once here, without blocking: what is judged is one file, whatever the path names later.
  const PhotoToOpen photo(path);
  if (auto refused = photo.fileRefusal()) return showAlert(refused->message, refused->info);
  if (!isAcceptedImagePath(path)) {
    showAlert("\"" + fileNameOf(path) + "\" cannot be opened.",
              "Photos in PNG, JPEG, BMP, TIFF, PBM, PGM, PPM, OpenEXR, JPEG 2000 or camera raw (RAW, ARW) files "
              "can be opened.");
    return;
  }
  if (auto refused = photo.headerRefusal()) return showAlert(refused->message, refused->info);
  // The import reads the file judged here: the path is not opened again.
  importUnlessMarksWouldBeLost(photo.file());
}

void ImageMattingView::importUnlessMarksWouldBeLost(const OpenedPhoto& file) {
  // Before the views have their size nothing can be shown or fitted: the photo waits (the last one given).
  if (!photoLoaded() && importsHeld_) {
    questionHeld_ = file;
    showImporting();
    return;
  }
  appkit::NotificationCenter& centre = appkit::NotificationCenter::defaultCenter();
  // A new photo replaces the marks on the one shown, and undo cannot bring them back: the host is asked first
  // (it knows whether a saved document holds them). Without a photo taken up, the document may still hold the
  // user's work (a start with a photo over a recovered working copy): the host asks as well, and when it does,
  // that work is taken up and shown first. A photo without marks is replaced without a question, and without
  // a host that asks nothing waits.
  const bool workAtStake = !photoLoaded() || scribble_->hasUserMarks();
  if (!workAtStake || !centre.hasObserverNamed(kAskBeforeReplacingMarks)) {
    startImport(file);
    return;
  }
  std::weak_ptr<ImageMattingView*> alive = alive_;
  std::function<void()> proceed = [alive, file] {
    if (auto self = alive.lock()) (*self)->startImport(file);
  };
  std::function<void()> beforeAsking = [alive] {
    if (auto self = alive.lock()) (*self)->resumeSession();
  };
  centre.post(kAskBeforeReplacingMarks, this, {{"proceed", proceed}, {"beforeAsking", beforeAsking}});
}

void ImageMattingView::whenPhotoShown(std::function<void()> done) {
  if (!done) return;
  whenPhotoShown_.push_back(std::move(done));
  photoArrived();
}

void ImageMattingView::photoArrived() {
  if (photoOnItsWay() || whenPhotoShown_.empty()) return;
  std::vector<std::function<void()>> waiting;
  waiting.swap(whenPhotoShown_);
  for (auto& done : waiting) done();
}

void ImageMattingView::dealOpenImage(const std::string& path) {
  // A photo given by its path alone is opened once, here.
  dealOpenImage(std::make_shared<const imageio::PictureFile>(path));
}

void ImageMattingView::dealOpenImage(const OpenedPhoto& file) {
  if (!scribble_) return photoArrived();
  const std::string& path = file->path();
  const int answer = scribble_->importImage(file);
  dealRefreshInfoStatus("");
  if (answer == -1) {
    const PhotoRefusal refused = damagedPictureRefusal(path, scribble_->importError());
    // The plug-in stays as it was before the open: the previous photo with its marks, or the start panels. A
    // photo the document holds that was not taken up because this one was coming is taken up now.
    if (!photoLoaded()) resumeSession();
    const bool loaded = photoLoaded();
    setHintsVisible(!loaded);
    zoomLabel_.setHidden(!loaded);
    showAlert(refused.message, refused.info);
    // What waited for the photo comes after the alert that says why none came.
    photoArrived();
    return;
  }
  appkit::NotificationCenter::defaultCenter().post(kPhotoReplacedDocument, this);
  // The photo shows first: the tools of blur mode 1, the first segmentation and the preview's blur (slow work
  // on the main thread and beside it) follow once the window has painted it. Only the last import's do.
  setHintsVisible(false);
  zoomLabel_.setHidden(false);
  const long import = ++importsDone_;
  photoShowing_ = true;
  std::weak_ptr<ImageMattingView*> alive = alive_;
  auto start = [alive, import] {
    auto self = alive.lock();
    if (!self || (*self)->importsDone_ != import) return;
    (*self)->startWorkOnShownPhoto();
  };
  if (appkit::OpenGLView* canvas = canvasView()) {
    canvas->whenFramesShown(start, kPhotoSettleSeconds, kPhotoShownWaitSeconds);
  } else {
    start();
  }
}

void ImageMattingView::startWorkOnShownPhoto() {
  if (!photoShowing_) return;
  startWorkOnPhoto();
  photoShowing_ = false;
  photoArrived();
}

void ImageMattingView::photoPressed() { startWorkOnShownPhoto(); }

void ImageMattingView::startWorkOnPhoto() {
  setHintsVisible(false);
  zoomLabel_.setHidden(false);
  onBlurMode(101);
  appkit::NotificationCenter::defaultCenter().post("changeTrimap");
}

void ImageMattingView::resumeSession() {
  resumeHeld_ = importsHeld_;
  // A photo the user opens meanwhile replaces the document's: taking the document's up first would only delay
  // it (a start with a photo to open), and a refused one takes it up after all (dealOpenImage).
  if (resumeHeld_ || !scribble_ || heldImport_ || importsPending_ > 0 || photoLoaded()) return;
  if (scribble_->resumeFromDocument() != 0) return;
  resuming_ = true;
  startWorkOnPhoto();
  resuming_ = false;
  const int type = scribble_->getBlurType();
  if (preview_) preview_->changeBlurTypeUI(type >= 1 && type <= 4 ? 400 + type : 0);
}

void ImageMattingView::onPaste() {
  imageio::Bitmap picture;
  if (!appkit::Pasteboard::general().readImage(picture)) return;  // no picture on the clipboard
  std::vector<uint8_t> png;
  std::string error;
  const std::string folder = privateFolder();
  if (folder.empty()) {
    showAlert("The pasted picture could not be imported.", "The plug-in's folder cannot be created.");
    return;
  }
  const std::string path = folder + "/pasted.png";
  // The write replaces an earlier pasted picture in one step; a failure keeps it and imports nothing.
  if (!imageio::encodeImage(picture, imageio::EncodeFormat::Png, png, &error) ||
      !fileio::writeFileAtomically(path, png.data(), png.size(), &error)) {
    showAlert("The pasted picture could not be imported.", error);
    return;
  }
  // Opened once, here: the import reads the picture just written.
  importUnlessMarksWouldBeLost(std::make_shared<const imageio::PictureFile>(path));
}

void ImageMattingView::onSave() {
  if (!photoLoaded()) return;
  if (!scribble_->isEndThreadStatus()) return showAlert("", "Processing, please wait...");
  if (savePanel_ && savePanel_->isVisible()) return;
  // One panel for every save: a chooser destroyed soon after it was answered can still have its own work queued
  // (the name field's completion), which then meets a file list that is gone.
  if (!savePanel_) savePanel_ = appkit::SavePanel::savePanel();
  savePanel_->setCanCreateDirectories(true);
  // The pop-up on the format the proposed name spells, else on the one chosen last.
  const size_t dot = lastSaveName_.rfind('.');
  if (dot != std::string::npos) selectFormatForExtension(lowerCase(lastSaveName_.substr(dot + 1)));
  savePanel_->setAllowedFileTypes({getFileFormat()});
  savePanel_->setAccessoryView(&accessory_);
  savePanel_->setNameFieldStringValue(lastSaveName_);
  // The last folder saved to, else the Pictures folder (never the folder the program happens to run in).
  savePanel_->setDirectory(!lastSaveFolder_.empty() ? lastSaveFolder_ : appkit::SavePanel::picturesDirectory());
  std::weak_ptr<ImageMattingView*> alive = alive_;
  // A name typed with one of the formats' extensions chooses that format.
  savePanel_->setTypedExtensionHandler([alive](const std::string& ext) {
    auto self = alive.lock();
    return self && (*self)->selectFormatForExtension(ext);
  });
  std::weak_ptr<appkit::SavePanel> weakPanel = savePanel_;
  savePanel_->beginSheetModalForWindow(window_, [alive, weakPanel](int result) {
    auto self = alive.lock();
    auto panel = weakPanel.lock();
    if (!self || !panel || result != appkit::kModalResponseOK) return;
    ImageMattingView* view = *self;
    // The panel settled on the name typed when its extension spells the chosen format, else on the name with
    // the format's extension, and asked before that file is replaced: it is the file written, no other.
    const std::string path = panel->path();
    view->lastSaveName_ = panel->nameFieldStringValue();
    view->lastSaveFolder_ = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
    view->timers_.push_back(appkit::Timer::schedule(0.05, false, [alive, path](appkit::Timer&) {
      if (auto s = alive.lock()) (*s)->dealSaveImage(path);
    }));
  });
}

std::string ImageMattingView::getFileFormat() const {
  auto* popup = dynamic_cast<appkit::PopUpButton*>(const_cast<appkit::View&>(accessory_).viewWithTag(100));
  if (!popup) return "";
  const std::string ext = lowerCase(popup->titleOfSelectedItem());
  return ext == "jpeg" ? "jpg" : ext;
}

bool ImageMattingView::selectFormatForExtension(const std::string& ext) {
  // The pop-up's items are the formats in the table's order.
  const imageio::SaveFormat* format = imageio::saveFormatForExtension(ext);
  if (!format) return false;
  formatPopUp_.selectItemAtIndex(static_cast<int>(format - imageio::saveFormats().data()));
  // The panel's filter follows; the name stays as typed.
  if (savePanel_) savePanel_->setAllowedFileTypes({getFileFormat()});
  return true;
}

void ImageMattingView::changeFileFormat() {
  if (!savePanel_) return;
  const std::string ext = getFileFormat();
  if (ext.empty()) return;
  savePanel_->setAllowedFileTypes({ext});
  savePanel_->setNameFieldStringValue(withoutExtension(savePanel_->nameFieldStringValue()) + "." + ext);
}

void ImageMattingView::dealSaveImage(const std::string& path) {
  if (!preview_) return;
  // A name that spells a format (".JPG", ".tif" are the same formats as ".jpg", ".tiff") is written in it: the
  // panel settles only on such names for the format chosen, and a name given without the panel must never get
  // another format's bytes. Any other name takes the format chosen.
  const size_t dot = path.find_last_of("./");
  const imageio::SaveFormat* format =
      dot != std::string::npos && path[dot] == '.' ? imageio::saveFormatForExtension(path.substr(dot + 1)) : nullptr;
  if (!format) format = imageio::saveFormatForExtension(getFileFormat());
  if (!format) format = &imageio::saveFormats().front();
  std::string error;
  if (!preview_->saveImage(path, format->encoding, &error) && !error.empty()) {
    showAlert("\"" + fileNameOf(path) + "\" could not be saved.", error);
  }
}

}  // namespace plugin

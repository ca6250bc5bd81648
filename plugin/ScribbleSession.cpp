#include "plugin/ScribbleSession.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "kits/appkit/Timer.h"
#include "matting/SharedMatting.h"
#include "plugin/PhotoImport.h"
#include "plugin/StoredSession.h"

namespace plugin {

namespace {

constexpr int kImageLayerType = 2;
constexpr int kMarkLayerAlpha = 200;

}  // namespace

ScribbleSession::ScribbleSession(DWD_HANDLE document, ResultViews* views, std::string folder)
    : views_(views), folder_(std::move(folder)), source_(state_) {
  state_.document = document;
  processor_ = std::make_unique<BlurProcessor>(&source_, views);
  marking_ = std::make_unique<ScribbleMarking>(state_, *processor_);
}

ScribbleSession::~ScribbleSession() {
  if (presetTimer_) presetTimer_->invalidate();
  // The worker first: its captures and results must not outlive what they refer to.
  processor_.reset();
  marking_.reset();
}

void ScribbleSession::setViewFrame(float width, float height, float centreOffsetX, float centreOffsetY) {
  state_.viewWidth = width;
  state_.viewHeight = height;
  state_.viewCentreOffsetX = centreOffsetX;
  state_.viewCentreOffsetY = centreOffsetY;
}

// Adds the photo and the two mark layers on top of the stack; on failure removes what it added. ids: photo,
// level marks, subject marks.
bool ScribbleSession::buildLayers(const std::vector<unsigned char>& rgba, int width, int height, float scale,
                                  int ids[3]) {
  DWD_HANDLE d = state_.document;
  // The photo goes where the view's centre lies relative to the main view's centre, in photo pixels (the
  // nearest: at a tiny photo's scale a pixel is many on screen).
  const int x = static_cast<int>(std::lround(state_.viewCentreOffsetX / scale));
  const int y = static_cast<int>(std::lround(state_.viewCentreOffsetY / scale));
  const int left = static_cast<int>(x - width * 0.5);
  const int top = static_cast<int>(y - height * 0.5);
  std::vector<int> added;
  auto undoAdded = [&] {
    for (auto it = added.rbegin(); it != added.rend(); ++it) DWD_Layer_Delete(d, *it, false);
  };
  const int before = DWD_Layer_GetCount(d);
  std::vector<unsigned char> pixels(rgba);  // the document takes a writable buffer
  const int added0 = DWD_Layer_Add_ImageData(d, kImageLayerType, before, pixels.data(), width, height, left, top);
  if (DWD_Layer_GetCount(d) == before + 1) added.push_back(DWD_Layer_GetActive(d));
  if (added0 != 0 || added.size() != 1) {
    undoAdded();
    return false;
  }
  for (int i = 0; i < 2; ++i) {
    const int id = DWD_Layer_Add(d, DWD_Layer_GetCount(d));
    if (id < 0) {
      undoAdded();
      return false;
    }
    added.push_back(id);
    DWD_Layer_SetAlpha(d, id, kMarkLayerAlpha, false);
  }
  for (int i = 0; i < 3; ++i) ids[i] = added[i];
  return true;
}

int ScribbleSession::importImage(const std::string& path) { return importPhoto(path, nullptr); }

int ScribbleSession::importImage(const OpenedPhoto& file) {
  if (!file) return -1;
  return importPhoto(file->path(), file);
}

int ScribbleSession::importPhoto(const std::string& path, const OpenedPhoto& file) {
  // The running command is left alone until the new photo is sure to come in (commitPhoto waits for it): the
  // photo is loaded into matting objects of its own, and a refused file leaves the previous work as it was,
  // its chain included.
  importError_.clear();
  if (!state_.document) return -1;
  ImportedPhoto photo;
  std::string error;
  bool read = false;
  if (!(file ? readAhead_.take(file, photo, error, read) : readAhead_.take(path, photo, error, read))) {
    read = file ? readPhotoForImport(*file, folder_, photo, error) : readPhotoForImport(path, folder_, photo, error);
  }
  if (!read) {
    std::fprintf(stderr, "background blur: \"%s\" is not imported: %s\n", path.c_str(), error.c_str());
    importError_ = error;
    return -1;
  }
  // The shrunk copy's PNG encoding, the slowest step of a large photo's import, reads only the decoded pixels:
  // it runs beside the matting objects and the layers, and the copy is written once they have worked.
  std::vector<std::uint8_t> png;
  std::string copyError;
  bool encoded = true;
  std::thread encoder;
  if (photo.shrunk) encoder = std::thread([&] { encoded = encodeShrunkCopy(photo, png, copyError); });
  struct Joined {
    std::thread& t;
    ~Joined() {
      if (t.joinable()) t.join();
    }
  } joined{encoder};

  // Everything that can fail comes before anything of the previous photo is touched. The matting objects are
  // made when the first command is queued, once the photo has shown (commitPhotoToPrepare): they take every
  // photo that was read.
  const float scale = fitScale(photo.width, photo.height, state_.viewWidth, state_.viewHeight);
  if (!(scale > 0.0f)) return -1;
  const int oldCount = DWD_Layer_GetCount(state_.document);
  std::vector<int> old;
  for (int i = 1; i < oldCount; ++i) old.push_back(DWD_Layer_GetIDWithOrder(state_.document, i));
  const int bottom = oldCount > 0 ? DWD_Layer_GetIDWithOrder(state_.document, 0) : -1;
  const int active = DWD_Layer_GetActive(state_.document);
  int ids[3] = {-1, -1, -1};
  if (!buildLayers(photo.bottomFirst, photo.width, photo.height, scale, ids)) {
    std::fprintf(stderr, "background blur: \"%s\" is not imported: the document cannot add its layers\n",
                 path.c_str());
    importError_ = "the document cannot add its layers";
    return -1;
  }
  if (encoder.joinable()) encoder.join();
  if (!encoded || !writeShrunkCopy(photo, png, copyError)) {
    std::fprintf(stderr, "background blur: the shrunk copy of \"%s\" cannot be written: %s\n", path.c_str(),
                 copyError.c_str());
    importError_ = "its shrunk copy cannot be written: " + copyError;
    for (int i = 2; i >= 0; --i) DWD_Layer_Delete(state_.document, ids[i], false);
    if (active >= 0) DWD_Layer_SetActive(state_.document, active);
    return -1;
  }

  // The new photo is in: the running command ends, the old layers go (the bottom one stays, hidden) and
  // everything follows the photo.
  processor_->cancelCutOutImageThread();
  for (auto it = old.rbegin(); it != old.rend(); ++it) DWD_Layer_Delete(state_.document, *it, false);
  if (bottom >= 0) DWD_Layer_SetVisible(state_.document, bottom, false);
  DWD_Layer_SetActive(state_.document, ids[2]);
  const int width = photo.width, height = photo.height;
  processor_->commitPhotoToPrepare(std::make_shared<const std::vector<unsigned char>>(std::move(photo.bottomFirst)),
                                   width, height);
  DWD_SetBackground(state_.document, "mat-background.png", true, true);
  // What was chosen for the previous photo does not apply to this one.
  StoredSession::forget(state_.document);
  takePhoto(photo.path, photo.width, photo.height, ids, scale, photo.topFirst, std::nullopt);
  presetTimer_ = appkit::Timer::schedule(kPresetDelaySeconds, false, [this](appkit::Timer&) { marking_->setBlurType(1); });
  return 0;
}

void ScribbleSession::takePhoto(const std::string& path, int width, int height, const int ids[3], float scale,
                                std::shared_ptr<cv::Mat> topFirst, const std::optional<ViewRect>& marker) {
  if (presetTimer_) presetTimer_->invalidate();
  state_.imagePath = path;
  // A session taken up from the document is the user's earlier work, marks or not.
  state_.userMarks = path == kPhotoFromDocument;
  state_.imageWidth = width;
  state_.imageHeight = height;
  state_.smallWidth = width;
  state_.smallHeight = height;
  matting::SharedMatting::resetImageSize(state_.smallWidth, state_.smallHeight);
  state_.imageLayer = ids[0];
  state_.levelLayer = ids[1];
  state_.scribbleLayer = ids[2];
  state_.blurMode = 0;
  state_.paintBlurLevel = 0;
  state_.blurType = 0;
  state_.scale = scale;
  state_.minScale = std::min(1.0f, scale * 0.5f);
  const double w = width, h = height;
  state_.markerInImage = marker.value_or(ViewRect{float(w / 6), float(h / 6), float(2 * w / 3), float(2 * h / 3)});
  marking_->deferModeLayersUntilMarking(false);
  marking_->holdUndoAtImport(path == kPhotoFromDocument);
  if (views_) views_->photoImported(std::move(topFirst));
  marking_->onFitToView();
}

void ScribbleSession::blurStrengthChanged(int strength) {
  if (state_.photoLoaded()) StoredSession::storeBlurStrength(state_.document, strength);
}

int ScribbleSession::resumeFromDocument() {
  DWD_HANDLE d = state_.document;
  if (!d || state_.photoLoaded()) return -1;
  // A document that opened below the end of its photo's import (a kept place written by hand or damaged: no undo
  // of the marks goes there; the document itself never opens below a layer's making) is taken up at its newest
  // step, its marks whole.
  if (DWD_GetEventIndex(d) < ScribbleMarking::importEnd(d)) {
    for (int now = DWD_GetEventIndex(d); now < DWD_GetNewestEventIndex(d);) {
      if (DWD_RedoStroke(d) == -1) break;
      const int after = DWD_GetEventIndex(d);
      if (after <= now) break;
      now = after;
    }
  }
  if (DWD_Layer_GetCount(d) != 4) return -1;
  int order[4];
  for (int i = 0; i < 4; ++i) order[i] = DWD_Layer_GetIDWithOrder(d, i);
  const int ids[3] = {order[1], order[2], order[3]};
  if (DWD_Layer_IsVisible(d, order[0]) || DWD_Layer_GetType(d, ids[0]) != QV_LAYER_IMAGE) return -1;
  for (int i = 1; i < 3; ++i) {
    if (DWD_Layer_GetType(d, ids[i]) != QV_LAYER_PAINT || DWD_Layer_GetAlpha(d, ids[i]) != kMarkLayerAlpha) return -1;
  }
  // The photo as the import placed it: at most the working size, whole, inside its layer's rectangle.
  int left = 0, top = 0, width = 0, height = 0;
  if (DWD_GetBoundRect(d, ids[0], &left, &top, &width, &height) != 0 || width <= 0 || height <= 0) return -1;
  int shrunkWidth = width, shrunkHeight = height;
  if (shrinkToPhotoSide(shrunkWidth, shrunkHeight)) return -1;
  // The layer keeps its pixels where they were imported and is moved by its offset.
  int offsetX = 0, offsetY = 0;
  if (DWD_Layer_GetOffset(d, ids[0], &offsetX, &offsetY) != 0) return -1;
  std::vector<unsigned char> bottomFirst(size_t(width) * height * 4, 0);
  const DW_RECT pixels{left - offsetX, top - offsetY, width, height};
  if (DWD_PaintLayer_CopyToContinuousMemory(d, ids[0], pixels, bottomFirst.data()) != 0) return -1;
  // A photo whose rows never reached the file (a run killed during its import) is no photo to work on.
  bool opaque = false;
  for (size_t i = 3; i < bottomFirst.size() && !opaque; i += 4) opaque = bottomFirst[i] != 0;
  if (!opaque) return -1;
  const float scale = fitScale(width, height, state_.viewWidth, state_.viewHeight);
  if (!(scale > 0.0f)) return -1;
  auto topFirst = std::make_shared<cv::Mat>(height, width, CV_8UC4);
  const size_t row = size_t(width) * 4;
  for (int r = 0; r < height; ++r) std::memcpy(topFirst->ptr(r), &bottomFirst[size_t(height - 1 - r) * row], row);
  // As after an import, the matting objects are made once the photo shows.
  processor_->commitPhotoToPrepare(std::make_shared<const std::vector<unsigned char>>(std::move(bottomFirst)), width,
                                   height);
  // The rectangle, the blur type and the strength as the user left them; a document saved before they were
  // kept has the import's.
  const StoredSession stored = StoredSession::read(d);
  takePhoto(kPhotoFromDocument, width, height, ids, scale, std::move(topFirst), stored.marker);
  if (views_ && stored.blurStrength) views_->setBlurStrength(*stored.blurStrength);
  // The level layer keeps what it holds and nothing is painted over it; without a kept blur type, the preset
  // it shows is taken as the blur type.
  state_.blurType = stored.blurType ? *stored.blurType : marking_->storedBlurType();
  marking_->deferBrushUntilStroke();
  marking_->deferModeLayersUntilMarking(true);
  return 0;
}

}  // namespace plugin

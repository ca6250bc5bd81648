#include "plugin/ScribbleSession.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "kits/appkit/Timer.h"
#include "matting/SharedMatting.h"
#include "plugin/PhotoImport.h"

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
  // The photo goes where the view's centre lies relative to the main view's centre, in photo pixels.
  const int x = static_cast<int>(state_.viewCentreOffsetX / scale);
  const int y = static_cast<int>(state_.viewCentreOffsetY / scale);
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

int ScribbleSession::importImage(const std::string& path) {
  processor_->cancelCutOutImageThread();
  if (!state_.document) return -1;
  ImportedPhoto photo;
  std::string error;
  if (!readPhotoForImport(path, folder_, photo, error)) {
    std::fprintf(stderr, "background blur: \"%s\" is not imported: %s\n", path.c_str(), error.c_str());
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

  // Everything that can fail comes before anything of the previous photo is touched.
  std::unique_ptr<PreparedPhoto> prepared = processor_->preparePhoto(photo.bottomFirst.data(), photo.width, photo.height);
  if (!prepared) {
    std::fprintf(stderr, "background blur: \"%s\" is not imported: the matting cannot take it\n", path.c_str());
    return -1;
  }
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
    return -1;
  }
  if (encoder.joinable()) encoder.join();
  if (!encoded || !writeShrunkCopy(photo, png, copyError)) {
    std::fprintf(stderr, "background blur: the shrunk copy of \"%s\" cannot be written: %s\n", path.c_str(),
                 copyError.c_str());
    for (int i = 2; i >= 0; --i) DWD_Layer_Delete(state_.document, ids[i], false);
    if (active >= 0) DWD_Layer_SetActive(state_.document, active);
    return -1;
  }

  // The new photo is in: the old layers go (the bottom one stays, hidden) and everything follows the photo.
  for (auto it = old.rbegin(); it != old.rend(); ++it) DWD_Layer_Delete(state_.document, *it, false);
  if (bottom >= 0) DWD_Layer_SetVisible(state_.document, bottom, false);
  DWD_Layer_SetActive(state_.document, ids[2]);
  processor_->commitPhoto(std::move(prepared));
  if (presetTimer_) presetTimer_->invalidate();
  state_.imagePath = photo.path;
  state_.imageWidth = photo.width;
  state_.imageHeight = photo.height;
  state_.smallWidth = photo.width;
  state_.smallHeight = photo.height;
  matting::SharedMatting::resetImageSize(state_.smallWidth, state_.smallHeight);
  state_.imageLayer = ids[0];
  state_.levelLayer = ids[1];
  state_.scribbleLayer = ids[2];
  state_.blurMode = 0;
  state_.paintBlurLevel = 0;
  state_.blurType = 0;
  state_.scale = scale;
  state_.minScale = std::min(1.0f, scale * 0.5f);
  const double w = photo.width, h = photo.height;
  state_.markerInImage = {float(w / 6), float(h / 6), float(2 * w / 3), float(2 * h / 3)};
  DWD_SetBackground(state_.document, "mat-background.png", true, true);
  if (views_) views_->photoImported(photo.topFirst);
  marking_->onFitToView();
  presetTimer_ = appkit::Timer::schedule(kPresetDelaySeconds, false, [this](appkit::Timer&) { marking_->setBlurType(1); });
  return 0;
}

}  // namespace plugin

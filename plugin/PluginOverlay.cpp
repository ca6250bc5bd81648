#include "plugin/PluginOverlay.h"

#include <gtk/gtk.h>

#include "document/DocumentInterface.h"
#include "kits/appkit/Cursor.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/OpenGLView.h"
#include "kits/appkit/Window.h"
#include "kits/imageio/ImageDecoder.h"
#include "plugin/CanvasColour.h"
#include "plugin/HelpWindow.h"
#include "plugin/MainViewLayout.h"
#include "plugin/ScribbleSession.h"
#include "plugin/SessionScribbleSide.h"
#include "plugin/ToolCursor.h"
#include "plugin/ViewGeometry.h"

namespace plugin {

namespace {

appkit::NotificationCenter& centre() { return appkit::NotificationCenter::defaultCenter(); }

// RGBA (premultiplied, rows top first) as an interface image; null for an empty matrix.
std::shared_ptr<appkit::Image> imageOf(const cv::Mat& rgba) {
  if (rgba.empty() || rgba.type() != CV_8UC4) return nullptr;
  imageio::Bitmap b;
  b.width = rgba.cols;
  b.height = rgba.rows;
  b.hasAlpha = true;
  b.premultiplied = true;
  b.rgba.resize(static_cast<size_t>(b.width) * b.height * 4);
  for (int y = 0; y < b.height; ++y) {
    std::memcpy(b.rgba.data() + static_cast<size_t>(y) * b.width * 4, rgba.ptr(y), static_cast<size_t>(b.width) * 4);
  }
  return appkit::Image::fromBitmap(b);
}

bool sameRect(const appkit::Rect& a, const appkit::Rect& b) {
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
         a.size.height == b.size.height;
}

void onContentSize(GtkWidget*, GdkRectangle*, gpointer self) { static_cast<PluginOverlay*>(self)->layout(); }

}  // namespace

PluginOverlay::PluginOverlay(appkit::Window* parent) : parent_(parent) {
  appkit::View& content = overlay_.contentView();
  content.addSubview(&matting_);
  drop_.addSubview(&scribble_);
  scribble_.addSubview(&contour_);
  scribble_.addSubview(&marker_);
  matting_.setDragDropView(&drop_);
  matting_.setScribbleWidget(&scribble_);
  matting_.setRectangleMarkerView(&marker_);
  matting_.setWindow(parent_);
  contour_.setName("ContourImageView");
  contour_.setImageScaling(appkit::ImageScaling::AxesIndependently);
  contour_.setHidden(true);
  marker_.setHidden(true);
  marker_.setScribbleView(&scribble_);
  scribble_.setToolCursorSource([this] { return toolCursor(); });
  scribble_.setCrossingHandler([this](bool entered) { crossed(entered); });
  scribble_.setPressHandler([this] { matting_.photoPressed(); });
  sizeHandler_ = g_signal_connect(content.widget(), "size-allocate", G_CALLBACK(onContentSize), this);
  centre().addObserver(this, "stopCutOutThread", nullptr, [this](const appkit::Notification&) {
    if (session_) session_->processor().stopCutOutImageThread();
  });
  centre().addObserver(this, "changeTrimap", nullptr, [this](const appkit::Notification&) { grabCutWithScribble(); });
  centre().addObserver(this, "changeGrabcutViewFrame", nullptr,
                       [this](const appkit::Notification&) { changeGrabcutViewFrame(); });
  // A zoom or a fit moved the photo on the canvas: the marker and the preview follow it.
  centre().addObserver(this, ScribbleMarking::kZoomNotification, nullptr,
                       [this](const appkit::Notification&) { changeGrabcutViewFrame(); });
  // The strength slider moved: the document keeps its value, and the blur is made again with it.
  centre().addObserver(this, "blurBackgroundSmallAndBig", nullptr, [this](const appkit::Notification&) {
    if (!session_) return;
    if (preview_) session_->blurStrengthChanged(preview_->blurStrength());
    session_->processor().blurBackgroundSmallAndBig();
  });
}

PluginOverlay::~PluginOverlay() {
  centre().removeObserversOf(this);
  g_signal_handler_disconnect(overlay_.contentView().widget(), sizeHandler_);
  scribble_.setInput(nullptr);
  overlay_.detach();
  matting_.setScribbleView(nullptr);
  matting_.setScribbleWidget(nullptr);
  matting_.setRectangleMarkerView(nullptr);
  if (preview_) preview_->view().removeFromSuperview();
  matting_.setDragDropView(nullptr);
  marker_.removeFromSuperview();
  contour_.removeFromSuperview();
  scribble_.removeFromSuperview();
  matting_.removeFromSuperview();
}

void PluginOverlay::disconnect() {
  scribble_.setInput(nullptr);
  matting_.setScribbleView(nullptr);
  side_.reset();
  session_ = nullptr;
}

void PluginOverlay::connect(ScribbleSession& session) {
  session_ = &session;
  side_ = std::make_unique<SessionScribbleSide>(session);
  scribble_.setInput(&session.input());
  matting_.setScribbleView(side_.get());
  session.state().brushSizeSlider = matting_.radiusSlider().floatValue();
  laidOut_ = appkit::Size{};
  layout();
  // A document that holds the plug-in's photo (a recovered working copy, a saved document opened again) goes
  // on where it was left, once the views have their size.
  matting_.resumeSession();
}

void PluginOverlay::attach() {
  auto* gl = parent_ ? dynamic_cast<appkit::OpenGLView*>(parent_->contentView()) : nullptr;
  // The canvas's new buffers (a size change) show the colour around the photo until its next frame.
  if (gl) {
    gl->setBackgroundColor(kCanvasColour.red / 255.0f, kCanvasColour.green / 255.0f, kCanvasColour.blue / 255.0f);
  }
  overlay_.attach(gl);
  laidOut_ = appkit::Size{};
  layout();
}

void PluginOverlay::detach() { overlay_.detach(); }

void PluginOverlay::setPreview(PreviewSlot* preview) {
  if (preview_) preview_->view().removeFromSuperview();
  preview_ = preview;
  if (preview_) {
    drop_.addSubview(&preview_->view());
    matting_.setDragDropView(&drop_);  // the hint panels stay on top
  }
  laidOut_ = appkit::Size{};
  layout();
}

void PluginOverlay::layout() {
  const appkit::Rect b = overlay_.contentView().bounds();
  const double w = b.size.width, h = b.size.height;
  const MainViewLayout l = mainViewLayout(w, h);
  // The toolkit's first allocation (1 x 1) leaves the scribble view no room to fit a photo into.
  const bool sized = l.scribble.size.width > 0 && l.scribble.size.height > 0;
  if (!sized) matting_.holdImports(true);
  if (w == laidOut_.width && h == laidOut_.height) return;
  laidOut_ = appkit::Size{w, h};
  matting_.layout(l);
  // The canvas is seen only in the scribble view (and in the preview's place while there is none); the bars
  // and the preview hide the rest. Each frame of the canvas then draws and paints the part seen alone.
  overlay_.setShownPart(!sized ? appkit::Rect(0, 0, 0, 0) : preview_ ? l.scribble : l.workArea);
  const appkit::Point o = l.workArea.origin;
  const appkit::Rect scribble(l.scribble.origin.x - o.x, l.scribble.origin.y - o.y, l.scribble.size.width,
                              l.scribble.size.height);
  scribble_.setFrame(scribble);
  contour_.setFrame(appkit::Rect(0, 0, scribble.size.width, scribble.size.height));
  marker_.setFrame(appkit::Rect(0, 0, scribble.size.width, scribble.size.height));
  if (preview_) {
    preview_->view().setFrame(appkit::Rect(l.preview.origin.x - o.x, l.preview.origin.y - o.y, l.preview.size.width,
                                           l.preview.size.height));
  }
  scribble_.addTrackingArea();
  // The scribble view's centre from the main view's centre, y down: the photo is placed and fitted there.
  const double cx = l.scribble.origin.x + l.scribble.size.width / 2;
  const double cy = l.scribble.origin.y + l.scribble.size.height / 2;
  const bool paneResized = sized && paneSize_.width > 0 &&
                           (paneSize_.width != l.scribble.size.width || paneSize_.height != l.scribble.size.height);
  if (sized) paneSize_ = l.scribble.size;
  if (session_) {
    session_->setViewFrame(static_cast<float>(l.scribble.size.width), static_cast<float>(l.scribble.size.height),
                           static_cast<float>(cx - w / 2), static_cast<float>(h / 2 - cy));
    // A photo shown in a pane that changed its size (the window was resized or went full screen) is fitted to
    // the new pane, as it was to the first.
    if (paneResized) session_->marking().onFitToView();
  }
  changeGrabcutViewFrame();
  // The session knows the scribble view's size now: a photo that came before can be fitted into it.
  if (sized) matting_.holdImports(false);
}

appkit::Rect PluginOverlay::imageRectInView() const {
  if (!session_) return appkit::Rect();
  const ScribbleState& s = session_->state();
  if (!s.document || !(s.scale > 0.0f) || s.imageLayer < 0) return appkit::Rect();
  int l = 0, t = 0, bw = 0, bh = 0, cw = 0, ch = 0;
  DWD_GetBoundRect(s.document, s.imageLayer, &l, &t, &bw, &bh);
  DWD_GetCanvasSize(s.document, &cw, &ch);
  const appkit::Rect content = overlay_.contentView().bounds();
  const ViewRect view = documentView(s.document);
  const ViewPoint w = canvasToWindow({static_cast<float>(l), static_cast<float>(t)}, view, static_cast<float>(cw),
                                     static_cast<float>(content.size.width), static_cast<float>(content.size.height));
  const appkit::Point p = scribble_.convertPointFromView(appkit::Point{w.x, w.y}, &overlay_.contentView());
  const double iw = s.imageWidth * s.scale, ih = s.imageHeight * s.scale;
  return appkit::Rect(p.x, p.y - ih, iw, ih);
}

void PluginOverlay::changeGrabcutViewFrame() {
  if (!session_) return;
  const ScribbleState& s = session_->state();
  if (!s.document || !(s.scale > 0.0f) || s.imageLayer < 0) return;
  changeShowImageRect();
  int l = 0, t = 0, bw = 0, bh = 0, cw = 0, ch = 0;
  DWD_GetBoundRect(s.document, s.imageLayer, &l, &t, &bw, &bh);
  DWD_GetCanvasSize(s.document, &cw, &ch);
  const appkit::Rect content = overlay_.contentView().bounds();
  const ViewRect view = documentView(s.document);
  const ViewRect& r = s.markerInImage;
  const ViewPoint w = canvasToWindow({l + r.left, t + r.top}, view, static_cast<float>(cw),
                                     static_cast<float>(content.size.width), static_cast<float>(content.size.height));
  const appkit::Point p = marker_.convertPointFromView(appkit::Point{w.x, w.y}, &overlay_.contentView());
  marker_.setRectangleRect(
      appkit::Rect(p.x, p.y - r.height * s.scale + 1.0, r.width * s.scale, r.height * s.scale));
  placedMarker_ = marker_.getRectangleRect();
}

void PluginOverlay::changeShowImageRect() {
  const appkit::Rect r = imageRectInView();
  if (preview_) preview_->changeImageRect(r);
  // The outlines are drawn in the photo's coordinates: they go where the photo goes.
  if (!contour_.isHidden()) contour_.setFrame(r);
}

void PluginOverlay::grabCutWithScribble() {
  if (!session_) return;
  const appkit::Rect r = marker_.getRectangleRect();
  // Only a rectangle the user changed is taken back into photo pixels: the one placed from them would come
  // back rounded, and a session taken up again would drift and write its document.
  if (sameRect(r, placedMarker_)) {
    session_->processor().grabCutWithScribble();
    return;
  }
  const appkit::Point o = marker_.convertPoint(r.origin, &overlay_.contentView());
  const appkit::Rect content = overlay_.contentView().bounds();
  session_->marking().setMarkerRectInWindow(
      ViewRect{static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(r.size.width),
               static_cast<float>(r.size.height)},
      static_cast<float>(content.size.width), static_cast<float>(content.size.height));
  // The marks count with the new rectangle: a segmentation of the marks, never the rectangle's alone.
  session_->processor().grabCutWithScribble();
}

std::shared_ptr<appkit::Cursor> PluginOverlay::toolCursor() const {
  if (!session_) return nullptr;
  const ScribbleState& s = session_->state();
  const bool movable = !marker_.isHidden() && marker_.isCanMove();
  return makeToolCursor(chooseToolCursor(s.blurMode, s.paintStatus, s.paintBlurLevel, movable, s.scale,
                                         s.brushSizeSlider.has_value(), s.brushSizeSlider.value_or(0.0f)));
}

void PluginOverlay::crossed(bool entered) {
  const int mode = session_ ? session_->state().blurMode : 0;
  if (entered && mode == 2 && contourImage_) {
    contour_.setFrame(imageRectInView());
    contour_.setImage(contourImage_);
    contour_.setHidden(false);
  } else if (entered || mode == 2) {
    contour_.setHidden(true);
  }
}

void PluginOverlay::showHelpWindow() {
  // A photo on its way (a start with a photo to open) shows before the tutorial.
  if (matting_.photoOnItsWay()) return matting_.whenPhotoShown([this] { showHelpWindow(); });
  appkit::Rect f = parent_ ? parent_->frame() : appkit::Rect();
  const double x = f.origin.x, y = f.origin.y, w = f.size.width, h = f.size.height;
  HelpWindow window(appkit::Rect(x + w / 10, y + h / 10, w * 4 / 5, h * 4 / 5),
                    appkit::kWindowTitled | appkit::kWindowClosable, helpDefaults_);
  help_ = &window;
  window.runModal();
  help_ = nullptr;
}

void PluginOverlay::stopThread(bool stop) {
  if (preview_) preview_->stopThread(stop);
}

int PluginOverlay::imageCutAlgorithm() const { return preview_ ? preview_->imageCutAlgorithm() : 2; }

void PluginOverlay::blurBackground(bool fast, const BlurLevelMap& levels) {
  if (preview_) preview_->blurBackground(fast, levels);
}

void PluginOverlay::setMatte(std::shared_ptr<const cv::Mat> rgba) {
  if (preview_) preview_->setMatte(std::move(rgba));
}

void PluginOverlay::setContour(std::shared_ptr<const cv::Mat> rgba) {
  contourImage_ = rgba ? imageOf(*rgba) : nullptr;
  if (!contourImage_) {
    contour_.setImage(nullptr);
    contour_.setHidden(true);
  } else if (!contour_.isHidden()) {
    contour_.setImage(contourImage_);
  }
}

void PluginOverlay::setBlurStrength(int strength) {
  if (preview_) preview_->setBlurStrength(strength);
}

void PluginOverlay::photoImported(std::shared_ptr<const cv::Mat> rgba) {
  setContour(nullptr);
  marker_.setHidden(false);
  if (preview_) preview_->photoImported(std::move(rgba));
  changeGrabcutViewFrame();
}

}  // namespace plugin

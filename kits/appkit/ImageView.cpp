/*
 * Draws one shared image centred in the view's bounds. The setters store the image or scaling and
 * ask for a redraw; drawRect works out size and place afresh at each draw.
 */
#include "kits/appkit/ImageView.h"

#include <algorithm>

namespace appkit {

ImageView::ImageView(const Rect& frame) : View(frame) {}

void ImageView::setImage(std::shared_ptr<Image> image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setImageScaling(ImageScaling scaling) {
  scaling_ = scaling;
  setNeedsDisplay();
}

void ImageView::drawRect(cairo_t* cr) {
  if (!image_) return;
  const double w = bounds().size.width, h = bounds().size.height;
  double iw = image_->width(), ih = image_->height();
  if (scaling_ == ImageScaling::AxesIndependently) {
    iw = w;
    ih = h;
  } else if (scaling_ == ImageScaling::ProportionallyDown && (iw > w || ih > h)) {
    // The smaller ratio keeps the aspect: 200x100 in a 100x100 view gives k = 0.5, so 100x50 drawn
    // at (0, 25).
    const double k = std::min(w / iw, h / ih);
    iw *= k;
    ih *= k;
  }
  image_->drawInRect(cr, (w - iw) / 2, (h - ih) / 2, iw, ih);
}

}  // namespace appkit

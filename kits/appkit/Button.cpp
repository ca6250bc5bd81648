/*
 * Keeps a button's title, image and state, turns mouse events into clicks and paints the result
 * with Cairo and Pango. The setters here store a value and ask for a redraw; drawRect reads the
 * values when it paints. highlighted_ links the mouse handlers: a press sets it, a drag updates
 * it, and a release with it still set goes on to performClick, which sends the action. Painting
 * runs back to front: border, switch box or image, title, pressed shade.
 */
#include "kits/appkit/Button.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>

#include "kits/appkit/RoundedRect.h"

namespace appkit {

namespace {

constexpr double kBoxSide = 14;
constexpr double kGap = 4;

}  // namespace

Button::Button(const Rect& frame) : View(frame) {}

void Button::setTitle(const std::string& title) {
  title_ = title;
  setNeedsDisplay();
}

void Button::setTitleColor(double r, double g, double b) {
  titleColor_[0] = r;
  titleColor_[1] = g;
  titleColor_[2] = b;
  setNeedsDisplay();
}

void Button::setFontSize(double points) {
  fontSize_ = points;
  setNeedsDisplay();
}

void Button::setImage(std::shared_ptr<Image> image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void Button::setImagePosition(ImagePosition position) {
  imagePosition_ = position;
  setNeedsDisplay();
}

void Button::setImageScaling(ImageScaling scaling) {
  imageScaling_ = scaling;
  setNeedsDisplay();
}

void Button::setBordered(bool bordered) {
  bordered_ = bordered;
  setNeedsDisplay();
}

// Any nonzero value is stored as 1, so performClick's !state_ flips between 0 and 1. No action is
// sent from here, so code can set the state without running the button's own handler.
void Button::setState(int state) {
  state_ = state ? 1 : 0;
  setNeedsDisplay();
}

void Button::performClick() {
  if (!enabled_) return;
  if (isSwitch_) setState(!state_);
  if (action_) {
    auto action = action_;  // the action may replace itself
    action(*this);
  }
}

void Button::mouseDown(const Event&) {
  if (!enabled_) return;
  highlighted_ = true;
  setNeedsDisplay();
}

void Button::mouseDragged(const Event& e) {
  // Leaving the button with the mouse held lifts the shade and coming back restores it; a redraw
  // is asked for only when that changes.
  const bool inside = rectContains(bounds(), e.locationInView);
  if (inside != highlighted_ && enabled_) {
    highlighted_ = inside;
    setNeedsDisplay();
  }
}

void Button::mouseUp(const Event& e) {
  // Saved because the highlight is cleared first, so the action runs with the button no longer
  // pressed. The location is tested again below, since a release can lie outside without a drag
  // reported before it.
  const bool wasDown = highlighted_;
  highlighted_ = false;
  setNeedsDisplay();
  if (wasDown && rectContains(bounds(), e.locationInView)) performClick();
}

void Button::mouseCancelled(const Event&) {
  highlighted_ = false;
  setNeedsDisplay();
}

double Button::drawTitle(cairo_t* cr, double x, double top, double width, double height, bool centre) const {
  if (title_.empty()) return 0;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Helvetica");
  pango_font_description_set_absolute_size(font, fontSize_ * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, title_.c_str(), -1);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  // Clamped at 0 because Pango takes a negative width as no limit, which would switch the ellipsis
  // off.
  pango_layout_set_width(layout, static_cast<int>(std::max(0.0, width) * PANGO_SCALE));
  if (centre) pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  cairo_set_source_rgba(cr, titleColor_[0], titleColor_[1], titleColor_[2], enabled_ ? 1.0 : 0.5);
  cairo_move_to(cr, x, top + (height - th) / 2);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  return tw;
}

void Button::drawRect(cairo_t* cr) {
  const double w = bounds().size.width, h = bounds().size.height;
  if (bordered_) {
    addRoundedRect(cr, Rect(0.5, 0.5, w - 1, h - 1), 4);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  // Where the title starts: 0 centres it over the full width, a positive value aligns it left from
  // there, and -1 means it is already drawn or not wanted.
  double textLeft = 0;
  if (isSwitch_) {
    const double by = (h - kBoxSide) / 2;
    addRoundedRect(cr, Rect(1, by, kBoxSide, kBoxSide), 3);
    if (state_) {
      cairo_set_source_rgb(cr, 0.23, 0.53, 0.96);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, 2);
      cairo_move_to(cr, 4, by + 7);
      cairo_line_to(cr, 7, by + 10.5);
      cairo_line_to(cr, 12, by + 3.5);
      cairo_stroke(cr);
    } else {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
    textLeft = kBoxSide + kGap;
  } else if (image_ && imagePosition_ != ImagePosition::NoImage) {
    double iw = image_->width(), ih = image_->height();
    double boxW = w, boxH = h;
    if (imagePosition_ == ImagePosition::ImageLeft) boxW = std::min(w, h);
    // With h 60 and font size 12 the image gets the upper 44 and the title the 16 below.
    if (imagePosition_ == ImagePosition::ImageAbove && !title_.empty()) boxH = std::max(0.0, h - fontSize_ - 4);
    if (imageScaling_ == ImageScaling::AxesIndependently) {
      iw = boxW;
      ih = boxH;
    } else if (imageScaling_ == ImageScaling::ProportionallyDown && (iw > boxW || ih > boxH)) {
      // A 64x32 image in a 32x32 box gets k = min(0.5, 1) = 0.5 and is drawn 32x16 at (0, 8).
      // Smaller images are not enlarged.
      const double k = std::min(boxW / iw, boxH / ih);
      iw *= k;
      ih *= k;
    }
    image_->drawInRect(cr, (boxW - iw) / 2, (boxH - ih) / 2, iw, ih, enabled_ ? 1.0 : 0.5);
    if (imagePosition_ == ImagePosition::ImageLeft) textLeft = boxW + kGap;
    if (imagePosition_ == ImagePosition::ImageAbove) {
      drawTitle(cr, 0, boxH, w, h - boxH, true);
      textLeft = -1;
    }
    if (imagePosition_ == ImagePosition::ImageOnly) textLeft = -1;
  }
  if (textLeft >= 0) {
    const bool centre = textLeft == 0;
    drawTitle(cr, textLeft, 0, w - textLeft, h, centre);
  }
  if (highlighted_) {
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
    cairo_fill(cr);
  }
}

}  // namespace appkit

#pragma once
// A button (the stand-in for NSButton): a title, an image or both, drawn flat on a plain view. A left click
// released inside it sends its action; a switch button (the check box) turns its state first.

#include <functional>
#include <memory>
#include <string>

#include "kits/appkit/Image.h"
#include "kits/appkit/View.h"

namespace appkit {

enum class ImagePosition { NoImage, ImageOnly, ImageLeft, ImageAbove, ImageOverlaps };
enum class ImageScaling { ProportionallyDown, AxesIndependently, None };

class Button : public View {
 public:
  explicit Button(const Rect& frame);

  void setTitle(const std::string& title);
  const std::string& title() const { return title_; }
  // Channels 0 to 1.
  void setTitleColor(double r, double g, double b);
  void setFontSize(double points);
  void setImage(std::shared_ptr<Image> image);
  const std::shared_ptr<Image>& image() const { return image_; }
  void setImagePosition(ImagePosition position);
  void setImageScaling(ImageScaling scaling);
  void setBordered(bool bordered);
  bool isBordered() const { return bordered_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }

  // 1 on, 0 off (switch buttons).
  int state() const { return state_; }
  void setState(int state);

  void setAction(std::function<void(Button&)> action) { action_ = std::move(action); }
  // As a click would: turns a switch, then sends the action.
  void performClick();

  void mouseDown(const Event& e) override;
  void mouseDragged(const Event& e) override;
  void mouseUp(const Event& e) override;
  void mouseCancelled(const Event& e) override;
  void drawRect(cairo_t* cr) override;

 protected:
  bool isSwitch_ = false;

 private:
  // Draws the title with its left edge at x, centred vertically in [top, top + height); returns its width.
  double drawTitle(cairo_t* cr, double x, double top, double width, double height, bool centre) const;

  std::string title_;
  double titleColor_[3] = {0, 0, 0};
  double fontSize_ = 12;
  std::shared_ptr<Image> image_;
  ImagePosition imagePosition_ = ImagePosition::ImageOnly;
  ImageScaling imageScaling_ = ImageScaling::ProportionallyDown;
  bool bordered_ = true;
  bool enabled_ = true;
  bool highlighted_ = false;
  int state_ = 0;
  std::function<void(Button&)> action_;
};

}  // namespace appkit

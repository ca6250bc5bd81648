#pragma once
// A view showing an image (the stand-in for NSImageView), scaled into its bounds.

#include <memory>

#include "kits/appkit/Button.h"
#include "kits/appkit/Image.h"
#include "kits/appkit/View.h"

namespace appkit {

class ImageView : public View {
 public:
  explicit ImageView(const Rect& frame);

  void setImage(std::shared_ptr<Image> image);
  const std::shared_ptr<Image>& image() const { return image_; }
  void setImageScaling(ImageScaling scaling);

  void drawRect(cairo_t* cr) override;

 private:
  std::shared_ptr<Image> image_;
  ImageScaling scaling_ = ImageScaling::ProportionallyDown;
};

}  // namespace appkit

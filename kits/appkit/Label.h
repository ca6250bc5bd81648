#pragma once
// A read-only text (the stand-in for a non-editable, borderless NSTextField used as a label).

#include <string>

#include "kits/appkit/Control.h"

typedef struct _GtkCssProvider GtkCssProvider;

namespace appkit {

enum class TextAlignment { Left, Center, Right };

class Label : public Control {
 public:
  explicit Label(const Rect& frame = Rect(), const std::string& text = "");
  ~Label() override;

  void setStringValue(const std::string& text);
  std::string stringValue() const;
  // Channels 0 to 1.
  void setTextColor(double r, double g, double b, double a = 1.0);
  // Pixel height of the font.
  void setFontSize(double pixels);
  void setAlignment(TextAlignment alignment);

 private:
  void applyStyle();
  GtkCssProvider* style_;
  double color_[4] = {0, 0, 0, 1};
  double fontSize_ = 0;  // 0: the theme's
};

}  // namespace appkit

#pragma once
// The help window's title bar: a dark grey strip with its upper corners rounded, the title centred in white
// (cut at the end when too long), and a close box on the right. Dragging the strip moves the window.

#include <functional>
#include <string>

#include "kits/appkit/Button.h"
#include "kits/appkit/View.h"

namespace plugin {

class MyTitleView1 : public appkit::View {
 public:
  static constexpr double kHeight = 24;

  // The title reads the program's name and "Tutorial"; the close box sits at the frame's right end.
  explicit MyTitleView1(const appkit::Rect& frame);
  ~MyTitleView1() override;

  const std::string& windowTitle() const { return windowTitle_; }
  void setWindowTitle(const std::string& title);
  // What the close box does.
  void setCloseAction(std::function<void()> action) { onClose_ = std::move(action); }
  appkit::Button& closeBox() { return closeBox_; }

  void drawRect(cairo_t* cr) override;
  void mouseDown(const appkit::Event& e) override;

 private:
  std::string windowTitle_;
  appkit::Button closeBox_;
  std::function<void()> onClose_;
};

}  // namespace plugin

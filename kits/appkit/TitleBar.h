#pragma once
// The window's title strip: a dark header bar that always shows the program's name, with the window's own
// title (the document's) in smaller type beneath it. Set it before the window is first shown.

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace appkit {

class Window;

class TitleBar {
 public:
  TitleBar(Window& window, const std::string& programName);
  TitleBar(const TitleBar&) = delete;
  TitleBar& operator=(const TitleBar&) = delete;

  // The line under the program's name (the document's title); the window's own title is left to the caller.
  void setSubtitle(const std::string& text);
  std::string subtitle() const;
  std::string title() const;
  // The strip's natural height in pixels (known before the window is shown).
  int height() const;
  GtkWidget* widget() const { return bar_; }

 private:
  GtkWidget* bar_;
  GtkWidget* title_;
  GtkWidget* subtitle_;
};

// A widget's natural height in pixels before it is shown (for laying out a window around it).
int naturalHeight(GtkWidget* widget);

}  // namespace appkit

#pragma once
// Keyed tooltip rectangles of one view (the stand-in for addToolTipRect:owner:userData: with its tags): each
// key holds at most one rectangle with its text; the toolkit asks for the text under the pointer.

#include <map>
#include <string>

#include "kits/appkit/Geometry.h"

typedef struct _GtkWidget GtkWidget;

namespace appkit {

class ToolTipAreas {
 public:
  // Serves the tooltips of widget (may be null for bookkeeping alone). Rectangles are in the widget's
  // coordinates with a bottom-left origin.
  explicit ToolTipAreas(GtkWidget* widget);
  ~ToolTipAreas();
  ToolTipAreas(const ToolTipAreas&) = delete;
  ToolTipAreas& operator=(const ToolTipAreas&) = delete;

  // Removes the key's rectangle, then with enable adds the new one: a key never holds two rectangles.
  void refresh(int key, const Rect& rect, const std::string& text, bool enable);
  void removeAll();

  // The tag the area of key got when added (0 when the key holds none); tags are never reused.
  long tagForKey(int key) const;
  // The text of the first area, in key order, with that tag; "" when none has it.
  std::string textForTag(long tag) const;
  // The text of the first area, in key order, containing the point; "" when none does. Sets *area to it.
  std::string textAt(const Point& p, Rect* area = nullptr) const;
  size_t count() const { return areas_.size(); }

 private:
  struct Area {
    Rect rect;
    std::string text;
    long tag;
  };
  GtkWidget* widget_;
  unsigned long handler_ = 0;
  long nextTag_ = 1;
  std::map<int, Area> areas_;
};

}  // namespace appkit

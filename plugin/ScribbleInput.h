#pragma once
// What the scribble widget hands to the marking logic: its mouse events as window points, and the wheel. The
// widget converts its own event coordinates; everything else (canvas coordinates, strokes, the commands that
// follow a stroke, zoom) happens behind this interface, so the logic runs headless in tests. Main thread only.

namespace plugin {

// A pointer position in the window's content, origin at the bottom left (y grows upwards), with the size of
// that content (0 x 0 when the view has no window).
struct ScribblePointer {
  float x = 0.0f;
  float y = 0.0f;
  float contentWidth = 0.0f;
  float contentHeight = 0.0f;
};

class ScribbleInput {
 public:
  virtual ~ScribbleInput() = default;

  // A left-button stroke: press, any number of drags, release. Nothing is painted before a photo is loaded
  // or while there is no drawing brush.
  virtual void mouseDown(const ScribblePointer& p) = 0;
  virtual void mouseDragged(const ScribblePointer& p) = 0;
  virtual void mouseUp(const ScribblePointer& p) = 0;
  // True while a stroke is in progress (between a press that began one and its release): the main view
  // forwards its own mouse-up only then.
  virtual bool beResponsingMouseEvents() const = 0;
  // A wheel step (the event's vertical scrolling delta): zooms about the view's centre.
  virtual void scrollWheel(float deltaY) = 0;
};

}  // namespace plugin

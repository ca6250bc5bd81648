#pragma once
// Pointer input held back while what a view shows lags behind its geometry: a window that took a new size lays
// its views out at once, but the picture that fits the new layout comes with the view's next frame. A press
// taken in between would be mapped with a geometry the user does not see (and a stroke begun then keeps the
// canvas from taking its new size for as long as it is drawn). Held events are delivered, in their order, as
// soon as the hold ends. Main thread.

namespace appkit {

// Holds button and motion events until releasePointerInput(), or at most longestSeconds from when the main loop
// is next idle.
void holdPointerInput(double longestSeconds);
// Ends the hold; what was held is delivered from the main loop, before anything of a lower priority.
void releasePointerInput();
bool pointerInputHeld();

// From now on a toplevel window is laid out as soon as the window system tells it a new size, before the next
// event is taken in. The toolkit would lay it out at its next frame, after the input already waiting: the
// toolkit maps a pointer event to its widget as it takes the event in, so a press sent once the window had its
// new size would be mapped with the old layout, however long it is held afterwards.
void layOutNewSizesAtOnce();

}  // namespace appkit

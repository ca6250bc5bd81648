/*
 * Answers the ScribbleSide interface by forwarding to one ScribbleSession, held by reference, so
 * the session must outlive this object. Questions about tools, scale and user marks are read
 * straight from the session's state. Changes to tools, marks and zoom go through its marking
 * object instead, and the worker's status and stop go to its processor. Import, read-ahead and
 * resuming are handled by the session itself.
 */
#include "plugin/SessionScribbleSide.h"

#include "plugin/ScribbleSession.h"

namespace plugin {

float SessionScribbleSide::getCanvasScale() const { return session_.state().scale; }
std::string SessionScribbleSide::getImageFilePath() const { return session_.getImageFilePath(); }
int SessionScribbleSide::importImage(const std::string& path) { return session_.importImage(path); }
// The opened file is handed on as it is, not reduced to its path as the base class default does,
// so the session reads the file that was chosen.
int SessionScribbleSide::importImage(const std::shared_ptr<const imageio::PictureFile>& file) {
  return session_.importImage(file);
}
std::string SessionScribbleSide::importError() const { return session_.importError(); }
void SessionScribbleSide::readAhead(const std::string& path) { session_.readAhead(path); }
void SessionScribbleSide::readAhead(const std::shared_ptr<const imageio::PictureFile>& file) {
  session_.readAhead(file);
}
void SessionScribbleSide::forgetReadAhead(const std::shared_ptr<const imageio::PictureFile>& file) {
  session_.forgetReadAhead(file);
}
bool SessionScribbleSide::readingAhead(const std::string& path) const { return session_.readingAhead(path); }
int SessionScribbleSide::resumeFromDocument() { return session_.resumeFromDocument(); }
// Reads a flag in the shared state, not the undo history, so it is a separate question from
// canUndo.
bool SessionScribbleSide::hasUserMarks() const { return session_.state().userMarks; }
bool SessionScribbleSide::isEndThreadStatus() const { return session_.processor().isEndThreadStatus(); }
void SessionScribbleSide::stopCutOutImageThread() { session_.processor().stopCutOutImageThread(); }
void SessionScribbleSide::undo() { session_.marking().undo(); }
void SessionScribbleSide::redo() { session_.marking().redo(); }
bool SessionScribbleSide::canUndo() const { return session_.marking().canUndo(); }
bool SessionScribbleSide::canRedo() const { return session_.marking().canRedo(); }
void SessionScribbleSide::clearScribble() { session_.marking().clearScribble(); }

// The only setter here that also writes the state itself: the slider's value is stored first, so
// it is already in place when the marking object handles the new radius. Until the first call
// brushSizeSlider stays empty, which stands for no slider.
void SessionScribbleSide::changeBrushRadius(float radius) {
  session_.state().brushSizeSlider = radius;
  session_.marking().changeBrushRadius(radius);
}

void SessionScribbleSide::changeCanvasScale(float scale) { session_.marking().changeCanvasScale(scale); }
void SessionScribbleSide::onFitToView() { session_.marking().onFitToView(); }
void SessionScribbleSide::onNormalView() { session_.marking().onNormalView(); }
int SessionScribbleSide::getBlurMode() const { return session_.state().blurMode; }
// Goes through the marking object, as the other tool setters do; writing state().blurMode directly
// would bypass whatever it does on a change.
void SessionScribbleSide::setBlurMode(int mode) { session_.marking().setBlurMode(mode); }
int SessionScribbleSide::getPaintStatus() const { return session_.state().paintStatus; }
void SessionScribbleSide::setPaintStatus(int status) { session_.marking().setPaintStatus(status); }
int SessionScribbleSide::getBlurLevel() const { return session_.state().paintBlurLevel; }
void SessionScribbleSide::setPaintBlurLevel(int level) { session_.marking().setPaintBlurLevel(level); }
// The cast keeps the low bits of the colour as they are; a negative int wraps to a large unsigned
// value, for example -1 to 0xFFFFFFFF.
void SessionScribbleSide::changeColor(int rgb) { session_.marking().changeColor(static_cast<unsigned>(rgb)); }
// The pointer is valid only as long as the caller's string is alive and unchanged.
void SessionScribbleSide::changeBrush(const std::string& brush) { session_.marking().changeBrush(brush.c_str()); }
int SessionScribbleSide::getBlurType() const { return session_.state().blurType; }
void SessionScribbleSide::setBlurType(int type) { session_.marking().setBlurType(type); }

}  // namespace plugin

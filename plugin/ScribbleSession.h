#pragma once
// The scribble side of the plug-in without its widget: the state of the photo in the document, the worker
// with its matting objects, the marks and the photo import. The widget hands it its events (ScribbleInput)
// and its size; the results go to the views given at construction. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "plugin/BlurProcessor.h"
#include "plugin/DocumentCommandSource.h"
#include "plugin/PhotoReadAhead.h"
#include "plugin/ScribbleMarking.h"
#include "plugin/ScribbleState.h"

namespace appkit {
class Timer;
}

namespace plugin {

class ScribbleSession {
 public:
  // document and views are not owned (views may be null: no preview); shrunk photos are copied into folder.
  ScribbleSession(DWD_HANDLE document, ResultViews* views, std::string folder);
  ~ScribbleSession();  // joins the worker before anything it uses goes
  ScribbleSession(const ScribbleSession&) = delete;
  ScribbleSession& operator=(const ScribbleSession&) = delete;

  // Imports the photo at path: 0, or -1 with everything (document, photo, matting objects, tools) as it was.
  // A photo larger than kMaxImportPixels is refused from its header; one longer than kMaxPhotoSide is decoded
  // at the shrunk size and copied as PNG into the folder. Afterwards the layer stack is the hidden old bottom
  // layer, the photo, the level marks and the subject marks (both at alpha 200), the view fits the photo, and
  // blur type 1 is applied a moment later.
  int importImage(const std::string& path);
  // The same for a photo whose file was opened when it was chosen: that file is read, never its path again.
  int importImage(const OpenedPhoto& file);
  // Why the last importImage answered -1.
  const std::string& importError() const { return importError_; }
  // Starts reading the photo at path on a thread while the window paints: the next importImage of that path
  // takes the photo read instead of reading the file again.
  void readAhead(const std::string& path) { readAhead_.start(path, folder_); }
  // The same for a file opened already: the importImage of that file takes what was read of it.
  void readAhead(const OpenedPhoto& file) { readAhead_.start(file, folder_); }
  // The import of file will not come (a later photo superseded it): its read is dropped, never begun if it
  // was still waiting for a thread.
  void forgetReadAhead(const OpenedPhoto& file) { readAhead_.forget(file); }
  // True while the read of path started above has not finished: importImage of path would wait for it.
  bool readingAhead(const std::string& path) const { return readAhead_.reading(path); }
  // Takes up again the session whose import made the document's layer stack (a hidden bottom layer, the
  // photo, the level marks and the subject marks at alpha 200): the photo from its layer into the matting
  // objects and the views, the marks as they are, the marker rectangle, the blur type and the strength as the
  // document keeps them (StoredSession; else the import's rectangle and strength and the blur type the level
  // layer shows), and the view as after an import. Writes nothing. 0, or -1 with nothing changed when the
  // document holds no such stack.
  int resumeFromDocument();
  // The user moved the strength slider: the document keeps the value for a session taken up again.
  void blurStrengthChanged(int strength);
  const std::string& getImageFilePath() const { return state_.imagePath; }

  // What getImageFilePath answers for a photo taken from the document: it has no file of its own.
  static constexpr const char* kPhotoFromDocument = "(the photo in the document)";

  ScribbleState& state() { return state_; }
  const ScribbleState& state() const { return state_; }
  BlurProcessor& processor() { return *processor_; }
  ScribbleMarking& marking() { return *marking_; }
  const ScribbleMarking& marking() const { return *marking_; }
  ScribbleInput& input() { return *marking_; }

  // The widget's frame size and its centre's offset from the main view's centre (points, y down).
  void setViewFrame(float width, float height, float centreOffsetX = 0.0f, float centreOffsetY = 0.0f);

  static constexpr double kPresetDelaySeconds = 0.2;  // blur type 1 follows an import after this long

 private:
  // importImage of path, read from file when one was opened already.
  int importPhoto(const std::string& path, const OpenedPhoto& file);
  // Everything that follows a photo coming in, from an import or from the document.
  // marker: the marker rectangle in photo pixels; none: the central two thirds.
  void takePhoto(const std::string& path, int width, int height, const int ids[3], float scale,
                 std::shared_ptr<cv::Mat> topFirst, const std::optional<ViewRect>& marker);
  bool buildLayers(const std::vector<unsigned char>& rgba, int width, int height, float scale, int ids[3]);

  ScribbleState state_;
  ResultViews* views_;
  std::string folder_;
  DocumentCommandSource source_;
  std::unique_ptr<BlurProcessor> processor_;
  std::unique_ptr<ScribbleMarking> marking_;
  std::shared_ptr<appkit::Timer> presetTimer_;
  PhotoReadAhead readAhead_;
  std::string importError_;
};

}  // namespace plugin

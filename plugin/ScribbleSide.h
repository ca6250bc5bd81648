#pragma once
// What the main plug-in view asks of the scribble view: the photo and its scale, the worker's state, the
// marks, the brushes and the zoom. The scribble view implements it; tests give a fake.

#include <memory>
#include <string>

#include "kits/imageio/PictureFile.h"

namespace appkit {
struct Event;
}

namespace plugin {

class ScribbleSide {
 public:
  virtual ~ScribbleSide() = default;
  // 0 or less while no photo is loaded.
  virtual float getCanvasScale() const = 0;
  virtual std::string getImageFilePath() const = 0;
  // -1 when the file cannot be imported.
  virtual int importImage(const std::string& path) = 0;
  // The same for the file opened when the photo was chosen: an import reads that file, never its path again.
  // (The default is for fakes that read no file.)
  virtual int importImage(const std::shared_ptr<const imageio::PictureFile>& file) {
    return file ? importImage(file->path()) : -1;
  }
  // Why the last importImage answered -1, in the decoder's words (empty when it is not known).
  virtual std::string importError() const { return std::string(); }
  // The photo at path is about to be imported: it may be read ahead (the default does nothing).
  virtual void readAhead(const std::string&) {}
  virtual void readAhead(const std::shared_ptr<const imageio::PictureFile>& file) {
    if (file) readAhead(file->path());
  }
  // The photo's import will not come (a later photo superseded it): its read ahead may stop.
  virtual void forgetReadAhead(const std::shared_ptr<const imageio::PictureFile>&) {}
  // True while the photo at path is being read ahead: its import would wait for the read.
  virtual bool readingAhead(const std::string&) const { return false; }
  // Takes up the session whose photo the open document already holds; -1 when it holds none.
  virtual int resumeFromDocument() = 0;
  // Whether the photo carries the user's work: marks made, cleared, undone or redone, or the rectangle moved,
  // since it came in; a session taken up from the document counts as such work.
  virtual bool hasUserMarks() const = 0;
  virtual bool isEndThreadStatus() const = 0;
  virtual void stopCutOutImageThread() = 0;
  virtual void undo() = 0;
  virtual void redo() = 0;
  // Whether undo and redo have a mark to take back or bring back (never a step of the photo's import).
  virtual bool canUndo() const { return false; }
  virtual bool canRedo() const { return false; }
  virtual void clearScribble() = 0;
  virtual void changeBrushRadius(float radius) = 0;
  virtual void changeCanvasScale(float scale) = 0;
  virtual void onFitToView() = 0;
  virtual void onNormalView() = 0;
  virtual int getBlurMode() const = 0;
  virtual void setBlurMode(int mode) = 0;
  virtual int getPaintStatus() const = 0;
  virtual void setPaintStatus(int status) = 0;
  virtual int getBlurLevel() const = 0;
  virtual void setPaintBlurLevel(int level) = 0;
  virtual void changeColor(int rgb) = 0;
  virtual void changeBrush(const std::string& brush) = 0;
  virtual int getBlurType() const = 0;
  virtual void setBlurType(int type) = 0;
};

}  // namespace plugin

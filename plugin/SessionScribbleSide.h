#pragma once
// The scribble side as the main view and the preview ask for it, answered by the scribble session: the photo
// and its scale, the worker, the marks and their tools, the zoom. Main thread only.

#include <string>

#include "plugin/ScribbleSide.h"

namespace plugin {

class ScribbleSession;

class SessionScribbleSide : public ScribbleSide {
 public:
  explicit SessionScribbleSide(ScribbleSession& session) : session_(session) {}

  float getCanvasScale() const override;
  std::string getImageFilePath() const override;
  int importImage(const std::string& path) override;
  int importImage(const std::shared_ptr<const imageio::PictureFile>& file) override;
  std::string importError() const override;
  void readAhead(const std::string& path) override;
  void readAhead(const std::shared_ptr<const imageio::PictureFile>& file) override;
  void forgetReadAhead(const std::shared_ptr<const imageio::PictureFile>& file) override;
  bool readingAhead(const std::string& path) const override;
  int resumeFromDocument() override;
  bool hasUserMarks() const override;
  bool isEndThreadStatus() const override;
  void stopCutOutImageThread() override;
  void undo() override;
  void redo() override;
  bool canUndo() const override;
  bool canRedo() const override;
  void clearScribble() override;
  // Kept as the brush-size slider's value, which later brushes and zooms follow.
  void changeBrushRadius(float radius) override;
  void changeCanvasScale(float scale) override;
  void onFitToView() override;
  void onNormalView() override;
  int getBlurMode() const override;
  void setBlurMode(int mode) override;
  int getPaintStatus() const override;
  void setPaintStatus(int status) override;
  int getBlurLevel() const override;
  void setPaintBlurLevel(int level) override;
  void changeColor(int rgb) override;
  void changeBrush(const std::string& brush) override;
  int getBlurType() const override;
  void setBlurType(int type) override;

 private:
  ScribbleSession& session_;
};

}  // namespace plugin

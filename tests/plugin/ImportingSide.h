#pragma once
// The main view's side of the scribble view for tests that import through the main view: every file imports
// (the scale becomes 1), and the tools chosen are kept.

#include <string>

#include "plugin/ScribbleSide.h"

namespace plugin_test {

struct ImportingSide : plugin::ScribbleSide {
  float scale = 0;
  int mode = 0, status = 0;
  std::string brush;  // the last brush chosen
  float getCanvasScale() const override { return scale; }
  std::string getImageFilePath() const override { return scale > 0 ? "/photo.png" : ""; }
  int importImage(const std::string&) override {
    scale = 1;
    return 0;
  }
  int resumeFromDocument() override { return -1; }
  bool hasUserMarks() const override { return false; }
  bool isEndThreadStatus() const override { return true; }
  void stopCutOutImageThread() override {}
  void undo() override {}
  void redo() override {}
  void clearScribble() override {}
  void changeBrushRadius(float) override {}
  void changeCanvasScale(float) override {}
  void onFitToView() override {}
  void onNormalView() override {}
  int getBlurMode() const override { return mode; }
  void setBlurMode(int m) override { mode = m; }
  int getPaintStatus() const override { return status; }
  void setPaintStatus(int s) override { status = s; }
  int getBlurLevel() const override { return 0; }
  void setPaintBlurLevel(int) override {}
  void changeColor(int) override {}
  void changeBrush(const std::string& b) override { brush = b; }
  int getBlurType() const override { return 1; }
  void setBlurType(int) override {}
};

}  // namespace plugin_test

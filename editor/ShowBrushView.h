// A brush preview: a small scratch document of its own on which a brush paints one animated wavy stroke
// across the view, a few points every 0.05 s; the scratch canvas is drawn every frame. Brushes whose name
// contains "Blur_" first get a two-colour band to act on. The scratch document goes with the view.
#ifndef QUELLANE_EDITOR_SHOWBRUSHVIEW_H
#define QUELLANE_EDITOR_SHOWBRUSHVIEW_H

#include <string>

#include "document/DocumentInterface.h"
#include "engine/scene/CCLayer.h"

class ShowBrushView : public stage2d::CCLayer {
public:
    static ShowBrushView* create();  // autoreleased
    ShowBrushView() = default;
    ~ShowBrushView() override;

    // Sizes the view and sets up a fresh scratch document and brush, closing and removing the previous ones.
    void setContentSize(const stage2d::CCSize& size) override;
    void initData(float width, float height);
    // Clears the canvas and paints a stroke with the brush of the package entry name + ".bru". Names over 59
    // characters are refused; without a document, or when the brush cannot be made, nothing is painted.
    void showBrush(const char* name);
    // The scheduled painting step.
    void drawTest(float dt);
    void draw() override;
    void releaseData();
    static int NotifyRefreshCallback1(int, int);

    DWD_HANDLE getDocument() const { return document_; }
    // The file of the current scratch document.
    const std::string& getDocumentPath() const { return path_; }
    // The horizontal distance painted so far, in view points.
    int getStep() const { return step_; }
    bool isStroking() const { return stroking_; }

private:
    // The stroke's point for the current step, in canvas coordinates.
    void strokePoint(int* x, int* y);
    void endStroke();

    DWD_HANDLE document_ = nullptr;
    void* brush_ = nullptr;
    int step_ = 0;
    int scale_ = 0;
    std::string path_;
    bool stroking_ = false;
};

#endif

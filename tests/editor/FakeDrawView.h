// A drawing view for the panel and bar tests: it answers from plain fields and logs every call, with its
// record flag, in the order the calls came.
#ifndef QUELLANE_TESTS_EDITOR_FAKEDRAWVIEW_H
#define QUELLANE_TESTS_EDITOR_FAKEDRAWVIEW_H

#include <string>
#include <vector>

#include "editor/DrawViewInterface.h"

namespace editortest {

// Tests set the public fields to choose what a widget will be told, run the widget, then inspect
// the logs. Setters write to the same fields, so a test that needs a known answer sets it again
// after such a call.
class FakeDrawView : public DrawViewInterface {
public:
    // One logged call. The record flag stays false for calls that have none, so false alone does
    // not prove a preview.
    struct Call {
        std::string name;
        std::vector<double> args;
        bool record = false;
        std::string text;  // a name or text argument
    };
    // A copy of the format as it was at the time of the write, unaffected by later changes to the
    // caller's object.
    struct FormatWrite {
        DRAWING_TEXT_FORMAT format;
        bool record;
    };

    // Answers.
    int left = -512, top = -512, width = 1024, height = 1024;
    DRAWING_TEXT_FORMAT format{};  // what getLayerTextDrawingFormat returns; writes replace it
    float backgroundRatio = 1.0f;
    // Also the number of rows the table is told to show; changing it takes effect when the table
    // is next reloaded.
    int layerCount = 1;
    int alpha = 255;

    std::vector<Call> calls;
    std::vector<FormatWrite> formatWrites;

    // The calls named name, in order.
    std::vector<Call> callsNamed(const std::string& name) const;
    // Empties the two logs only. The answers stay, so a test can discard the setup's calls and
    // keep the state they led to.
    void clear() {
        calls.clear();
        formatWrites.clear();
    }

    // By default the answer is -512 to 512 on both axes, a document centred on 0.
    void getPos(int* l, int* t, int* w, int* h) override;
    DRAWING_TEXT_FORMAT getLayerTextDrawingFormat(int id) override;
    void setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT* f, bool record) override;
    void setLayerText(stage2d::CCString* text) override;
    void editBoxLostFocus() override;
    void setBackgroundImage(const char* name, bool fromBundle, bool tile) override;
    float getBackgroundRatio() override;
    void setBackgroundRatio(float ratio, bool record) override;
    int getLayerCount() override;
    void addLayer() override;
    void deleteLayer() override;
    void LayerPos_EnableAutoSlectLayer(bool on) override;
    void LayerPos_SetAlpha(int a, bool record) override;
    int LayerPos_GetAlpha() override;
    void Transform_Rotate(float degrees, bool commit) override;
    void Transform_Apply() override;
    void Transform_EnableShowController(bool show) override;
    void layerChangeFilter(const std::string& name) override;
    int layerSetFilterParam(int p, VARIABLE_VALUE value, bool record) override;

    void setBrush(const char* name) override;
    void setBrushProperty(int setting, float value) override;

    stage2d::extension::CCTableViewCell* tableCellAtIndex(stage2d::extension::CCTableView* table,
                                                          unsigned int idx) override;
    unsigned int numberOfCellsInTableView(stage2d::extension::CCTableView* table) override;
    // The fixed height of 50 underlies the panel tests' row arithmetic: three rows take 150 and
    // six take 300.
    stage2d::CCSize cellSizeForTable(stage2d::extension::CCTableView*) override { return stage2d::CCSize(200, 50); }
    void tableCellTouched(stage2d::extension::CCTableView* table, stage2d::extension::CCTableViewCell* cell) override;
    void tableCellMoved(int from, int to) override;
    // Scrolling and zooming leave no entry, so a list that moves during a test does not upset the
    // counts of logged calls.
    void scrollViewDidScroll(stage2d::extension::CCScrollView*) override {}
    void scrollViewDidZoom(stage2d::extension::CCScrollView*) override {}

private:
    // The defaults let a call without arguments, flag or text be logged by its name alone.
    void log(std::string name, std::vector<double> args = {}, bool record = false, std::string text = {});
};

}  // namespace editortest

#endif

/*
 * Stands in for the drawing view by storing calls as data instead of drawing. Commands go through
 * log(), which keeps name, arguments, record flag and text in arrival order, and tests read them
 * back with callsNamed(). Setters for format, background ratio and alpha also update the field
 * their getter answers from, so a widget reads back what it wrote. Adding or deleting a layer
 * changes no count, which leaves the table's row number under the test's control.
 */
#include "tests/editor/FakeDrawView.h"

#include <utility>

#include "engine/foundation/CCString.h"
#include "engine/gui/CCTableViewCell.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace editortest {

// Arguments share one numeric type: flags become 1 or 0 and integers become doubles.
void FakeDrawView::log(std::string name, std::vector<double> args, bool record, std::string text) {
    calls.push_back({std::move(name), std::move(args), record, std::move(text)});
}

// Returns copies, so a result stays usable after clear() or further calls.
std::vector<FakeDrawView::Call> FakeDrawView::callsNamed(const std::string& name) const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.name == name) out.push_back(c);
    return out;
}

void FakeDrawView::getPos(int* l, int* t, int* w, int* h) {
    log("getPos");
    *l = left;
    *t = top;
    *w = width;
    *h = height;
}

DRAWING_TEXT_FORMAT FakeDrawView::getLayerTextDrawingFormat(int id) {
    // The id is only logged; the same format answers for any layer.
    log("getLayerTextDrawingFormat", {static_cast<double>(id)});
    return format;
}

void FakeDrawView::setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT* f, bool record) {
    log("setLayerTextDrawingFormat", {}, record);
    format = *f;
    // The format does not fit the numeric arguments, so its content is kept here and the call log
    // holds only the flag.
    formatWrites.push_back({*f, record});
}

// A null text is logged as an empty one, so the log cannot tell the two apart; the const char*
// parameters below are treated alike.
void FakeDrawView::setLayerText(CCString* text) { log("setLayerText", {}, false, text ? text->getCString() : ""); }

void FakeDrawView::editBoxLostFocus() { log("editBoxLostFocus"); }

void FakeDrawView::setBackgroundImage(const char* name, bool fromBundle, bool tile) {
    log("setBackgroundImage", {fromBundle ? 1.0 : 0.0, tile ? 1.0 : 0.0}, false, name ? name : "");
}

// Not logged, nor are the layer count and alpha getters: a widget may read them freely without
// disturbing tests that count calls.
float FakeDrawView::getBackgroundRatio() { return backgroundRatio; }

void FakeDrawView::setBackgroundRatio(float ratio, bool record) {
    log("setBackgroundRatio", {ratio}, record);
    // Stored as given, without clamping, so a limit seen in the log was applied by the caller.
    backgroundRatio = ratio;
}

int FakeDrawView::getLayerCount() { return layerCount; }
void FakeDrawView::addLayer() { log("addLayer"); }
void FakeDrawView::deleteLayer() { log("deleteLayer"); }
void FakeDrawView::LayerPos_EnableAutoSlectLayer(bool on) { log("LayerPos_EnableAutoSlectLayer", {on ? 1.0 : 0.0}); }

void FakeDrawView::LayerPos_SetAlpha(int a, bool record) {
    log("LayerPos_SetAlpha", {static_cast<double>(a)}, record);
    alpha = a;
}

int FakeDrawView::LayerPos_GetAlpha() { return alpha; }

// The commit flag takes the record slot of the log entry.
void FakeDrawView::Transform_Rotate(float degrees, bool commit) { log("Transform_Rotate", {degrees}, commit); }
void FakeDrawView::Transform_Apply() { log("Transform_Apply"); }
void FakeDrawView::Transform_EnableShowController(bool show) {
    log("Transform_EnableShowController", {show ? 1.0 : 0.0});
}

void FakeDrawView::layerChangeFilter(const std::string& name) { log("layerChangeFilter", {}, false, name); }

int FakeDrawView::layerSetFilterParam(int p, VARIABLE_VALUE value, bool record) {
    // Logs the float field and the integer field of the value, in that order after the parameter
    // number.
    log("layerSetFilterParam", {static_cast<double>(p), value.fValue, static_cast<double>(value.nValue)}, record);
    return 0;
}

void FakeDrawView::setBrush(const char* name) { log("setBrush", {}, false, name ? name : ""); }

void FakeDrawView::setBrushProperty(int setting, float value) {
    log("setBrushProperty", {static_cast<double>(setting), value});
}

CCTableViewCell* FakeDrawView::tableCellAtIndex(CCTableView*, unsigned int idx) {
    CCTableViewCell* cell = CCTableViewCell::create();
    // The tag carries the row number, which is how tableCellTouched() can later tell which row was
    // hit.
    cell->setTag(static_cast<int>(idx));
    return cell;
}

unsigned int FakeDrawView::numberOfCellsInTableView(CCTableView*) {
    // A negative count would wrap to a huge unsigned number, so it is answered as no rows.
    return layerCount > 0 ? static_cast<unsigned int>(layerCount) : 0u;
}

void FakeDrawView::tableCellTouched(CCTableView*, CCTableViewCell* cell) {
    // A missing cell is logged as -1, which no row number uses.
    log("tableCellTouched", {cell ? static_cast<double>(cell->getTag()) : -1.0});
}

void FakeDrawView::tableCellMoved(int from, int to) {
    log("tableCellMoved", {static_cast<double>(from), static_cast<double>(to)});
}

}  // namespace editortest

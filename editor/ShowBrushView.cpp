/*
 * Paints a sample stroke with a chosen brush on a private canvas and shows the middle of that
 * canvas in the view. Sizing the view opens the document and a first brush; showBrush then swaps
 * the brush, clears the layer, begins a stroke and schedules drawTest, which extends it until the
 * far edge is passed. stroking_ pairs each begun stroke with one end, whether it finishes, is
 * replaced by another brush or is cut short by releaseData.
 */
#include "editor/ShowBrushView.h"

#include <cmath>
#include <cstring>

#include "brush/BrushEngine.h"
#include "brush/BrushPackage.h"
#include "editor/ManageFile.h"
#include "editor/TemporaryDocuments.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/platform/CCCommon.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"

using namespace stage2d;

namespace {

constexpr int kCanvasSide = 1024;
constexpr size_t kLongestName = 59;  // the name and ".bru" fill a 64-byte record

}  // namespace

ShowBrushView* ShowBrushView::create() {
    return createInitialised<ShowBrushView>([](ShowBrushView* view) { return view->init(); });
}

ShowBrushView::~ShowBrushView() {
    removeAllChildrenWithCleanup(true);
    // The document has to be closed before its file is removed below.
    releaseData();
    // The scratch document is the preview's alone: it does not outlive the view.
    removeTemporaryDocument(path_);
}

int ShowBrushView::NotifyRefreshCallback1(int, int) { return 0; }

// Each call starts over with an empty document, so a stroke under way is ended and lost.
void ShowBrushView::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    initData(size.width, size.height);
}

void ShowBrushView::initData(float, float) {
    // The package is the process's: opening another would replace the one the drawing view uses, whose
    // closing would then take it from under this view.
    if (!BrushPackageHandle()) DW_Init(ManageFile::getPathForResource("brush", "dat").c_str());

    // One scratch document at a time: the previous one is closed (its save thread joins) and its file goes.
    releaseData();
    removeTemporaryDocument(path_);
    path_ = newTemporaryDocumentPath();
    document_ = DWD_OpenDatabaseAndTable2(path_.c_str(), NotifyRefreshCallback1, -kCanvasSide / 2, -kCanvasSide / 2,
                                          kCanvasSide, kCanvasSide, kCanvasSide, kCanvasSide);
    if (!document_) CCLog("ShowBrushView: cannot open the scratch document %s", path_.c_str());
    brush_ = DWD_CreateBrushFromPackage(document_, "brush_1.bru");
    // The stroke is laid out at twice the view's size, matching the doubled window that draw()
    // shrinks into the view; the two factors must change together.
    scale_ = 2;
}

void ShowBrushView::releaseData() {
    // The order matters: the stroke ends while its document is open, and the brush is destroyed
    // through the document before that closes.
    endStroke();
    if (document_) {
        DWD_DestroyBursh(document_, brush_);
        DWD_CloseDatabase(document_);
    }
    document_ = nullptr;
    brush_ = nullptr;
}

void ShowBrushView::endStroke() {
    unschedule(schedule_selector(ShowBrushView::drawTest));
    // Without an open stroke only the timer is stopped, so callers need not check first.
    if (stroking_ && document_) DWD_EndOneStroke(document_);
    stroking_ = false;
}

// Finds the point in view units, then maps its distance from the visible centre into the current
// canvas window. For a 300 x 100 view in a visible area of 1000 x 600, step 150 gives sx = 200 +
// 150 = 350 and a wave of 50, so sy = 250. If the window is 1024 wide and high and starts at -512,
// the result is (-150, -50).
void ShowBrushView::strokePoint(int* x, int* y) {
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const CCSize size = getContentSize();
    const float k = static_cast<float>(scale_);
    const float t = static_cast<float>(step_);
    const float sx = (visible.width - k * size.width) / 2 + t;
    // A sine wave of amplitude h * k / 4 and period 600 points about the middle.
    const float wave = size.height * (k * 0.25f) * std::sin(2 * t * static_cast<float>(M_PI) / 600);
    const float sy = visible.height - (visible.height / 2 + wave);
    int left = 0, top = 0, width = 0, height = 0;
    DWD_GetPos(document_, &left, &top, &width, &height);
    *x = static_cast<int>(static_cast<int>(left + width / 2.0f) + (sx - visible.width / 2) * width / kCanvasSide);
    *y = static_cast<int>(static_cast<int>(top + height / 2.0f) + (sy - visible.height / 2) * height / kCanvasSide);
}

void ShowBrushView::showBrush(const char* name) {
    if (!name || std::strlen(name) > kLongestName) {
        CCLog("ShowBrushView: brush name too long: %s", name ? name : "(null)");
        return;
    }
    if (!document_) return;
    // The running stroke still uses the old brush, so it ends before that brush is destroyed.
    endStroke();
    DWD_DestroyBursh(document_, brush_);
    brush_ = DWD_CreateBrushFromPackage(document_, (std::string(name) + ".bru").c_str());
    const int layer = DWD_Layer_GetActive(document_);
    DWD_Layer_Clear(document_, layer);
    // The band is laid after the clear, which would otherwise wipe it out.
    if (std::strstr(name, "Blur_")) {
        DWD_SetCellsColor(document_, layer, -4, -1, 0x00FF00FF, 4, 2);
        DWD_SetCellsColor(document_, layer, 0, -1, 0x0000FFFF, 4, 2);
    }
    step_ = 0;
    if (!brush_) return;  // no brush, no stroke
    DWD_BeginOneStroke(document_);
    stroking_ = true;
    int x = 0, y = 0;
    strokePoint(&x, &y);
    DWD_StrokeTo(document_, brush_, 0, x, y, 0.5f, 5.1f);
    schedule(schedule_selector(ShowBrushView::drawTest), 0.05f, kScheduleRepeatForever, 0.05f);
}

// Adds one point per tick. A 300-wide view has the limit 600, so steps 0 to 600 in twenties give
// 31 points and the following tick ends the stroke. The first tick repeats step 0, since showBrush
// paints its opening point without advancing.
void ShowBrushView::drawTest(float) {
    if (brush_ && document_ && step_ <= scale_ * getContentSize().width) {
        int x = 0, y = 0;
        strokePoint(&x, &y);
        DWD_StrokeTo(document_, brush_, 0, x, y, 0.5f, 0.05f);
        step_ += 20;
        return;
    }
    endStroke();
}

void ShowBrushView::draw() {
    CCLayer::draw();
    if (!document_) return;
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const CCSize size = getContentSize();
    const float w2 = 2 * size.width, h2 = 2 * size.height;
    // A 300 x 100 view takes the canvas from (212, 412) to (812, 612), centred on 512, and shows
    // it at half size.
    const float left = (kCanvasSide - w2) / 2, bottom = (kCanvasSide - h2) / 2;
    if (DWD_CanvasDisplayPrepare(document_) > 0) CCDirector::sharedDirector()->setNeedsRedraw();  // more to come
    DWD_CanvasDisplay2(document_, qvpoint{left, bottom}, qvpoint{w2 + left, h2 + bottom},
                       qvpoint{0, visible.height - size.height}, qvpoint{size.width, visible.height});
}

/*
 * Edits the four points of a text's Bezier path through fourteen preset buttons and eight sliders.
 * Each edit reads the text format from the drawing view, changes the points and writes it back.
 * The format holds canvas coordinates while the sliders hold positions in the visible area, so
 * onButton() maps one way and sliderChanged() the other, both with the numbers from frame(). When
 * code rather than the user moves the sliders, setPathType() mutes the way back to the document
 * for half a second.
 */
#include "editor/PointBezierPathPanel.h"

#include <cstdio>
#include <string>

#include "engine/foundation/CreateInitialised.h"
#include "document/TextFormat.h"
#include "editor/CCMyControlSlider.h"
#include "editor/DrawViewInterface.h"
#include "editor/EditorWidgets.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/scene/CCDirector.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
// The action that lets slider changes reach the document again.
const int kMuteActionTag = 0x7a11;
// One index k from 0 to 7 runs through these keys, kLabels, coordinate() and the tags 101 + k and
// 201 + k: k / 2 is the point, and an even k is its x. All of them have to keep this order.
const char* const kKeys[8] = {"pointBezierPath_0_x", "pointBezierPath_0_y", "pointBezierPath_1_x",
                              "pointBezierPath_1_y", "pointBezierPath_2_x", "pointBezierPath_2_y",
                              "pointBezierPath_3_x", "pointBezierPath_3_y"};
const char* const kLabels[8] = {"p[0].x: 0", "p[0].y: 0", "p[1].x: 0",   "p[1].y: 0",
                                "p[2].x: 800", "p[2].y: 0", "p[3].x: 800", "p[3].y: 0"};
// Each row holds the offsets of points 1, 2 and 3 from point 0, as x and y pairs; the row is the
// button's tag less 1. With point 0 at (100, 200), the first row gives (150, 200), (800, 200) and
// (900, 200).
const float kPresets[14][6] = {
    {50, 0, 700, 0, 800, 0},
    {-142, 399, 598, 399, 456, 0},
    {-238, 507, 384, 507, 146, 0},
    {383, 259, 417, 259, 800, 0},
    {212, -162, 588, -162, 800, 0},
    {383, -298, 417, -298, 800, 0},
    {312.92f, 236.73f, 341.3f, -241.35f, 684.34f, 19.3f},
    {242.95f, 425.2f, 246.53f, -351.8f, 455.88f, 50.48f},
    {-420.62f, -237.91f, -420.12f, -476.42f, 44.82f, -637.19f},
    {525.26f, 9.96f, 529.91f, -509.3f, 0, -509.3f},
    {515.3f, 0, 516.37f, 548.87f, 0, 548.13f},
    {497.53f, -156.7f, 601.77f, -199.58f, 785.31f, -240.85f},
    {497.53f, 184.7f, 601.77f, 240.19f, 785.31f, 287.72f},
    {-0.69f, -208.88f, -2.68f, -387.13f, 0.3f, -571.92f},
};
// Points into f itself, so callers can read or write the field; k must be 0 to 7, as it is not
// checked here.
float* coordinate(DRAWING_TEXT_FORMAT& f, int k) {
    float* const c[8] = {&f.BPx0, &f.BPy0, &f.BPx1, &f.BPy1, &f.BPx2, &f.BPy2, &f.BPx3, &f.BPy3};
    return c[k];
}
}  // namespace

PointBezierPathPanel* PointBezierPathPanel::create() {
    return createInitialised<PointBezierPathPanel>([](PointBezierPathPanel* o) { return o->init(); });
}

PointBezierPathPanel::PointBezierPathPanel() { setClassName("PointBezierPathPanel"); }

PointBezierPathPanel::~PointBezierPathPanel() { removeAllChildrenWithCleanup(true); }

void PointBezierPathPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    // The layout needs the height below the panel bar, so a size that comes before the bar exists
    // stops here.
    if (!getPanelBar()) return;
    removeButtonDone();
    initUI(size.width, size.height);
}

void PointBezierPathPanel::initUI(float, float h) {
    // The controls are made once; every layout fits them to the height below the bar.
    if (!built_) {
        built_ = true;
        build();
    }
    const float H = h - getPanelBarHeight();
    if (pathBackground_) pathBackground_->setPreferredSize(CCSize(226, H));
    // Fourteen buttons in three columns take five rows, each one unit apart. For H 408 a button is
    // 80 high, and i = 4 (second column, second row) lands at x 115, y 408 - 81 - 40 = 287.
    const float bh = (H - 8) / 5;
    for (int i = 0; i < 14; ++i) {
        auto* b = dynamic_cast<CCControlButton*>(getChildByTag(i + 1));
        // A button that build() could not make has no child under its tag.
        if (!b) continue;
        b->setPreferredSize(CCSize(74, bh));
        b->setPosition(CCPoint((i % 3) * 75 + 40, static_cast<int>(H - (i / 3) * (bh + 1) - bh / 2)));
    }
    lines_.place(H / 8);
}

void PointBezierPathPanel::build() {
    if ((pathBackground_ = CCScale9Sprite::create("text_bPathBG.png"))) {
        pathBackground_->setAnchorPoint(CCPointZero);
        pathBackground_->setPosition(CCPoint(2, 2));
        addChild(pathBackground_);
    }
    for (int i = 0; i < 14; ++i) {
        char image[32];
        std::snprintf(image, sizeof image, "text_bPathType%d.png", i + 1);
        CCControlButton* b = editorwidgets::imageButton(image, this, cccontrol_selector(PointBezierPathPanel::onButton),
                                                        CCControlEventTouchUpInside, -10);
        if (!b) continue;
        b->setAdjustBackgroundImage(false);
        // Tags start at 1 because onButton() takes 0 as no button.
        b->setTag(i + 1);
        addChild(b, 1);
    }
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    // Row r (from the top) of the eight labels and sliders is centred (7 - r + 0.5) eighths up the area.
    for (int r = 0; r < 8; ++r) {
        if (CCLabelTTF* l = editorwidgets::label(kLabels[r], "Arial-BoldMT", 14, 0)) {
            lines_.add(l, 245, 7.5f - r);
            l->setTag(201 + r);
            addChild(l, 1);
        }
        CCMyControlSlider* s = CCMyControlSlider::create("property_sliderTrack.png", "property_sliderTrack.png",
                                                         "property_sliderThumb.png");
        if (!s) continue;
        lines_.add(s, 387, 7.5f - r);
        s->setMinimumValue(0);
        // Sliders span the visible area, not the canvas: its width for x rows, its height for y
        // rows.
        s->setMaximumValue(r % 2 == 0 ? visible.width : visible.height);
        // Set before the target is added below, so this first value reaches no handler and the
        // labels keep their initial texts.
        s->setValue(0);
        s->setTag(101 + r);
        s->setTouchPriority(-10);
        s->addTargetWithActionForControlEvents(
            this, cccontrol_selector(PointBezierPathPanel::sliderChanged),
            CCControlEventTouchUpInside | CCControlEventTouchUpOutside | CCControlEventValueChanged);
        addChild(s, 1);
    }
}

// Gives the centre and size of the canvas part reported by getPos(), and the visible size. The
// drawing view must be set, which both callers check first. Centres are cut to whole numbers: x
// 100 with w 401 gives 300.
PointBezierPathPanel::Frame PointBezierPathPanel::frame() const {
    int x = 0, y = 0, w = 0, h = 0;
    m_pDrawView->getPos(&x, &y, &w, &h);
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    return {static_cast<int>(x + w / 2.0f), static_cast<int>(y + h / 2.0f), w, h, visible.width, visible.height};
}

void PointBezierPathPanel::setPathType(CCObject* object) {
    auto* path = dynamic_cast<CCDictionary*>(object);
    if (!path) return;
    // Muted before any slider moves, as a value set here would otherwise be written back to the
    // document by sliderChanged().
    m_bCanBePostNotification = false;
    for (int k = 0; k < 8; ++k) {
        float v = 0;
        // A missing key leaves its slider as it was.
        if (!editorwidgets::dictFloat(path, kKeys[k], &v)) continue;
        if (auto* s = dynamic_cast<CCControlSlider*>(getChildByTag(101 + k))) s->setValue(v);
    }
    // A second call within the half second restarts the wait; the earlier action would otherwise
    // end the muting too soon.
    stopActionByTag(kMuteActionTag);
    CCAction* mute = CCSequence::create(
        CCDelayTime::create(0.5f),
        CCCallFunc::create(this, callfunc_selector(PointBezierPathPanel::setCanBePostNotification)), nullptr);
    mute->setTag(kMuteActionTag);
    runAction(mute);
}

void PointBezierPathPanel::setCanBePostNotification() { m_bCanBePostNotification = true; }

void PointBezierPathPanel::onButton(CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<CCNode*>(sender);
    const int t = node ? node->getTag() : 0;
    // The range test also guards the index into kPresets.
    if (t < 1 || t > 14 || !m_pDrawView) return;
    const float* d = kPresets[t - 1];
    DRAWING_TEXT_FORMAT f{};
    f = m_pDrawView->getLayerTextDrawingFormat(-1);
    // Only the start point is cut to whole numbers; the offsets keep their fractions, so 100.7
    // with 312.92 gives 412.92.
    f.BPx0 = static_cast<int>(f.BPx0);
    f.BPy0 = static_cast<int>(f.BPy0);
    f.BPx1 = f.BPx0 + d[0];
    f.BPy1 = f.BPy0 + d[1];
    f.BPx2 = f.BPx0 + d[2];
    f.BPy2 = f.BPy0 + d[3];
    f.BPx3 = f.BPx0 + d[4];
    f.BPy3 = f.BPy0 + d[5];
    m_pDrawView->setLayerTextDrawingFormat(&f, true);

    const Frame fr = frame();
    // An empty frame cannot be divided by; the preset is already applied, and only the sliders
    // stay behind.
    if (fr.w == 0 || fr.h == 0) return;
    CCDictionary* path = CCDictionary::create();
    for (int k = 0; k < 8; ++k) {
        const float v = *coordinate(f, k);
        // The distance from the frame's centre is scaled and moved to the middle of the visible
        // area. With cx 500, w 1024 and vw 800, a v of 550 shows as 50 * 2048 / 1024 + 400 = 500.
        const float shown = k % 2 == 0 ? static_cast<int>((v - fr.cx) * 2048 / fr.w + fr.vw / 2)
                                       : static_cast<int>((v - fr.cy) * 2048 / fr.h + fr.vh / 2);
        path->setObject(CCFloat::create(shown), kKeys[k]);
    }
    setPathType(path);
}

void PointBezierPathPanel::sliderChanged(CCObject* sender, unsigned int event) {
    auto* s = dynamic_cast<CCControlSlider*>(sender);
    if (!s) return;
    const int k = s->getTag() - 101;
    if (k < 0 || k > 7) return;
    const float v = s->getValue();
    std::string text(kLabels[k], 6);  // "p[n].x"
    char value[32];
    std::snprintf(value, sizeof value, ": %0.2f", v);
    if (auto* l = dynamic_cast<CCLabelTTF*>(getChildByTag(201 + k))) l->setString((text + value).c_str());
    // Tested after the label is written, so the labels follow the sliders even while the document
    // is muted.
    if (!m_pDrawView || !m_bCanBePostNotification) return;
    // Dragging writes with the flag false and a release with true, wherever the finger is lifted.
    const bool record = event == CCControlEventTouchUpInside || event == CCControlEventTouchUpOutside;
    if (!record && event != CCControlEventValueChanged) return;
    // With the numbers used in onButton(), a slider at 500 leads back to 500 + 100 * 1024 / 2048 =
    // 550.
    const Frame fr = frame();
    DRAWING_TEXT_FORMAT f{};
    // The whole format is read afresh and one coordinate replaced, so the text's other settings
    // are written back unchanged.
    f = m_pDrawView->getLayerTextDrawingFormat(-1);
    // The inverse of the shown mapping, for x and y alike: the value is measured from the top of the
    // visible area as the drawing view fills the panel.
    if (k % 2 == 0)
        *coordinate(f, k) = static_cast<int>(fr.cx + (v - fr.vw / 2) * fr.w / 2048);
    else
        *coordinate(f, k) = static_cast<int>(fr.cy + (v - fr.vh / 2) * fr.h / 2048);
    m_pDrawView->setLayerTextDrawingFormat(&f, record);
}

/*
 * Builds a scrolling grid of background buttons above a fixed strip holding the import button and
 * the zoom controls. Each setContentSize with a panel bar runs initUI, which replaces the grid but
 * keeps the strip's widgets and moves them. A button's tag links it to its entry in
 * m_vectorBackgroundName, and both the click handler and the scroll callback rely on that link.
 * Picks and zoom changes go to m_pDrawView, and nothing is applied while that pointer is null.
 */
#include "editor/BackgroundPanel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/Bridges.h"
#include "editor/CCMyControlSlider.h"
#include "editor/CIScrollView.h"
#include "editor/CIToolTip.h"
#include "editor/DrawViewInterface.h"
#include "editor/EditorWidgets.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCLabelTTF.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
// Identifies the scroll view among the panel's own children. Grid buttons carry small tags too,
// but they are children of the scroll view's container, so the two sets do not collide.
const int kScrollTag = 1000;
}  // namespace

BackgroundPanel* BackgroundPanel::create() {
    return createInitialised<BackgroundPanel>([](BackgroundPanel* o) { return o->init(); });
}

BackgroundPanel::BackgroundPanel() { setClassName("BackgroundPanel"); }

// The children go while this object is still a whole BackgroundPanel, because the scroll view has
// it as delegate and the buttons and slider have it as target.
BackgroundPanel::~BackgroundPanel() { removeAllChildrenWithCleanup(true); }

// Without a panel bar only the size is stored, since the layout subtracts the bar's height from
// the space for the grid.
void BackgroundPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    if (!getPanelBar()) return;
    removeButtonDone();
    initUI(size.width, size.height);
}

// Appends without clearing, so a second call with the same file would double the entries. initUI
// therefore calls it only while the list is empty.
void BackgroundPanel::readBackgroundImageNameFromFile(const char* path) {
    for (const std::string& name : editorwidgets::readNameList(path)) m_vectorBackgroundName.push_back(name);
}

// Looks the view up by tag each time, so no pointer goes stale when initUI replaces it. The result
// is null before the first layout.
CIScrollView* BackgroundPanel::getScrollView() const {
    return dynamic_cast<CIScrollView*>(getChildByTag(kScrollTag));
}

void BackgroundPanel::initUI(float w, float h) {
    const float b = getPanelBarHeight();
    if (m_vectorBackgroundName.empty())
        readBackgroundImageNameFromFile(
            CCFileUtils::sharedFileUtils()->fullPathForFilename("backgroundConfig.txt").c_str());
    // Each cell is 76 units wide and high, with 16 more for the margin. A width of 320 gives (320
    // - 16) / 76 = 4 columns, and 10 names then need (3 + 10) / 4 = 3 rows, so H is 3 * 76 + 16 =
    // 244.
    const unsigned int c = static_cast<unsigned int>(m_vectorBackgroundName.size());
    // A panel narrower than one column still shows one.
    const unsigned int n = std::max(1u, static_cast<unsigned int>(std::max(0.0f, (w - 16) / 76)));
    const float H = static_cast<float>((n - 1 + c) / n) * 76 + 16;

    if (CIScrollView* old = getScrollView()) {
        // The old grid's tooltip goes with its button, from the list and from the view.
        if (CCNode* clear = old->getContainer()->getChildByTag(1)) {
            // The tooltip is found through the button, so this has to happen before the old grid
            // is removed. The item is copied out first because its id and text are still needed to
            // take down the area shown by the view.
            const int entry = getToolTips()->GetItemFromContrle(dynamic_cast<CCLayer*>(clear));
            TOOLTIP_ITEM item;
            if (getToolTips()->GetItemInfo(entry, item) == 0) {
                bridge::refreshToolTipArea(item.id, 0, 0, 0, 0, 0, item.text);
                getToolTips()->RemoveToolTip(entry);
            }
        }
        removeChild(old, true);
    }
    CCLayer* grid = CCLayer::create();
    grid->setAnchorPoint(CCPointZero);
    grid->setPosition(CCPointZero);
    grid->setContentSize(CCSize(w, H));
    for (unsigned int i = 0; i < c; ++i) {
        const std::string image = m_vectorBackgroundName[i] + ".png";
        CCControlButton* button = editorwidgets::imageButton(image.c_str(), this,
                                                             cccontrol_selector(BackgroundPanel::onBackgroundBtn),
                                                             CCControlEventTouchUpInside, -1);
        // A missing image falls back to a plain one. If that fails as well the cell stays empty,
        // and the other buttons keep their places and tags because both come from i.
        if (!button) button = editorwidgets::imageButton("cipanel_content.png", this,
                                                         cccontrol_selector(BackgroundPanel::onBackgroundBtn),
                                                         CCControlEventTouchUpInside, -1);
        if (!button) continue;
        button->setPreferredSize(CCSize(60, 60));
        button->setAdjustBackgroundImage(false);
        // Positions are button centres and y grows upwards, so rows are counted down from H. With
        // 4 columns and H = 244, i = 5 lands in column 1, row 1, at (122, 122).
        button->setPosition(CCPoint((i % n) * 76 + 46, H - ((i / n) * 76 + 46)));
        // Tags start at 1, so tag 1 is the clear entry and tag t stands for name t - 1.
        button->setTag(static_cast<int>(i) + 1);
        if (i == 0) addToolTip(button, "Clear background");
        grid->addChild(button);
    }
    const CCSize view(w, h - b - 35);
    if (CIScrollView* scroll = CIScrollView::create(view, grid)) {
        scroll->setAnchorPoint(CCPointZero);
        scroll->setPosition(CCPoint(0, 36));
        scroll->setTag(kScrollTag);
        scroll->setContentSize(CCSize(w, H));
        scroll->setDirection(kCCScrollViewDirectionVertical);
        // Lines the grid's top edge up with the top of the view. With H = 244 and a view 200 high
        // the offset is -44; a grid shorter than the view gets a positive offset and still hangs
        // from the top.
        scroll->setContentOffset(CCPoint(0, -(H - view.height)), false);
        scroll->setVerticalSliderVisible(true);
        addChild(scroll, 1);
        // Attached last, so the positioning above does not call scrollViewDidScroll on this panel.
        scroll->setDelegate(this);
    }

    // The label marks the strip and zoom controls as built, so later layouts skip creation and
    // only reposition them.
    if (!m_pLabelZoom) {
        if ((m_pBottom = editorwidgets::imageButton("backgroundPanel_bottom.png", nullptr, nullptr, 0, -10))) {
            m_pBottom->setAnchorPoint(CCPointZero);
            m_pBottom->setPosition(CCPointZero);
            m_pBottom->setSelected(true);
            addChild(m_pBottom);
            m_pImport = editorwidgets::plainImageButton("background_import_image.png", this,
                                                        cccontrol_selector(BackgroundPanel::onImportImage),
                                                        CCControlEventTouchUpInside, -10);
            if (m_pImport) {
                addToolTip(m_pImport, "Import an image");
                m_pBottom->addChild(m_pImport);
            }
        }
        m_pLabelZoom = editorwidgets::label("Zoom: 100%", "Arial", 12, 0.5f);
        if (m_pLabelZoom) addChild(m_pLabelZoom, 1);
        m_pSliderZoom = CCMyControlSlider::create("property_sliderTrack.png", "property_sliderTrack.png",
                                                  "property_sliderThumb.png");
        if (m_pSliderZoom) {
            m_pSliderZoom->setValue(1.0f);
            m_pSliderZoom->setMinimumValue(0.2f);
            m_pSliderZoom->setMaximumValue(5.0f);
            m_pSliderZoom->setValue(1.0f);
            m_pSliderZoom->addTargetWithActionForControlEvents(
                this, cccontrol_selector(BackgroundPanel::sliderValueChanged),
                CCControlEventTouchUpInside | CCControlEventTouchUpOutside | CCControlEventValueChanged);
            m_pSliderZoom->setTouchPriority(-10);
            addChild(m_pSliderZoom, 1);
        }
    }
    // The strip and the import button at its right end follow the width.
    if (m_pBottom) m_pBottom->setPreferredSize(CCSize(w, 35));
    if (m_pImport) m_pImport->setPosition(CCPoint(w - 40, 17));
    if (m_pLabelZoom) m_pLabelZoom->setPosition(CCPoint(40, 17));
    if (m_pSliderZoom) m_pSliderZoom->setPosition(CCPoint(150, 17));
    // Brings the slider and label in line with the view's current ratio after every layout.
    if (m_pDrawView) setZoomRatio(m_pDrawView->getBackgroundRatio());
}

void BackgroundPanel::onBackgroundBtn(CCObject* sender, unsigned int) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    CIScrollView* scroll = getScrollView();
    // A button scrolled out of the view must not react, even if a touch reaches it.
    if (!button || !scroll || !scroll->isNodeVisible(button) || !m_pDrawView) return;
    const int tag = button->getTag();
    if (tag == 1) {
        m_pDrawView->setBackgroundImage("null", true, true);
        return;
    }
    if (tag < 2 || tag > static_cast<int>(m_vectorBackgroundName.size())) return;
    const std::string& name = m_vectorBackgroundName[static_cast<size_t>(tag - 1)];
    // The name and ".png" must fit the buffer; a longer one is skipped.
    if (name.size() > 507) return;
    std::snprintf(m_szBackgroundName, sizeof m_szBackgroundName, "%s.png", name.c_str());
    m_pDrawView->setBackgroundImage(m_szBackgroundName, true, true);
}

void BackgroundPanel::onImportImage(CCObject*, unsigned int) { bridge::importBackgroundImage(); }

void BackgroundPanel::onClearBg(CCObject*, unsigned int) {
    if (m_pDrawView) m_pDrawView->setBackgroundImage("null", true, true);
}

void BackgroundPanel::sliderValueChanged(CCObject* sender, unsigned int event) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (!slider) return;
    const float v = slider->getValue();
    // The flag is false for value changes while the thumb moves and true for the touch-up events
    // that end the drag.
    if (m_pDrawView) m_pDrawView->setBackgroundRatio(v, event != CCControlEventValueChanged);
    char text[32];
    // The cast drops the fraction, so 1.239 is shown as "123%".
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(v * 100));
    if (m_pLabelZoom) m_pLabelZoom->setString(text);
}

void BackgroundPanel::setZoomRatio(float ratio) {
    if (ratio < 0) {
        // The document's own ratio needs the document.
        if (!m_pDrawView) return;
        ratio = m_pDrawView->getBackgroundRatio();
    }
    if (!m_pSliderZoom) return;
    m_pSliderZoom->setValue(ratio);
    char text[32];
    // The text is made from the value read back from the slider, so label and slider agree
    // whatever ratio was passed in.
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(m_pSliderZoom->getValue() * 100));
    if (m_pLabelZoom) m_pLabelZoom->setString(text);
}

// Enables just the buttons inside the visible area. Cells without a button fail the cast and are
// passed over.
void BackgroundPanel::scrollViewDidScroll(CCScrollView* view) {
    if (!view || m_vectorBackgroundName.empty()) return;
    for (size_t i = 1; i <= m_vectorBackgroundName.size(); ++i) {
        auto* button = dynamic_cast<CCControlButton*>(view->getContainer()->getChildByTag(static_cast<int>(i)));
        if (button) button->setEnabled(view->isNodeVisible(button));
    }
}

void BackgroundPanel::scrollWheel(float, float dy) {
    CIScrollView* scroll = getScrollView();
    if (!scroll) return;
    CCPoint offset = scroll->getContentOffset();
    // Each wheel unit moves the grid by 3, so dy = 2 takes an offset of -10 to -16. The minimum is
    // applied last and wins if the two limits cross.
    offset.y = std::min(offset.y - 3 * dy, scroll->maxContainerOffset().y);
    offset.y = std::max(offset.y, scroll->minContainerOffset().y);
    scroll->setContentOffset(offset, false);
    scroll->updateVerticalSliderPosition(false);
}

/*
 * Stacks a scrolling layer list, a fixed background cell and a strip of buttons, and keeps the
 * list's scroll position steady as layers come and go. The drawing view is handed to the table and
 * acts as its delegate, so the panel itself only reloads, scrolls and updates cells. Two
 * notifications drive the list: one sets m_bLayerAdded, the other reloads and uses up that flag,
 * so the add notice must come before the reload. The buttons call the drawing view or a bridge,
 * and setBackgroundCell swaps the thumbnail in the background cell.
 */
#include "editor/LayerPanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "document/ImageFile.h"
#include "editor/Bridges.h"
#include "editor/CITableView.h"
#include "editor/CIToolTip.h"
#include "editor/DrawViewInterface.h"
#include "editor/EditorWidgets.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCString.h"
#include "engine/gui/CCControlButton.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
const char kReload[] = "notificationTableViewReload";
const char kAdded[] = "notificationTableViewAddLayer";
const float kRow = 50;     // the drawing view's layer rows are 50 high
const float kStrip = 25;  // the button strip

// Scales a sprite to exactly size.
void stretch(CCSprite* s, CCSize size) {
    // An image with an empty side is left unscaled, which avoids dividing by zero.
    const CCSize image = s->getContentSize();
    if (image.width > 0 && image.height > 0) {
        s->setScaleX(size.width / image.width);
        s->setScaleY(size.height / image.height);
    }
}
}  // namespace

LayerPanel* LayerPanel::create(CCSize panelSize, CCSize cellSize, DrawViewInterface* view) {
    auto* panel = new LayerPanel(view);
    if (!panel->init()) {
        delete panel;
        return nullptr;
    }
    // The layout is built only after init has succeeded. Until build has made the bottom bar,
    // setContentSize does no layout of its own.
    panel->build(panelSize, cellSize);
    panel->autorelease();
    return panel;
}

LayerPanel::LayerPanel(DrawViewInterface* view) : m_pDrawView(view) {
    setClassName("LayerPanel");
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    centre->addObserver(this, callfuncO_selector(LayerPanel::tableViewReload), kReload, nullptr);
    centre->addObserver(this, callfuncO_selector(LayerPanel::setTableViewAddLayer), kAdded, nullptr);
}

LayerPanel::~LayerPanel() {
    // The notification centre knows this panel by address, so both registrations from the
    // constructor are withdrawn before anything is torn down.
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    centre->removeObserver(this, kReload);
    centre->removeObserver(this, kAdded);
    removeAllChildrenWithCleanup(true);
    if (m_pTableView) m_pTableView->release();
}

void LayerPanel::build(CCSize P, CCSize C) {
    CIPanel::setContentSize(P);
    removeButtonDone();
    const float b = getPanelBarHeight();
    m_cellSize = C;

    // From the bottom up come the strip, the background cell, the list and the panel bar. A panel
    // 400 high with a 50 high cell and a 20 high bar leaves 400 - 25 - 50 - 20 = 305 for the list,
    // which starts at y = 75.
    m_pTableView = CITableView::create(m_pDrawView, CCSize(P.width, P.height - kStrip - C.height - b));
    if (m_pTableView) {
        m_pTableView->setDirection(kCCScrollViewDirectionVertical);
        m_pTableView->setPosition(CCPoint(0, C.height + kStrip));
        m_pTableView->setDelegate(m_pDrawView);
        m_pTableView->setVerticalFillOrder(kCCTableViewFillTopDown);
        addChild(m_pTableView, 0);
        m_pTableView->reloadData();
    }

    m_pBackgroundCell = CCLayer::create();
    m_pBackgroundCell->setPosition(CCPoint(0, kStrip));
    m_pBackgroundCell->setContentSize(C);
    addChild(m_pBackgroundCell, 1);
    if (CCSprite* bg = CCSprite::create("layer_cell_normal.png")) {
        stretch(bg, C);
        bg->setPosition(CCPoint(C.width / 2, C.height / 2));
        m_pBackgroundCell->addChild(bg);
    }
    // Kept for setBackgroundCell, which fits its image to this frame; a cell 50 high gives 40.
    m_fThumbHeight = C.height - 10;
    if (CCSprite* frame = CCSprite::create("layer_cell_layerbg.png")) {
        if (frame->getContentSize().height > 0) frame->setScale(m_fThumbHeight / frame->getContentSize().height);
        frame->setPosition(CCPoint(C.width / 2 - 40, C.height / 2));
        m_pBackgroundCell->addChild(frame, 1);
    }
    if (CCLabelTTF* l = editorwidgets::label("Background", "Arial", 12, 0.5f)) {
        l->setPosition(CCPoint(C.width / 2 + 30, C.height / 2));
        m_pBackgroundCell->addChild(l, 1);
    }

    m_pBottomBar = CCLayer::create();
    m_pBottomBar->setPosition(CCPointZero);
    m_pBottomBar->setContentSize(CCSize(P.width, kStrip));
    addChild(m_pBottomBar, 1);
    if ((m_pStripImage = CCSprite::create("colorpanel_bottom.png"))) {
        stretch(m_pStripImage, CCSize(P.width, kStrip));
        m_pStripImage->setPosition(CCPoint(P.width / 2, 12));
        m_pBottomBar->addChild(m_pStripImage);
    }
    // Each entry names the member that receives its button. The member is written only when the
    // button could be made, which is why setContentSize tests each one before moving it.
    const struct {
        CCControlButton** slot;
        const char* image;
        CCPoint centre;
        const char* tip;
        SEL_CCControlHandler action;
    } buttons[] = {
        {&m_pButtonAdd, "layer_btn_add.png", CCPoint(P.width - 55, 12), "Add layer",
         cccontrol_selector(LayerPanel::onAddLayer)},
        {&m_pButtonDelete, "layer_btn_del.png", CCPoint(P.width - 25, 12), "Delete layer",
         cccontrol_selector(LayerPanel::onDeleteLayer)},
        {&m_pButtonClear, "Layer_btn_clear.png", CCPoint(25, 12), "Clear layer",
         cccontrol_selector(LayerPanel::onClearLayer)},
    };
    for (const auto& d : buttons) {
        CCControlButton* button =
            editorwidgets::imageButton(d.image, this, d.action, CCControlEventTouchUpInside, -10);
        if (!button) continue;
        button->setAdjustBackgroundImage(false);
        button->setPreferredSize(CCSize(30, 20));
        button->setPosition(d.centre);
        m_pBottomBar->addChild(button, 1);
        addToolTip(button, d.tip);
        *d.slot = button;
    }
}

void LayerPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    if (!m_pBottomBar) return;  // construction lays the panel out itself
    // A new size: the list takes the width and the height above the background cell; the strip follows the
    // width with the Add and Delete buttons at its right end.
    const float w = size.width;
    if (m_pTableView) {
        m_pTableView->setViewSize(CCSize(w, size.height - kStrip - m_cellSize.height - getPanelBarHeight()));
        // tableViewReload also corrects the scroll offset for the new height, but it does nothing
        // without a drawing view, so the plain reload covers that case.
        if (m_pDrawView) tableViewReload();
        else m_pTableView->reloadData();
    }
    m_pBottomBar->setContentSize(CCSize(w, kStrip));
    if (m_pStripImage) {
        stretch(m_pStripImage, CCSize(w, kStrip));
        m_pStripImage->setPosition(CCPoint(w / 2, 12));
    }
    if (m_pButtonAdd) m_pButtonAdd->setPosition(CCPoint(w - 55, 12));
    if (m_pButtonDelete) m_pButtonDelete->setPosition(CCPoint(w - 25, 12));
    if (getToolTips()) getToolTips()->Refresh(true);
}

void LayerPanel::tableViewReload(CCObject*) {
    // Without a drawing view there are no rows to count.
    if (!m_pTableView || !m_pDrawView) return;
    // With rows filled from the top, an offset of V - all shows the first row and 0 shows the
    // last. For V = 200 and six layers, all is 300 and the top is at -100.
    const int V = static_cast<int>(m_pTableView->getViewSize().height);
    const float all = kRow * m_pDrawView->getLayerCount();
    CCPoint offset = m_pTableView->getContentOffset();
    float y = offset.y;
    if (m_bLayerAdded) {
        // A new row makes the content 50 taller, so the offset drops by 50 to keep the same
        // distance from the top: with a seventh layer -100 becomes -150, which is again V - all.
        y -= kRow;
        m_bLayerAdded = false;
    }
    // The offset was read before the reload and is set again after it, so the result does not
    // depend on where the reload leaves the list.
    m_pTableView->reloadData();
    // A list shorter than the view is pushed up against its top: two layers in V = 200 give y =
    // 100. A longer one is held between V - all and 0, so after a deletion from seven to six
    // layers -150 is pulled back to -100.
    if (V >= all) {
        y = V - all;
    } else {
        if (y > 0) y = 0;
        if (V - y > all) y = V - all;
    }
    m_pTableView->setContentOffset(CCPoint(offset.x, y), false);
}

void LayerPanel::setTableViewAddLayer(CCObject*) { m_bLayerAdded = true; }

void LayerPanel::onAddLayer(CCObject*, unsigned int) {
    if (!m_pDrawView) return;
    // Set before the call, so a reload triggered from inside addLayer already sees it.
    m_bLayerAdded = true;
    m_pDrawView->addLayer();
}

void LayerPanel::onDeleteLayer(CCObject*, unsigned int) {
    if (m_pDrawView) m_pDrawView->deleteLayer();
}

void LayerPanel::onClearLayer(CCObject*, unsigned int) {
    if (m_pDrawView) bridge::clearLayer();
}

void LayerPanel::onSetBackGround(CCObject*, unsigned int) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationBackgroundPanelOpen");
}

void LayerPanel::updateCell(CCObject* index) {
    auto* i = dynamic_cast<CCInteger*>(index);
    // Negative indexes are refused here because the cast below would turn -1 into a huge row
    // number.
    if (!i || !m_pTableView || !m_pDrawView || i->getValue() < 0) return;
    m_pTableView->updateCellAtIndex(static_cast<unsigned int>(i->getValue()));
}

void LayerPanel::setBackgroundCell(CCObject* object) {
    auto* nameObject = dynamic_cast<CCString*>(object);
    if (!nameObject || !m_pBackgroundCell) return;
    std::string name = nameObject->getCString();
    if (name == "null") name = "cipanel_content.png";
    // A name without a slash is looked up in the bundle: "paper.png" gives 1, "/images/paper.png"
    // gives 0.
    const int fromBundle = name.find('/') == std::string::npos ? 1 : 0;

    // The image is queried twice: first without a buffer, for its dimensions alone, then with a
    // buffer of the reduced size.
    int w = 0, h = 0;
    // An image that cannot be read, or has no pixels, keeps the thumbnail shown so far.
    if (GetImageInfo(name.c_str(), fromBundle, &w, &h, nullptr, 0) != 0 || w <= 0 || h <= 0) return;
    // The image is shrunk to fit inside the frame with its proportions kept, and never enlarged.
    // For a frame height of 40 the box is about 59.3 by 38: an 800 x 600 image first becomes 59 x
    // 44, then, still too high, 50 x 38.
    const float boxW = m_fThumbHeight * 69 / 45 - 2, boxH = m_fThumbHeight - 2;
    const float aspect = static_cast<float>(w) / h;
    if (boxW < w) {
        w = static_cast<int>(boxW);
        h = static_cast<int>(w / aspect);
    }
    if (boxH < h) {
        h = static_cast<int>(boxH);
        w = static_cast<int>(aspect * h);
    }
    // Rounding down can leave nothing of a very long image: 6000 x 10 becomes 59 x 0 and is not
    // shown.
    if (w <= 0 || h <= 0) return;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    // Copies are passed to the call, so w and h, which sized the buffer and describe the texture,
    // cannot change under it.
    int dw = w, dh = h;
    if (GetImageInfo(name.c_str(), fromBundle, &dw, &dh, pixels.data(), 0) != 0) return;
    auto* texture = new CCTexture2D();
    if (!texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, static_cast<unsigned int>(w),
                               static_cast<unsigned int>(h), CCSize(w, h))) {
        texture->release();
        return;
    }
    CCSprite* thumb = CCSprite::createWithTexture(texture);
    // Drops the reference from new; the sprite holds its own.
    texture->release();
    if (!thumb) return;
    // The old thumbnail goes only now that its successor exists, so every early return above
    // leaves it on show.
    if (m_pBackgroundThumb) m_pBackgroundCell->removeChild(m_pBackgroundThumb, true);
    thumb->setFlipY(true);
    const CCSize cell = m_pBackgroundCell->getContentSize();
    thumb->setPosition(CCPoint(cell.width / 2 - 40, cell.height / 2));
    m_pBackgroundCell->addChild(thumb, 1);
    m_pBackgroundThumb = thumb;
}

bool LayerPanel::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!CIPanel::ccTouchBegan(touch, event)) return false;
    const CCPoint p = convertTouchToNodeSpace(touch);
    // These bounds cover the background cell when it is 200 wide and 50 high, as it sits on the 25
    // high strip. They are fixed numbers and do not follow m_cellSize.
    if (p.x >= 0 && p.x <= 200 && p.y >= 25 && p.y <= 75)
        CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationBackgroundPanelOpen");
    return true;
}

void LayerPanel::scrollWheel(float, float dy) {
    if (!m_pTableView) return;
    CCPoint offset = m_pTableView->getContentOffset();
    // The lower limit is applied last, so it wins when the content is shorter than the view and
    // the minimum lies above the maximum; the short list then stays at its top.
    offset.y = std::min(offset.y - 3 * dy, m_pTableView->maxContainerOffset().y);
    offset.y = std::max(offset.y, m_pTableView->minContainerOffset().y);
    m_pTableView->setContentOffset(offset, false);
}

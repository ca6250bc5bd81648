/*
 * Fills a table with filter names and turns a touched row into a filter change. Row 0 is "Null"
 * and row r shows catalogue entry r - 1. The choice is read back from the touched cell's label,
 * not from a row number, so the label must hold the name exactly as the drawing view expects it. A
 * one-shot timer then takes the panel off its parent and reloads the table, which puts the colours
 * back for the next opening.
 */
#include "editor/ImageFiltersNamePanel.h"

#include "engine/foundation/CreateInitialised.h"
#include "document/DocumentInterface.h"
#include "editor/DrawViewInterface.h"
#include "editor/EditorWidgets.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/gui/CCTableViewCell.h"
#include "engine/render/CCLabelTTF.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
enum { kBackground = 101, kName = 102, kTable = 103 };

void paint(CCTableViewCell* cell, const ccColor3B& background, const ccColor3B& text) {
    if (!cell) return;
    if (auto* bg = dynamic_cast<CCScale9Sprite*>(cell->getChildByTag(kBackground))) bg->setColor(background);
    if (auto* l = dynamic_cast<CCLabelTTF*>(cell->getChildByTag(kName))) l->setColor(text);
}
}  // namespace

ImageFiltersNamePanel* ImageFiltersNamePanel::create() {
    return createInitialised<ImageFiltersNamePanel>([](ImageFiltersNamePanel* o) { return o->init(); });
}

ImageFiltersNamePanel::ImageFiltersNamePanel() { setClassName("ImageFiltersNamePanel"); }

ImageFiltersNamePanel::~ImageFiltersNamePanel() { removeAllChildrenWithCleanup(true); }

void ImageFiltersNamePanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    // Without a panel bar the size is only stored, because the table's height depends on the
    // bar's.
    if (!getPanelBar()) return;
    removeButtonDone();
    initUI(size.width, size.height);
}

CCTableView* ImageFiltersNamePanel::getTable() const { return dynamic_cast<CCTableView*>(getChildByTag(kTable)); }

void ImageFiltersNamePanel::initUI(float w, float h) {
    // Every new size replaces the table. The old one has to go first, since getTable finds the
    // table by its tag and two would share it.
    if (CCTableView* old = getTable()) removeChild(old, true);
    CCTableView* table = CCTableView::create(this, CCSize(w, h - getPanelBarHeight()));
    if (!table) return;
    table->setDirection(kCCScrollViewDirectionVertical);
    table->setAnchorPoint(CCPointZero);
    table->setPosition(CCPointZero);
    table->setDelegate(this);
    table->setTag(kTable);
    table->setVerticalFillOrder(kCCTableViewFillTopDown);
    addChild(table);
    table->reloadData();
}

unsigned int ImageFiltersNamePanel::numberOfCellsInTableView(CCTableView*) {
    const int count = DWD_GetSupportedCount();
    // The extra row is "Null": 12 filters give 13 rows, and a zero or negative count still gives
    // one.
    return count > 0 ? static_cast<unsigned int>(count) + 1 : 1u;
}

CCSize ImageFiltersNamePanel::cellSizeForTable(CCTableView* table) {
    return CCSize(table ? table->getViewSize().width : 0, 30);
}

CCTableViewCell* ImageFiltersNamePanel::tableCellAtIndex(CCTableView* table, unsigned int row) {
    char name[128] = "Null";
    if (row > 0) DWD_GetAlgorithmName(static_cast<int>(row) - 1, name);
    const float width = table ? table->getViewSize().width : 0;
    CCTableViewCell* cell = table ? table->dequeueCell() : nullptr;
    if (cell) {
        if (auto* l = dynamic_cast<CCLabelTTF*>(cell->getChildByTag(kName))) l->setString(name);
        // A reused cell may still wear the highlight of the row it showed before, so its colours
        // are reset along with its text.
        paint(cell, ccWHITE, ccBLACK);
        return cell;
    }
    cell = CCTableViewCell::create();
    if (CCScale9Sprite* bg = CCScale9Sprite::create("cipanel_content.png")) {
        bg->setPreferredSize(CCSize(width, 30));
        bg->setAnchorPoint(CCPointZero);
        bg->setPosition(CCPointZero);
        bg->setTag(kBackground);
        cell->addChild(bg, -1);
    }
    if (CCLabelTTF* l = editorwidgets::label(name, "Arial-BoldMT", 14, 0)) {
        l->setPosition(CCPoint(10, 15));
        l->setTag(kName);
        cell->addChild(l);
    }
    return cell;
}

void ImageFiltersNamePanel::tableCellHighlight(CCTableView*, CCTableViewCell* cell) { paint(cell, ccBLUE, ccWHITE); }

void ImageFiltersNamePanel::tableCellUnhighlight(CCTableView*, CCTableViewCell* cell) { paint(cell, ccWHITE, ccBLACK); }

void ImageFiltersNamePanel::tableCellTouched(CCTableView*, CCTableViewCell* cell) {
    if (!cell) return;
    paint(cell, ccBLUE, ccWHITE);
    auto* l = dynamic_cast<CCLabelTTF*>(cell->getChildByTag(kName));
    if (l && m_pDrawView) m_pDrawView->layerChangeFilter(l->getString());
    // Repeat 0 with a delay of 0.3 means a single run. Unscheduling first restarts the wait if
    // another name is touched before the panel closes.
    unschedule(schedule_selector(ImageFiltersNamePanel::closeAndReloadImageFilterPanel));
    schedule(schedule_selector(ImageFiltersNamePanel::closeAndReloadImageFilterPanel), 0.5f, 0, 0.3f);
}

void ImageFiltersNamePanel::closeAndReloadImageFilterPanel(float) {
    // The parent may hold the last reference, so the panel retains itself until the table is
    // reloaded; nothing may use its members after the release.
    retain();
    removeFromParentAndCleanup(false);
    if (CCTableView* table = getTable()) table->reloadData();
    release();
}

// A table's rows kept in a list, and what a table of them must show: for the table tests, on the headless
// context and in a window.
#ifndef QUELLANE_TESTS_ENGINE_GUI_TABLEROWS_H
#define QUELLANE_TESTS_ENGINE_GUI_TABLEROWS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/gui/CCTableView.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"

namespace guitest {

// Rows of the view's width x 40 whose contents (numbers from 1) the data source keeps in a list. A cell carries
// the content it was built for in its tag; given a texture, it also shows the content's colour across its row.
class ListSource : public stage2d::extension::CCTableViewDataSource {
public:
    stage2d::CCSize cellSizeForTable(stage2d::extension::CCTableView* table) override {
        return stage2d::CCSize(table->getViewSize().width, 40);
    }
    unsigned int numberOfCellsInTableView(stage2d::extension::CCTableView*) override {
        return static_cast<unsigned int>(rows.size());
    }
    stage2d::extension::CCTableViewCell* tableCellAtIndex(stage2d::extension::CCTableView* table,
                                                          unsigned int idx) override {
        using namespace stage2d;
        extension::CCTableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = extension::CCTableViewCell::create();
            if (texture) {
                CCSprite* paint = CCSprite::createWithTexture(texture);
                paint->setAnchorPoint(CCPoint(0, 0));
                paint->setScaleX(table->getViewSize().width / texture->getContentSize().width);
                paint->setScaleY(40 / texture->getContentSize().height);
                cell->addChild(paint, 0, 1);
            }
        }
        const int content = rows.at(idx);
        cell->setTag(content);
        if (auto* paint = static_cast<CCSprite*>(cell->getChildByTag(1))) paint->setColor(colourOf(content));
        return cell;
    }
    // Twenty colours far apart, one per content (they repeat after twenty).
    static stage2d::ccColor3B colourOf(int content) {
        static const stage2d::ccColor3B palette[] = {
            {230, 25, 75},  {60, 180, 75},   {255, 225, 25}, {0, 130, 200},   {245, 130, 48},
            {145, 30, 180}, {70, 240, 240},  {240, 50, 230}, {210, 245, 60},  {250, 190, 212},
            {0, 128, 128},  {220, 190, 255}, {170, 110, 40}, {255, 250, 200}, {128, 0, 0},
            {170, 255, 195}, {128, 128, 0},  {255, 215, 180}, {0, 0, 128},    {128, 128, 128},
        };
        return palette[static_cast<size_t>(content - 1) % 20];
    }

    std::vector<int> rows;
    stage2d::CCTexture2D* texture = nullptr;
};

// The row of a ListSource table at a height of its container, -1 past the content.
inline int rowAt(stage2d::extension::CCTableView* table, size_t rows, float containerY) {
    const float height = 40.0f * static_cast<float>(rows);
    if (containerY < 0 || containerY >= height) return -1;
    const bool topDown = table->getVerticalFillOrder() == stage2d::extension::kCCTableViewFillTopDown;
    return static_cast<int>((topDown ? height - containerY : containerY) / 40);
}

// What a table of ListSource rows must show: every row the view shows a part of is in use, and only rows that
// reach the view; each cell in use holds its row's content at its row's place (row 0 at the bottom, or at the
// top in top-down order); nothing else lies in the container; the content rests within its limits (lower
// than the view, at the view's top).
inline ::testing::AssertionResult showsTheRows(stage2d::extension::CCTableView* table, const ListSource& source) {
    using namespace stage2d::extension;
    const int n = static_cast<int>(source.rows.size());
    const float height = 40.0f * n;
    const float view = table->getViewSize().height;
    const bool topDown = table->getVerticalFillOrder() == kCCTableViewFillTopDown;
    const float y = table->getContentOffset().y;
    const float lowest = view - height;
    if (table->getContainer()->getContentSize().height != height)
        return ::testing::AssertionFailure() << "content height " << table->getContainer()->getContentSize().height;
    if (lowest >= 0 ? y != lowest : (y < lowest || y > 0))
        return ::testing::AssertionFailure() << "offset " << y << " for content " << height;
    unsigned int inUse = 0;
    for (int i = 0; i < n; ++i) {
        const float bottom = topDown ? height - 40.0f * (i + 1) : 40.0f * i;
        // The part of the row the view shows: the view covers -y .. -y + its height of the container.
        const float shown = std::min(bottom + 40, -y + view) - std::max(bottom, -y);
        CCTableViewCell* cell = table->cellAtIndex(static_cast<unsigned int>(i));
        if (!cell) {
            if (shown > 0) return ::testing::AssertionFailure() << "row " << i << " in view has no cell";
            continue;
        }
        ++inUse;
        if (shown < 0) return ::testing::AssertionFailure() << "row " << i << " out of view has a cell";
        if (cell->getIdx() != static_cast<unsigned int>(i) || cell->getTag() != source.rows[static_cast<size_t>(i)])
            return ::testing::AssertionFailure() << "row " << i << " shows " << cell->getTag() << ", not "
                                                 << source.rows[static_cast<size_t>(i)];
        if (cell->getPositionY() != bottom || cell->getParent() != table->getContainer())
            return ::testing::AssertionFailure() << "row " << i << " at y " << cell->getPositionY() << ", not "
                                                 << bottom;
    }
    if (table->getContainer()->getChildrenCount() != inUse)
        return ::testing::AssertionFailure() << table->getContainer()->getChildrenCount()
                                             << " cells in the container, " << inUse << " in use";
    return ::testing::AssertionSuccess();
}

}  // namespace guitest

#endif

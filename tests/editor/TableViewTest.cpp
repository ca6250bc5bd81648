/*
 * Checks that rows of a CITableView can be rearranged by their handles and that touches elsewhere
 * still scroll or select. A touch on a handle puts a proxy cell into the table's container, moves
 * make it follow vertically, and the release removes it and reports the source and target rows to
 * the delegate. Rows serves as data source and delegate at once and records what it hears. A
 * cancelled drag removes the proxy without a report.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "editor/CITableView.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// Four rows of 200 x 40 with drag handles; records the moves and touches it hears of.
class Rows : public CITableViewDataSource, public CITableViewDelegate {
public:
    CCSize cellSizeForTable(CCTableView*) override { return CCSize(200, 40); }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return 4; }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int) override {
        // The cast gives null both when there is no cell to reuse and when the cell is of another
        // type; a new one is made in either case.
        CITableViewCell* cell = dynamic_cast<CITableViewCell*>(table->dequeueCell());
        if (!cell) cell = CITableViewCell::create();
        // Set on reused cells too, so a cell does not depend on its earlier use.
        cell->setCellDragEnabled(true);
        cell->setContentSize(CCSize(200, 40));
        return cell;
    }
    void tableCellMoved(int from, int to) override { moves.push_back({from, to}); }
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override { touched.push_back(cell->getIdx()); }
    void scrollViewDidScroll(CCScrollView*) override {}
    void scrollViewDidZoom(CCScrollView*) override {}

    std::vector<std::pair<int, int>> moves;
    std::vector<unsigned int> touched;
};

// A 200 x 200 table at (50, 20) filled from the top: row i spans y 180 - 40i to 220 - 40i of the target,
// nothing lies below y 60, and a row's handle is centred at (233, 200 - 40i).
class TableViewTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        table = CITableView::create(&rows, CCSize(200, 200));
        table->setDelegate(&rows);
        table->setVerticalFillOrder(kCCTableViewFillTopDown);
        // Comes after the delegate and the fill order, so the rows are laid out with both in
        // place.
        table->reloadData();
        table->setPosition(CCPoint(50, 20));
        scene->addChild(table);
        // create() leaves a reference with the caller here. It is given up once the scene holds
        // the table, so table is a plain pointer from then on.
        table->release();
    }
    static CCPoint handle(int row) { return CCPoint(233, 200 - 40.0f * row); }
    unsigned int containerChildren() const { return table->getContainer()->getChildrenCount(); }

    Rows rows;
    CITableView* table = nullptr;
};

TEST_F(TableViewTest, ARowDraggedByItsHandleReportsWhereItWasDropped) {
    const struct {
        int from;
        float dropY;
        // The target row is (220 - dropY) / 40 rounded down: 120 gives 2.5 and so row 2, 80 gives
        // 3.5 and so row 3. A drop at 40 lies below the last row and gives -1.
        int to;
    } cases[] = {{1, 120, 2}, {0, 80, 3}, {3, 200, 0}, {2, 110, 2}, {3, 40, -1}};
    for (const auto& c : cases) {
        rows.moves.clear();
        const unsigned int before = containerChildren();
        touchBegin(1, handle(c.from));
        ASSERT_TRUE(table->isDraggingCell()) << c.from;
        CCTableViewCell* proxy = table->getDragProxy();
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->getParent(), table->getContainer());
        EXPECT_EQ(containerChildren(), before + 1);
        const CCPoint start = proxy->getPosition();
        EXPECT_EQ(start.x, table->cellAtIndex(static_cast<unsigned int>(c.from))->getPositionX());

        // Sideways and up or down: the proxy follows only vertically.
        touchMove(1, CCPoint(120, c.dropY + 7));
        EXPECT_FLOAT_EQ(proxy->getPositionX(), start.x);
        // The proxy moves by the touch's distance from where it began: for row 1 the move goes
        // from 160 to 127, so the proxy drops by 33.
        EXPECT_NEAR(proxy->getPositionY(), start.y + c.dropY + 7 - handle(c.from).y, 1e-3);
        touchEnd(1, CCPoint(120, c.dropY));
        EXPECT_EQ(rows.moves, (std::vector<std::pair<int, int>>{{c.from, c.to}})) << c.from << " to y " << c.dropY;
        EXPECT_EQ(containerChildren(), before) << "the proxy goes";
        // Four rows fill 160 of 200, so content aligned to the top rests at offset 40. Moving the
        // data is left to the delegate, and this one just records.
        EXPECT_NEAR(table->getContentOffset().y, 40, 1e-3) << "the rows stay where they were";
    }
    EXPECT_TRUE(rows.touched.empty());
}

// The handle of row 0 starts at x = 233 - 7.5 = 225.5, so a touch at 225 belongs to the table.
TEST_F(TableViewTest, OutsideTheHandleTheTableScrollsAndSelects) {
    const unsigned int before = containerChildren();
    // Just left of row 0's 15 x 15 handle.
    touchBegin(1, CCPoint(225, 200));
    EXPECT_FALSE(table->isDraggingCell());
    touchMove(1, CCPoint(225, 170));
    touchMove(1, CCPoint(225, 150));
    // The first move starts the scroll and the second carries the content from 170 to 150, so the
    // offset goes from 40 to 20.
    EXPECT_NEAR(table->getContentOffset().y, 20, 1e-3) << "the content follows the touch";
    touchEnd(1, CCPoint(225, 150));
    EXPECT_EQ(containerChildren(), before);
    EXPECT_TRUE(rows.moves.empty());
    EXPECT_TRUE(rows.touched.empty()) << "a drag is no tap";

    // Gives the table time to settle back at offset 40; y = 160 then lies in row 1, which spans
    // 140 to 180.
    step(1.0f / 30, 30);
    tap(CCPoint(100, 160));
    EXPECT_EQ(rows.touched, (std::vector<unsigned int>{1}));
}

TEST_F(TableViewTest, ACancelledDragReportsNothingAndLeavesNoProxy) {
    const unsigned int before = containerChildren();
    touchBegin(1, handle(0));
    touchMove(1, CCPoint(233, 120));
    // Makes sure that a proxy exists at this point, so the checks after the cancel show its
    // removal.
    ASSERT_EQ(containerChildren(), before + 1);
    // Ending the touch here instead would have been a drop on row 2.
    touchCancel(1, CCPoint(233, 120));
    EXPECT_EQ(containerChildren(), before);
    EXPECT_EQ(table->getDragProxy(), nullptr);
    EXPECT_FALSE(table->isDraggingCell());
    EXPECT_TRUE(rows.moves.empty());
}

}  // namespace

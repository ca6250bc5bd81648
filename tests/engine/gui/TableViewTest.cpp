/*
 * Checks that a table view keeps cells only for the rows in view, recycles those that leave,
 * reports touches and stays in step with its data source as rows come and go. Source plays both
 * data source and delegate and records what the table asks for and reports, which the tests
 * compare with expected indices. A container offset of -y puts container height y at the view's
 * bottom edge, and rows are 40 high, so the expected indices follow by division. The data source
 * has to change before the table is told of an insert or a remove. One test replays random edits
 * on a real list and compares the whole table after each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/gui/CCTableView.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"
#include "tests/engine/gui/TableRows.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// Cells of 200 x 40; remembers what it was asked and whether it got a recycled cell.
class Source : public CCTableViewDataSource, public CCTableViewDelegate {
public:
    CCSize cellSizeForTable(CCTableView*) override { return CCSize(200, 40); }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return count; }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override {
        asked.push_back(idx);
        // Comes after the request is logged, so a test can tell that the table asked and got
        // nothing.
        if (nullCells) return nullptr;
        CCTableViewCell* cell = table->dequeueCell();
        // A null entry means there was nothing to reuse and a new cell is made below.
        dequeued.push_back(cell);
        return cell ? cell : CCTableViewCell::create();
    }
    void scrollViewDidScroll(CCScrollView*) override {}
    void scrollViewDidZoom(CCScrollView*) override {}
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override { log("touched", cell); }
    void tableCellHighlight(CCTableView*, CCTableViewCell* cell) override { log("highlight", cell); }
    void tableCellUnhighlight(CCTableView*, CCTableViewCell* cell) override { log("unhighlight", cell); }
    void tableCellWillRecycle(CCTableView*, CCTableViewCell* cell) override { recycled.push_back(cell); }
    // Takes the index at the moment of the call, so an entry stays right after the cell is reused
    // for another row.
    void log(const char* what, CCTableViewCell* cell) {
        events.push_back(std::string(what) + ":" + std::to_string(cell->getIdx()));
    }

    // The row count the table is told. Changing it does nothing by itself: the table has to be
    // reloaded or told of the insert or remove.
    unsigned int count = 100;
    bool nullCells = false;
    std::vector<unsigned int> asked;
    std::vector<CCTableViewCell*> dequeued;
    std::vector<CCTableViewCell*> recycled;
    std::vector<std::string> events;
};

// A 200 x 200 table at (50, 20) of the target.
class TableViewTest : public guitest::GuiTest {
protected:
    // The table is already filled when this returns, with no reloadData by the caller, so
    // source.count and nullCells must be set beforehand.
    CCTableView* makeTable(CCSize size = CCSize(200, 200)) {
        CCTableView* table = CCTableView::create(&source, size);
        table->setDelegate(&source);
        table->setPosition(CCPoint(50, 20));
        scene->addChild(table);
        return table;
    }
    // Finds the rows that have a cell by probing, and goes 10 past the count so that a cell left
    // behind beyond the last row shows up too.
    std::vector<unsigned int> used(CCTableView* table) {
        std::vector<unsigned int> out;
        for (unsigned int i = 0; i < source.count + 10; ++i) {
            if (table->cellAtIndex(i)) out.push_back(i);
        }
        return out;
    }
    // Both ends are included: range(25, 30) holds six indices.
    static std::vector<unsigned int> range(unsigned int from, unsigned int to) {
        std::vector<unsigned int> out;
        for (unsigned int i = from; i <= to; ++i) out.push_back(i);
        return out;
    }
    Source source;
};

TEST_F(TableViewTest, OnlyTheVisibleCellsExistBottomUp) {
    CCTableView* table = makeTable();
    // A new table shows the top of its content, the highest indices; a cell whose edge lies on the view's
    // edge counts as visible.
    EXPECT_EQ(used(table), range(94, 99));
    // The content is 100 x 40 = 4000 high, so at -3800 the view covers 3800 to 4000. Cell 94 spans
    // 3760 to 3800 and only touches the lower edge, yet is in use.
    EXPECT_FLOAT_EQ(table->getContentOffset().y, 200 - 4000);

    // The view now covers 1010 to 1210, cutting through cell 25 (1000 to 1040) and cell 30 (1200
    // to 1240).
    table->setContentOffset(CCPoint(0, -1010));
    EXPECT_EQ(used(table), range(25, 30));
    for (unsigned int i = 25; i <= 30; ++i) {
        EXPECT_FLOAT_EQ(table->cellAtIndex(i)->getPositionY(), 40.0f * i);
        EXPECT_EQ(table->cellAtIndex(i)->getParent(), table->getContainer());
    }

    // One cell further: the cell that left is recycled and handed back for the one that came in.
    CCTableViewCell* leaving = table->cellAtIndex(25);
    source.asked.clear();
    source.dequeued.clear();
    source.recycled.clear();
    // The view covers 1050 to 1250: cell 25 ended at 1040 and is out, cell 31 starts at 1240 and
    // is in. Only row 31 may be asked for; the other five keep their cells.
    table->setContentOffset(CCPoint(0, -1050));
    EXPECT_EQ(used(table), range(26, 31));
    EXPECT_EQ(source.recycled, std::vector<CCTableViewCell*>{leaving});
    EXPECT_EQ(source.asked, std::vector<unsigned int>{31});
    EXPECT_EQ(source.dequeued, std::vector<CCTableViewCell*>{leaving});
    EXPECT_EQ(table->cellAtIndex(31), leaving);
}

TEST_F(TableViewTest, TopDownPutsCellZeroAtTheTop) {
    CCTableView* table = makeTable();
    table->setVerticalFillOrder(kCCTableViewFillTopDown);
    // Lays the rows out again in the new order and shows the top of the content, where row i now
    // has its bottom at 4000 - 40 * (i + 1). Row 5 ends at 3800, on the view's lower edge, and
    // counts as visible.
    table->reloadData();
    EXPECT_EQ(used(table), range(0, 5));
    EXPECT_FLOAT_EQ(table->cellAtIndex(0)->getPositionY(), 4000 - 40);
    EXPECT_FLOAT_EQ(table->cellAtIndex(4)->getPositionY(), 4000 - 200);
}

TEST_F(TableViewTest, OffsetsOutsideTheCellsMapToTheEnds) {
    CCTableView* table = makeTable();
    // A height below the content is held to the first row, and 3999 / 40 gives 99, but 4100 lies
    // past the last row and has no index.
    EXPECT_EQ(table->_indexFromOffset(CCPoint(0, -5)), 0u);
    EXPECT_EQ(table->_indexFromOffset(CCPoint(0, 3999)), 99u);
    EXPECT_EQ(table->_indexFromOffset(CCPoint(0, 4100)), CC_INVALID_INDEX);
    table->setContentOffset(CCPoint(0, 500));  // pulled below the first cell
    // The view covers -500 to -300, where there are no cells; both of its edges map to row 0, so
    // that one cell stays.
    EXPECT_EQ(used(table), range(0, 0));
}

TEST_F(TableViewTest, ATapTouchesItsCellAndADragOnlyScrolls) {
    CCTableView* table = makeTable();
    table->setContentOffset(CCPoint(0, -1010));
    tap(CCPoint(100, 20 + 1030 - 1010));  // container y 1030: cell 25
    EXPECT_EQ(source.events, (std::vector<std::string>{"highlight:25", "unhighlight:25", "touched:25"}));

    source.events.clear();
    touchBegin(1, CCPoint(100, 60));
    touchMove(1, CCPoint(100, 70));
    touchMove(1, CCPoint(100, 90));
    touchEnd(1, CCPoint(100, 90));
    ASSERT_EQ(source.events.size(), 2u);
    // rfind with position 0 tests for a prefix; which row was under the finger does not matter
    // here, only that no "touched" follows.
    EXPECT_EQ(source.events[0].rfind("highlight:", 0), 0u);
    EXPECT_EQ(source.events[1].rfind("unhighlight:", 0), 0u);
}

TEST_F(TableViewTest, ATouchThatEndsOutsideTheTableTouchesNoCell) {
    // The table at (50, 20) inside a holder at (30, 0): x 80..280, y 20..220 of the window.
    CCNode* holder = CCNode::create();
    holder->setPosition(CCPoint(30, 0));
    scene->addChild(holder);
    CCTableView* table = CCTableView::create(&source, CCSize(200, 200));
    table->setDelegate(&source);
    table->setPosition(CCPoint(50, 20));
    holder->addChild(table);
    table->setContentOffset(CCPoint(0, -1010));

    touchBegin(1, CCPoint(100, 60));  // container y 1050: cell 26
    touchEnd(1, CCPoint(300, 60));
    // The end lies right of the table's window edge at 280, so the cell gets neither a touch nor
    // an unhighlight call.
    EXPECT_EQ(source.events, std::vector<std::string>{"highlight:26"});

    source.events.clear();
    touchBegin(2, CCPoint(265, 60));  // past the table's own x range, inside it on the window
    touchEnd(2, CCPoint(265, 60));
    // In the holder's coordinates the table ends at x 250, so 265 counts only if the touch is
    // compared with the table's place in the window.
    EXPECT_EQ(source.events, (std::vector<std::string>{"highlight:26", "unhighlight:26", "touched:26"}));
}

TEST_F(TableViewTest, EditingCellsKeepsIndicesInStep) {
    // A view lower than one row makes the arithmetic tell: with five rows it covers 170 to 200,
    // inside row 4 alone.
    CCTableView* table = makeTable(CCSize(200, 30));
    source.count = 5;
    table->reloadData();
    ASSERT_EQ(used(table), range(4, 4));
    source.count = 4;  // the data source drops its last row first
    table->removeCellAtIndex(4);
    EXPECT_EQ(used(table), range(3, 3)) << "the row that is now on top shows";

    table->setContentOffset(CCPoint(0, -65));  // rows 1 and 2 in view, 65 of the content above the view
    ASSERT_EQ(used(table), range(1, 2));
    CCTableViewCell* second = table->cellAtIndex(2);
    source.count = 3;
    // The content shrinks from 160 to 120. Keeping 65 above the 30-point view puts its bottom at
    // 120 - 65 - 30 = 25, hence offset -25, and the old row 2 slides down to index 1 with the same
    // cell object.
    table->removeCellAtIndex(1);
    EXPECT_EQ(table->cellAtIndex(1), second);
    EXPECT_FLOAT_EQ(second->getPositionY(), 40);
    EXPECT_FLOAT_EQ(table->getContentOffset().y, -25) << "still 65 of the content above the view";
    EXPECT_EQ(used(table), range(0, 1));
    source.count = 4;
    // Undoes the remove: the content is 160 again, the offset returns to -65 and the kept cell
    // moves back up to index 2 at 80.
    table->insertCellAtIndex(1);
    EXPECT_EQ(table->cellAtIndex(2), second);
    EXPECT_FLOAT_EQ(second->getPositionY(), 80);
    EXPECT_NE(table->cellAtIndex(1), nullptr);
    EXPECT_EQ(used(table), range(1, 2));
}

TEST_F(TableViewTest, ACancelledTouchUnhighlightsItsCell) {
    CCTableView* table = makeTable();
    table->setContentOffset(CCPoint(0, -1010));
    touchBegin(1, CCPoint(100, 40));  // container y 1030: cell 25
    touchCancel(1, CCPoint(100, 40));
    EXPECT_EQ(source.events, (std::vector<std::string>{"highlight:25", "unhighlight:25"}));
    tap(CCPoint(100, 80));  // the next touch is a touch of its own: container y 1070, cell 26
    // The log was not cleared in between, so the cancelled touch's two entries come first; it has
    // no "touched" entry.
    EXPECT_EQ(source.events, (std::vector<std::string>{"highlight:25", "unhighlight:25", "highlight:26",
                                                       "unhighlight:26", "touched:26"}));
}

// Random inserts, removes and scrolls from an empty table on, in both orders: after each, the table shows the
// list row for row. An insert or remove keeps the content above the view as it was (a table at its top
// stays at its top), within the new content's limits.
TEST_F(TableViewTest, EveryInsertAndRemoveShowsTheListRowForRow) {
    for (CCTableViewVerticalFillOrder order : {kCCTableViewFillBottomUp, kCCTableViewFillTopDown}) {
        SCOPED_TRACE(order == kCCTableViewFillTopDown ? "top-down" : "bottom-up");
        guitest::ListSource list;
        CCTableView* table = CCTableView::create(&list, CCSize(200, 200));
        // Needs no reload here, as the list is still empty and no row has been laid out.
        table->setVerticalFillOrder(order);
        table->setPosition(CCPoint(50, 20));
        scene->addChild(table);
        // Fixed seeds, and only the generator's raw numbers are used, whose sequence the C++
        // standard fixes: a failure comes back at the same step on the next run.
        std::mt19937 random(order == kCCTableViewFillTopDown ? 7 : 11);
        // Contents are never repeated, so a cell that shows another row's content cannot pass for
        // the right one.
        int next = 1;
        for (int step = 0; step < 400; ++step) {
            const unsigned int n = static_cast<unsigned int>(list.rows.size());
            // The offset that puts the content's top at the view's top: -200 for 10 rows, but +80
            // for 3, whose content is lower than the view.
            const float lowest = 200 - 40.0f * n;
            const float above = table->getContentOffset().y - lowest;  // content above the view
            const unsigned int what = random() % 10;
            std::string done;
            // Out of ten draws, five insert, three remove and two scroll. At 30 rows an insert
            // draw becomes a remove, and on an empty list a remove draw becomes a scroll, so the
            // list stays between 0 and 30 rows.
            if (what < 5 && n < 30) {
                // The range includes n itself, which appends after the last row.
                const unsigned int at = random() % (n + 1);
                list.rows.insert(list.rows.begin() + at, next++);
                table->insertCellAtIndex(at);
                done = "insert at " + std::to_string(at);
            } else if (what < 8 && n > 0) {
                // Takes the last row more often than chance would, as removing the end of the list
                // is a case of its own.
                const unsigned int at = random() % 4 == 0 ? n - 1 : random() % n;
                list.rows.erase(list.rows.begin() + at);
                table->removeCellAtIndex(at);
                done = "remove at " + std::to_string(at);
            } else {
                table->setContentOffset(CCPoint(0, std::min(0.0f, lowest) * (random() % 101) / 100.0f));
                // Skips the checks: a scroll can leave a short table at 0 instead of its resting
                // offset, such as 80 for 3 rows, which showsTheRows rejects. The next insert or
                // remove has to bring it back to rest.
                continue;
            }
            ASSERT_TRUE(guitest::showsTheRows(table, list)) << "step " << step << ": " << done << " of " << n;
            const float newLowest = 200 - 40.0f * list.rows.size();
            // With 10 rows at offset -150, 50 of the content is above the view; after an insert
            // the lowest offset is -240 and the expected one -190. The inner limit stops at the
            // content's bottom, and the outer one keeps short content at the view's top.
            const float kept = std::max(newLowest, std::min(0.0f, newLowest + above));
            ASSERT_FLOAT_EQ(table->getContentOffset().y, kept) << "step " << step << ": " << done;
        }
        // The table reads from list, which ends with this pass, so the scene must let go of the
        // table first.
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, InsertingAppendsTheNewLastRowAndTheFirstRowOfAnEmptyTable) {
    source.count = 3;
    CCTableView* table = makeTable();
    ASSERT_EQ(used(table), range(0, 2));
    source.asked.clear();
    source.count = 4;  // the data source gains its new last row first
    table->insertCellAtIndex(3);
    // Only the new row is asked for: the three rows before it keep their cells.
    EXPECT_EQ(source.asked, std::vector<unsigned int>{3});
    EXPECT_EQ(used(table), range(0, 3));
    EXPECT_FLOAT_EQ(table->cellAtIndex(3)->getPositionY(), 120);
    EXPECT_FLOAT_EQ(table->getContainer()->getContentSize().height, 160);
    table->insertCellAtIndex(4);  // past the data source's rows
    // Index 4 is not below the source's count of 4, so the insert is ignored and nothing more is
    // asked.
    EXPECT_EQ(source.asked, std::vector<unsigned int>{3});
    table->removeFromParent();

    source.count = 0;
    CCTableView* empty = makeTable();
    source.asked.clear();
    source.count = 1;
    empty->insertCellAtIndex(0);
    EXPECT_EQ(source.asked, std::vector<unsigned int>{0});
    EXPECT_EQ(used(empty), range(0, 0));
    EXPECT_FLOAT_EQ(empty->getContainer()->getContentSize().height, 40);
}

TEST_F(TableViewTest, EmptyGrownAndNullCellTablesStayInBounds) {
    source.count = 0;
    CCTableView* empty = makeTable();
    empty->setContentOffset(CCPoint(0, -300));
    empty->reloadData();
    // With no rows, index 0 is already out of range, so the update, insert and remove must all
    // return without asking for a cell.
    empty->updateCellAtIndex(0);
    empty->insertCellAtIndex(0);
    empty->removeCellAtIndex(0);
    tap(CCPoint(100, 100));
    EXPECT_EQ(empty->_indexFromOffset(CCPoint(0, 10)), CC_INVALID_INDEX);
    EXPECT_TRUE(source.asked.empty());
    empty->removeFromParent();

    // The data source grows without a reload: the table fills from what it laid out.
    source.count = 10;
    CCTableView* grown = makeTable();
    // The table was laid out for 10 rows. If it went by the live count, the scroll to 20000 would
    // ask for rows near 500 that it has no place for.
    source.count = 1000;
    grown->setContentOffset(CCPoint(0, -20000));
    grown->setContentOffset(CCPoint(0, 0));
    for (unsigned int idx : source.asked) EXPECT_LT(idx, 10u);
    grown->reloadData();
    grown->setContentOffset(CCPoint(0, -20000));
    // The view covers 20000 to 20200. Row 499 ends exactly at its lower edge and is in use; row
    // 505 starts exactly at its upper edge and is not.
    EXPECT_EQ(used(grown), range(499, 504));
    grown->removeFromParent();

    source.nullCells = true;
    source.asked.clear();
    CCTableView* holes = makeTable();
    // Shows that the rows were requested, so the empty result below comes from the null cells and
    // not from a table that never asked.
    EXPECT_FALSE(source.asked.empty());
    EXPECT_TRUE(used(holes).empty()) << "a null cell is skipped";
}

TEST_F(TableViewTest, ANullScaleFillsNothing) {
    CCTableView* table = makeTable();
    // The lower limit goes first, so that 0 is within the allowed scales when the zoom is set.
    table->setMinScale(0);
    table->setZoomScale(0);
    // Cleared after the zoom, so only requests caused by the scroll count; at scale 0 the content
    // has no size and the view cannot be mapped to rows.
    source.asked.clear();
    table->setContentOffset(CCPoint(0, -1000));
    EXPECT_TRUE(source.asked.empty());
}

}  // namespace

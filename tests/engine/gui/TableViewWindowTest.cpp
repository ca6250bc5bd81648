// A table in the engine's real window, in both orders: filled from empty by inserts, grown past its view,
// changed above the rows in view and shortened at its end. After each change the window shows, row for row,
// what the data source holds, read from the window's pixels and from each cell in use.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gui/CCTableView.h"
#include "engine/platform/CCApplication.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCLayerColor.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/EngineWindowTest.h"
#include "tests/engine/gui/TableRows.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/WaitFor.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// The frame timer is reached through the application object; it launches nothing of its own.
class QuietApplication : public CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

const ccColor3B kGround = {40, 40, 40};

// A 300 x 300 window over dark grey, a 200 x 200 table at (50, 50) in it.
class TableViewWindowTest : public guitest::EngineWindowTest,
                            public testing::WithParamInterface<CCTableViewVerticalFillOrder> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openWindow(300, 300, [&](CCScene* scene) {
            const unsigned char white[] = {255, 255, 255, 255};
            auto* texture = new CCTexture2D();
            glObjects.push_back(texture);
            texture->initWithData(white, kCCTexture2DPixelFormat_RGBA8888, 1, 1, CCSize(1, 1));
            list.texture = texture;
            scene->addChild(CCLayerColor::create(ccc4(kGround.r, kGround.g, kGround.b, 255)));
            table = CCTableView::create(&list, CCSize(200, 200));
            table->setVerticalFillOrder(GetParam());
            table->setPosition(CCPoint(50, 50));
            scene->addChild(table);
        }));
    }

    void insert(unsigned int at) {
        list.rows.insert(list.rows.begin() + at, next++);
        table->insertCellAtIndex(at);
    }
    void remove(unsigned int at) {
        list.rows.erase(list.rows.begin() + at);
        table->removeCellAtIndex(at);
    }
    // What the window shows down the middle of the table, every 20 points from 10 of the view up: the colour
    // of the row each point lies on, or the ground past the content; and each cell in use holds its own row.
    ::testing::AssertionResult showsTheRows(const std::string& what) {
        if (::testing::AssertionResult cells = guitest::showsTheRows(table, list); !cells) return cells;
        return testsupport::waitFor(what, [&](std::string& seen) {
            synth::ScreenShot shot(view->canvas());
            if (!shot.valid() || shot.height() != 300) return false;
            bool all = true;
            for (int y = 10; y < 200; y += 20) {
                const int row = guitest::rowAt(table, list.rows.size(), static_cast<float>(y) - table->getContentOffset().y);
                const ccColor3B want = row < 0 ? kGround : guitest::ListSource::colourOf(list.rows[static_cast<size_t>(row)]);
                const auto got = shot.at(150, 299 - (50 + y));
                const bool near = std::abs(got[0] - want.r) <= 3 && std::abs(got[1] - want.g) <= 3 &&
                                  std::abs(got[2] - want.b) <= 3;
                if (!near) {
                    all = false;
                    seen += "y " + std::to_string(y) + " row " + std::to_string(row) + ": " + synth::rgbText(got) + "; ";
                }
            }
            return all;
        });
    }

    QuietApplication application;
    guitest::ListSource list;
    CCTableView* table = nullptr;
    int next = 1;
};

TEST_P(TableViewWindowTest, EachChangeShowsTheRowsTheDataSourceHolds) {
    ASSERT_TRUE(showsTheRows("an empty table"));
    // Filled from empty by inserts: the rows show at the view's top as they come.
    insert(0);
    ASSERT_TRUE(showsTheRows("the first row"));
    insert(1);
    insert(2);
    ASSERT_TRUE(showsTheRows("three rows appended"));
    insert(0);
    ASSERT_TRUE(showsTheRows("a row inserted first"));
    // Past the view's five rows: a table at its top stays there, so a bottom-up table shows each new row.
    for (unsigned int i = 4; i < 9; ++i) insert(i);
    ASSERT_TRUE(showsTheRows("nine rows"));
    EXPECT_FLOAT_EQ(table->getContentOffset().y, 200 - 360) << "the top of the content at the view's top";

    // Scrolled into the middle, rows inserted and removed before the rows in view: those show their new rows.
    table->setContentOffset(CCPoint(0, -80));
    ASSERT_TRUE(showsTheRows("scrolled to the middle"));
    insert(0);
    ASSERT_TRUE(showsTheRows("a row inserted before the rows in view"));
    remove(1);
    remove(0);
    ASSERT_TRUE(showsTheRows("two rows removed before the rows in view"));

    // The last row removed after the data source dropped it, until the table is empty again.
    while (!list.rows.empty()) {
        remove(static_cast<unsigned int>(list.rows.size() - 1));
        ASSERT_TRUE(showsTheRows(std::to_string(list.rows.size()) + " rows left"));
    }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, TableViewWindowTest,
                         testing::Values(kCCTableViewFillBottomUp, kCCTableViewFillTopDown),
                         [](const testing::TestParamInfo<CCTableViewVerticalFillOrder>& info) {
                             return std::string(info.param == kCCTableViewFillTopDown ? "TopDown" : "BottomUp");
                         });

}  // namespace

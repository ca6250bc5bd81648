/*
 * Checks a view that splits its width into tab buttons along the top and shows one page below
 * them. Taps on the buttons change the page, and a subclass records the callbacks. The pages not
 * shown have no parent but can still be fetched by index. A count of zero or less leaves the
 * background alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/CITabView.h"
#include "engine/gui/CCControlButton.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;

namespace {

class RecordingTabView : public CITabView {
public:
    explicit RecordingTabView(int count) : CITabView(count) {}
    void onTabChanged(CITabView*, int oldTab, int newTab) override { changes.push_back({oldTab, newTab}); }
    std::vector<std::pair<int, int>> changes;
};

class TabViewTest : public guitest::GuiTest {
protected:
    // The scene holds the view once the pool has dropped its reference, so tests do not release
    // it.
    RecordingTabView* make(int count) {
        RecordingTabView* view = new RecordingTabView(count);
        view->init();
        view->autorelease();
        view->setPosition(CCPoint(10, 10));
        view->setContentSize(CCSize(300, 200));
        scene->addChild(view);
        return view;
    }
};

TEST_F(TabViewTest, ThreeTabsShareTheWidthAndSwitchPages) {
    RecordingTabView* view = make(3);
    for (int i = 0; i < 3; ++i) {
        const CCRect box = view->getTabButton(i)->boundingBox();
        EXPECT_FLOAT_EQ(box.size.width, 100) << i;
        EXPECT_FLOAT_EQ(box.getMidX(), 50 + 100 * i) << i;
        // The strip is 30 high: its centre lies at 200 - 15 = 185 and the page below it keeps 200
        // - 30 = 170.
        EXPECT_FLOAT_EQ(box.getMidY(), 185) << i;
    }
    EXPECT_EQ(view->getTab(0)->getParent(), view) << "page 0 shows before any tab is touched";
    EXPECT_EQ(view->getTab(3), nullptr);

    tap(CCPoint(10 + 150, 10 + 185));
    // A second tap on the current tab is reported again, as {1, 1}. The old index is -1 before the
    // first tap, although page 0 already shows.
    tap(CCPoint(10 + 150, 10 + 185));
    tap(CCPoint(10 + 250, 10 + 185));
    EXPECT_EQ(view->changes, (std::vector<std::pair<int, int>>{{-1, 1}, {1, 1}, {1, 2}}));
    EXPECT_EQ(view->getTab(0)->getParent(), nullptr);
    EXPECT_EQ(view->getTab(1)->getParent(), nullptr);
    EXPECT_EQ(view->getTab(2)->getParent(), view);
    EXPECT_FLOAT_EQ(view->getTab(2)->getContentSize().height, 170);

    // Indexes outside 0 .. 2 are ignored and leave tab 2 current, whereas a valid one also selects
    // its tab.
    view->setTabImage(-1, "Icon.png");
    view->setTabImage(3, "Icon.png");
    EXPECT_EQ(view->getCurrentTab(), 2);
    view->setTabImage(0, "Icon.png");
    EXPECT_EQ(view->getCurrentTab(), 0);
}

TEST_F(TabViewTest, NoTabsMeansNoStrip) {
    // A negative count behaves like zero.
    for (int count : {0, -2}) {
        RecordingTabView* view = make(count);
        EXPECT_EQ(view->getChildrenCount(), 1u) << count << ": the background only";
        EXPECT_EQ(view->getTab(0), nullptr);
        view->setContentSize(CCSize(100, 100));
        EXPECT_EQ(view->getChildrenCount(), 1u) << "a new layout replaces the background";
    }
}

}  // namespace

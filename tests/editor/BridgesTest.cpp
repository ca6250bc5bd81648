/*
 * Calls the bridge functions and inspects what a recorder collected, with notifications in one
 * list and tooltip calls in another. A recorder has to exist before the call it is to observe.
 */
#include <gtest/gtest.h>

#include "editor/Bridges.h"
#include "tests/editor/EditorTestSupport.h"

namespace {

// Panels 0 to 2 each have a name; 3 and -1 lie just outside that range on either side. A new
// recorder per case keeps the counts separate.
TEST(Bridges, ClosePanelPostsOneNamePerPanelAndNothingElse) {
    const struct {
        int which;
        const char* name;  // null: nothing posted
    } cases[] = {{0, "closeToolPanel"}, {1, "closeColorPanel"}, {2, "closeLayerPanel"}, {3, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        editortest::BridgeRecorder recorder;
        bridge::closePanel(c.which);
        if (!c.name) {
            EXPECT_TRUE(recorder.posts.empty()) << c.which;
            continue;
        }
        // Stops the test before posts[0] is read from an empty list.
        ASSERT_EQ(recorder.posts.size(), 1u) << c.which;
        EXPECT_EQ(recorder.posts[0].name, c.name);
    }
}

TEST(Bridges, TrackingAreasCarryTheKeyAndRectangle) {
    editortest::BridgeRecorder recorder;
    bridge::addMouseTrackingArea("ColorPanel", 10, 20, 200, 300);
    // Removal names the area by the same key that added it.
    bridge::removeMouseTrackingArea("ColorPanel");
    ASSERT_EQ(recorder.posts.size(), 2u);
    const appkit::Notification& add = recorder.posts[0];
    EXPECT_EQ(add.name, "addMouseTrackingArea");
    EXPECT_EQ(add.value<std::string>("key"), "ColorPanel");
    EXPECT_EQ(add.value<float>("x"), 10);
    EXPECT_EQ(add.value<float>("y"), 20);
    EXPECT_EQ(add.value<float>("width"), 200);
    EXPECT_EQ(add.value<float>("height"), 300);
    EXPECT_EQ(recorder.posts[1].name, "removeMouseTrackingArea");
    EXPECT_EQ(recorder.posts[1].value<std::string>("key"), "ColorPanel");
}

// The first call is made before the recorder exists, so the single tooltip counted below is the
// second one, with key 7. Its second argument, 0, arrives as show being false, and its last
// number, 4, as the height.
TEST(Bridges, TheToolTipBridgeReachesOnlyAnInstalledHandler) {
    bridge::refreshToolTipArea(1, 1, 0, 0, 1, 1, "nobody listens");  // must not fault
    editortest::BridgeRecorder recorder;
    bridge::refreshToolTipArea(7, 0, 1, 2, 3, 4, "Close");
    ASSERT_EQ(recorder.toolTips.size(), 1u);
    EXPECT_EQ(recorder.toolTips[0].key, 7);
    EXPECT_FALSE(recorder.toolTips[0].show);
    EXPECT_EQ(recorder.toolTips[0].height, 4);
    EXPECT_EQ(recorder.toolTips[0].text, "Close");
    EXPECT_TRUE(recorder.posts.empty()) << "the tooltip bridge posts nothing";
}

}  // namespace

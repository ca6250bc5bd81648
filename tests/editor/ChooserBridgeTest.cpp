/*
 * Tests how a choice of colour or font becomes an engine notification, without opening any window.
 * The controllers are called directly and a recorder collects what they post, so the name and the
 * payload can be compared. The last test covers the wrappers, which register themselves as the
 * target of the shared panels and must withdraw when destroyed.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "editor/ColorPanelMac.h"
#include "editor/FontPanelMac.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCString.h"
#include "tests/editor/EditorTestSupport.h"

using namespace stage2d;

namespace {

const char* const kFilterColour = "notificationSetImageFilterBarColorBtn";
const char* const kFontColour = "notificationTextFontColorChanged";
const char* const kEdgeColour = "notificationTextEdgeColorChanged";

// Collects just those keys that are present with an integer value, so comparing whole maps also
// proves that the filter keys are absent where they don't belong. A payload that is no dictionary
// gives an empty map.
std::map<std::string, int> integers(CCObject* payload) {
    std::map<std::string, int> out;
    auto* values = dynamic_cast<CCDictionary*>(payload);
    if (!values) return out;
    for (const char* key : {"red", "green", "blue", "alpha", "paramIndex", "type"}) {
        if (auto* value = dynamic_cast<CCInteger*>(values->objectForKey(key))) out[key] = value->getValue();
    }
    return out;
}

TEST(ChooserBridges, AColourGoesOutByTheSenderTag) {
    const appkit::ColorRGBA orange{1, 0.5, 0, 1};
    // Components are scaled by 255 and cut, not rounded: 0.5 becomes 127.5 and then 127.
    const std::map<std::string, int> bytes{{"red", 255}, {"green", 127}, {"blue", 0}, {"alpha", 255}};
    // The tag picks the notification. For the filter tags the parameter index is the tag less 500,
    // so 507 gives 7.
    const struct {
        int tag;
        const char* name;
        int paramIndex;  // -1: no filter keys
    } cases[] = {{507, kFilterColour, 7}, {500, kFilterColour, 0}, {551, kFontColour, -1}, {552, kEdgeColour, -1}};
    for (const auto& c : cases) {
        std::map<std::string, int> expected = bytes;
        if (c.paramIndex >= 0) {
            expected["paramIndex"] = c.paramIndex;
            expected["type"] = 4;
        }
        editortest::EngineRecorder heard({kFilterColour, kFontColour, kEdgeColour});
        ColorPanelMac controller;
        controller.setColorStyle(c.tag);
        controller.changeColor(orange);
        ASSERT_EQ(heard.heard.size(), 1u) << c.tag;
        EXPECT_EQ(heard.heard[0].name, c.name);
        EXPECT_EQ(integers(heard.heard[0].object), expected) << c.tag;
    }
}

TEST(ChooserBridges, AFontGoesOutAsItsFileAndSize) {
    editortest::EngineRecorder heard({"notificationTextFontChanged"});
    FontPanelMac controller;
    controller.changeFont({"DejaVu Sans", 700, false, 24, "/fonts/DejaVuSans-Bold.ttf", 0});
    controller.changeFont({"No File", 400, false, 12, "", 0});
    // Two fonts were sent and one notification is expected, the one for the font with a file path.
    ASSERT_EQ(heard.heard.size(), 1u) << "a font without a file posts nothing";
    auto* values = dynamic_cast<CCDictionary*>(heard.heard[0].object);
    ASSERT_NE(values, nullptr);
    auto* name = dynamic_cast<CCString*>(values->objectForKey("fontName"));
    auto* size = dynamic_cast<CCFloat*>(values->objectForKey("fontSize"));
    ASSERT_TRUE(name && size);
    EXPECT_EQ(name->getCString(), std::string("/fonts/DejaVuSans-Bold.ttf"));
    EXPECT_FLOAT_EQ(size->getValue(), 24);
}

// The shared panels keep one target: the latest wrapper's; a wrapper that goes disconnects only itself.
TEST(ChooserBridges, AWrapperThatGoesLeavesThePanelsNoStaleTarget) {
    {
        auto first = std::make_unique<MyColorPanelMac>(551);
        const void* firstTarget = appkit::ColorPanel::shared().target();
        EXPECT_NE(firstTarget, nullptr);
        auto second = std::make_unique<MyColorPanelMac>(552);
        EXPECT_NE(appkit::ColorPanel::shared().target(), firstTarget);
        // The first wrapper is no longer the target when it goes, so its destructor must leave the
        // second one's registration alone.
        first.reset();
        EXPECT_NE(appkit::ColorPanel::shared().target(), nullptr) << "the later wrapper keeps the panel";
    }
    // Both wrappers are gone by the end of the block, and the last one has cleared the target it
    // had set.
    EXPECT_EQ(appkit::ColorPanel::shared().target(), nullptr);
    {
        MyFontPanelMac font;
        EXPECT_NE(appkit::FontPanel::shared().target(), nullptr);
    }
    EXPECT_EQ(appkit::FontPanel::shared().target(), nullptr);
}

}  // namespace

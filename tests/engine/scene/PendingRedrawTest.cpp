// What the next frame owes the view: requests of every kind add up to one value, and a whole view owed is never
// narrowed to a part by what comes after it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/PendingRedraw.h"

using stage2d::CCRect;
using stage2d::PendingRedraw;

namespace {

struct Ask {
    bool whole;
    CCRect part;
};

struct Case {
    const char* name;
    std::vector<Ask> asks;
    bool owed, whole;
    CCRect part;
};

}  // namespace

TEST(PendingRedrawTest, RequestsAddUpAndAWholeViewOwedStaysWhole) {
    const Ask whole{true, CCRect()};
    const auto part = [](float x, float y, float w, float h) { return Ask{false, CCRect(x, y, w, h)}; };
    const Case cases[] = {
        {"nothing asked", {}, false, false, CCRect()},
        {"an empty part asks nothing", {part(5, 5, 0, 10), part(5, 5, 10, -1)}, false, false, CCRect()},
        {"one part", {part(10, 20, 30, 40)}, true, false, CCRect(10, 20, 30, 40)},
        {"parts join", {part(10, 20, 30, 40), part(0, 50, 5, 30)}, true, false, CCRect(0, 20, 40, 60)},
        {"a part after the whole view", {whole, part(10, 20, 30, 40)}, true, true, CCRect()},
        {"the whole view after parts", {part(10, 20, 30, 40), whole, part(1, 1, 2, 2)}, true, true, CCRect()},
    };
    for (const Case& c : cases) {
        PendingRedraw pending;
        for (const Ask& a : c.asks) {
            if (a.whole) pending.askWhole();
            else pending.askPart(a.part);
        }
        EXPECT_EQ(pending.isOwed(), c.owed) << c.name;
        EXPECT_EQ(pending.isWhole(), c.whole) << c.name;
        if (c.owed && !c.whole) {
            EXPECT_TRUE(pending.part().equals(c.part)) << c.name;
        }
        // The frame takes what was owed; nothing is owed after it until the next request.
        const PendingRedraw taken = pending.take();
        EXPECT_EQ(taken.isWhole(), c.whole) << c.name;
        EXPECT_FALSE(pending.isOwed()) << c.name;
        pending.askPart(CCRect(0, 0, 1, 1));
        EXPECT_FALSE(pending.isWhole()) << c.name << ": a part asked after the frame is a part";
    }
    EXPECT_TRUE(PendingRedraw::whole().isWhole());
}

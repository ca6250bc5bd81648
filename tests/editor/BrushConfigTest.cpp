/*
 * Checks the shared table that keeps four settings for each brush name. The tests record a brush,
 * change single settings by property number and read them back through output pointers. They also
 * cover what must have no effect: a second record, an unknown name, an unknown property and a name
 * that is too long. Because the table outlives each test, a name used twice would meet the earlier
 * record.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/BrushConfig.h"

namespace {

// The table is process-wide: each test uses names of its own.
TEST(BrushConfig, RecordsOnceAndModifiesByPropertyIndex) {
    BrushConfig* table = BrushConfig::sharedBrushConfig();
    ASSERT_EQ(table, BrushConfig::sharedBrushConfig());
    table->recordBrushParam("Pencil", 1, 2, 3, 4);
    table->recordBrushParam("Pencil", 9, 9, 9, 9);  // the first values stay
    EXPECT_TRUE(table->doesHaveRecord("Pencil"));
    EXPECT_FALSE(table->doesHaveRecord("pencil")) << "names are case-sensitive";

    // The cases build on one another, so their order matters: each row expects the changes of the
    // rows above it too. Properties 3, 0, 5 and 4 stand for the first to fourth value.
    const struct {
        int property;
        float value;
        float first, second, third, fourth;  // the record afterwards
    } cases[] = {
        {3, 10, 10, 2, 3, 4}, {0, 20, 10, 20, 3, 4}, {5, 50, 10, 20, 50, 4}, {4, 40, 10, 20, 50, 40},
        {1, 99, 10, 20, 50, 40},  // not a recorded property
    };
    for (const auto& c : cases) {
        table->modifyBrushParam("Pencil", c.property, c.value);
        float a = 0, b = 0, d = 0, e = 0;
        table->readBrushParam("Pencil", &a, &b, &d, &e);
        EXPECT_EQ(a, c.first) << "property " << c.property;
        EXPECT_EQ(b, c.second) << "property " << c.property;
        EXPECT_EQ(d, c.third) << "property " << c.property;
        EXPECT_EQ(e, c.fourth) << "property " << c.property;
    }
}

TEST(BrushConfig, UnknownNamesLeaveTheCallerAlone) {
    BrushConfig* table = BrushConfig::sharedBrushConfig();
    // Values no record here holds, so any write through the pointers would show.
    float a = -1, b = -2, c = -3, d = -4;
    table->readBrushParam("No such brush", &a, &b, &c, &d);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(d, -4);
    table->modifyBrushParam("No such brush", 3, 1);
    EXPECT_EQ(table->isBrushInVector("No such brush"), -1);
}

TEST(BrushConfig, ANameTooLongForTheRecordIsNotRecorded) {
    BrushConfig* table = BrushConfig::sharedBrushConfig();
    // 63 characters and the terminating zero make 64 bytes, the longest name that is recorded.
    const std::string fits(63, 'a');
    const std::string tooLong = fits + "b";   // 64 bytes
    const std::string tooLong2 = fits + "c";  // would share a record with the one above if cut
    table->recordBrushParam(fits.c_str(), 1, 1, 1, 1);
    table->recordBrushParam(tooLong.c_str(), 2, 2, 2, 2);
    table->recordBrushParam(tooLong2.c_str(), 3, 3, 3, 3);
    EXPECT_TRUE(table->doesHaveRecord(fits.c_str()));
    EXPECT_FALSE(table->doesHaveRecord(tooLong.c_str()));
    EXPECT_FALSE(table->doesHaveRecord(tooLong2.c_str()));
    float first = 0;
    // Null may be passed for values the caller does not want.
    table->readBrushParam(fits.c_str(), &first, nullptr, nullptr, nullptr);
    EXPECT_EQ(first, 1);
}

}  // namespace

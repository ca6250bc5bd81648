/*
 * Exercises CCString's conversions to numbers and booleans, printf-style formatting, construction
 * from raw bytes, and equality and copying. The strings differ in ownership: some live on the
 * stack, those from the create functions are not released here, and the one from copy() must be
 * released by the test.
 */
#include "FoundationTestSupport.h"

#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCString.h"

#include <string>

using namespace stage2d;
using foundationtest::PoolTest;

namespace {

using StringTest = PoolTest;

TEST_F(StringTest, ConversionTable)
{
    struct Case {
        const char* text;
        int i;
        float f;
        bool b;
    };
    // Numbers are read from the leading part that parses, so "1.5e2" is 1 as an int but 150 as a
    // float. The boolean goes by the exact text, not the number: "00" and " 0" are true although
    // both convert to 0.
    const Case cases[] = {
        {"", 0, 0.0f, false},
        {"0", 0, 0.0f, false},
        {"false", 0, 0.0f, false},
        {"False", 0, 0.0f, true},
        {"FALSE", 0, 0.0f, true},
        {"no", 0, 0.0f, true},
        {"00", 0, 0.0f, true},
        {" 0", 0, 0.0f, true},
        {"42abc", 42, 42.0f, true},
        {"abc42", 0, 0.0f, true},
        {"1.5e2", 1, 150.0f, true},
        {"-7", -7, -7.0f, true},
    };
    for (const Case& c : cases) {
        CCString s(c.text);
        EXPECT_EQ(s.intValue(), c.i) << '"' << c.text << '"';
        EXPECT_FLOAT_EQ(s.floatValue(), c.f) << '"' << c.text << '"';
        EXPECT_EQ(s.boolValue(), c.b) << '"' << c.text << '"';
    }
    EXPECT_DOUBLE_EQ(CCString("0.1").doubleValue(), 0.1);
}

TEST_F(StringTest, Formatting)
{
    EXPECT_STREQ(CCString::createWithFormat("%d-%s", 7, "x")->getCString(), "7-x");
    std::string big(150000, 'q');
    CCString* cut = CCString::createWithFormat("%s", big.c_str());
    // A result that is too long is cut, not refused: 150000 characters go in and 102399 remain.
    EXPECT_EQ(cut->length(), 102399u);

    CCString s("old");
    EXPECT_TRUE(s.initWithFormat("%03d", 5));
    EXPECT_STREQ(s.getCString(), "005");
}

TEST_F(StringTest, FromData)
{
    const unsigned char bytes[] = {'a', 'b', 0, 'c', 'd'};
    // The zero byte at index 2 ends the string, so five bytes give a length of 2.
    EXPECT_EQ(CCString::createWithData(bytes, 5)->length(), 2u);
    // No zero byte lies within the first byte, so here the length argument alone bounds the text.
    EXPECT_EQ(CCString::createWithData(bytes, 1)->m_sString, "a");
    EXPECT_EQ(CCString::createWithData(nullptr, 5), nullptr);
    EXPECT_EQ(CCString::createWithData(bytes, 0)->length(), 0u);
}

TEST_F(StringTest, EqualityAndCopy)
{
    CCString* a = CCString::create("same");
    CCString* b = CCString::create("same");
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(CCString::create("Same")));
    EXPECT_FALSE(a->isEqual(CCInteger::create(0)));
    EXPECT_FALSE(a->isEqual(nullptr));
    EXPECT_LT(a->compare("samf"), 0);
    EXPECT_EQ(a->compare("same"), 0);

    CCObject* c = a->copy();
    EXPECT_NE(c, a);
    EXPECT_TRUE(c->isEqual(a));
    // The copy starts with one reference and no pending autorelease, so the release below is what
    // balances it.
    EXPECT_EQ(c->retainCount(), 1u);
    EXPECT_EQ(c->m_uAutoReleaseCount, 0u) << "a copy belongs to the caller";
    c->release();
}

}  // namespace

/*
 * Checks the small platform helpers: log output, the message box, the clock arithmetic and the
 * reported DPI. Printed text is captured around a single call, so the comparison sees that call's
 * output alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/CCCommon.h"
#include "engine/platform/CCDevice.h"
#include "engine/platform/CCTime.h"

using namespace stage2d;

TEST(CCLog, WritesPrefixMessageAndNewlineAndCutsLongMessages) {
  testing::internal::CaptureStdout();
  CCLog("%d,%d", 3, 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stage2d: 3,4\n");

  std::string longText(20000, 'x');
  testing::internal::CaptureStdout();
  CCLog("%s", longText.c_str());
  // The limit of 16383 characters applies to the message; prefix and newline come on top, so a cut
  // line still ends properly.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stage2d: " + std::string(16383, 'x') + "\n");
}

TEST(CCMessageBox, WithoutADisplayIsLoggedAndReturns) {
  testing::internal::CaptureStderr();
  CCMessageBox("Layer is hidden", "Show it to draw");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Layer is hidden"), std::string::npos);
  EXPECT_NE(err.find("Show it to draw"), std::string::npos);
}

TEST(CCTime, DifferenceInMillisecondsAndNullRecords) {
  cc_timeval a{10, 500000}, b{12, 250000};
  // The result is second minus first: 12.25 s less 10.5 s is 1.75 s, or 1750 ms.
  EXPECT_DOUBLE_EQ(CCTime::timersubStage2d(&a, &b), 1750.0);
  // A null record gives 0 instead of a difference.
  EXPECT_EQ(CCTime::timersubStage2d(nullptr, &b), 0.0);
  EXPECT_EQ(CCTime::gettimeofdayStage2d(nullptr, nullptr), 0);

  // The clock fills only the two 32-bit fields: the guard words around the record stay intact.
  struct {
    uint32_t before = 0xDEADBEEF;
    cc_timeval tv{0, 0};
    uint32_t after = 0xDEADBEEF;
  } guarded;
  EXPECT_EQ(CCTime::gettimeofdayStage2d(&guarded.tv, nullptr), 0);
  EXPECT_EQ(guarded.before, 0xDEADBEEFu);
  EXPECT_EQ(guarded.after, 0xDEADBEEFu);
  EXPECT_GT(guarded.tv.tv_sec, 1500000000);
  EXPECT_GE(guarded.tv.tv_usec, 0);
  EXPECT_LT(guarded.tv.tv_usec, 1000000);
  EXPECT_EQ(CCDevice::getDPI(), 160);
}

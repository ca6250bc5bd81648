// When the user hears about work the disk has not taken: at the first failure, again as that work grows by a
// quarter of its bound, and at every mark refused at the bound; not at every retry of the writes.
#include "app/UnwrittenWorkTeller.h"

#include <gtest/gtest.h>

namespace {

using app::UnwrittenWorkTeller;
using Telling = UnwrittenWorkTeller::Telling;

TEST(UnwrittenWorkTellerTest, TellsAtTheFirstFailureAsTheWorkGrowsAndAtARefusal) {
  constexpr long long kBound = 400;
  struct Step {
    const char* what;
    long long bytes;
    bool refused;
    bool resumedBefore;
    Telling due;
  };
  const Step steps[] = {
      {"the first failed write", 10, false, false, Telling::kFirst},
      {"a retry with no more work", 10, false, false, Telling::kNone},
      {"work grown by less than a quarter of the bound", 109, false, false, Telling::kNone},
      {"work grown by a quarter", 110, false, false, Telling::kGrown},
      {"a retry after that reminder", 150, false, false, Telling::kNone},
      {"a mark refused at the bound", 400, true, false, Telling::kRefused},
      {"another mark refused", 400, true, false, Telling::kRefused},
      {"a failure after the writes went through again", 20, false, true, Telling::kFirst},
  };
  UnwrittenWorkTeller teller;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.resumedBefore) teller.resumed();
    const Telling due = teller.due(step.bytes, kBound, step.refused);
    EXPECT_EQ(due, step.due);
    if (due != Telling::kNone) teller.told(step.bytes);
  }
}

}  // namespace

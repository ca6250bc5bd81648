#pragma once
// Waiting in a program test for the background-blur chain to rest: the segmentation that follows an import, a
// size change or a mark writes the working copy for a while, and a stroke made meanwhile meets a canvas that
// is being refreshed.

#include <gtest/gtest.h>

#include <string>

#include "kits/appkit/Application.h"
#include "tests/app/WorkingCopyQuery.h"
#include "tests/support/WaitFor.h"

namespace apptest {

// The document's newest event: 0 when it has none, -1 when the file cannot be read.
inline long long lastEventIndex(const std::string& path) {
  return queryInt(path, "SELECT COALESCE(max(EventIndex), 0) FROM EventDataInfo");
}

// Until the document's newest event stays the same for two seconds.
inline ::testing::AssertionResult chainAtRest(const std::string& workingCopy, const std::string& when) {
  return testsupport::waitFor("the chain at rest " + when, [&](std::string& seen) {
    const long long first = lastEventIndex(workingCopy);
    appkit::Application::shared().runFor(2.0);
    const long long then = lastEventIndex(workingCopy);
    seen = std::to_string(first) + " events, then " + std::to_string(then);
    return first >= 0 && then == first;
  }, testsupport::kProgramSeconds);
}

}  // namespace apptest

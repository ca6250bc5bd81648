// Trace marks: whole lines from any thread, on the clock other processes read, and nothing once the file is
// taken away.
#include <gtest/gtest.h>
#include <time.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kits/appkit/Trace.h"
#include "tests/support/TempFolder.h"

namespace {

// Whole microseconds, the rest cut off: 2 s and 1999 ns give 2000001.
long long monotonicUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

std::vector<std::string> linesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TraceTest, MarksFromManyThreadsAreWholeLinesOnTheSharedClockAndStopWithTheFile) {
  const std::string folder = testsupport::makeTempFolder("trace-XXXXXX");
  const std::string path = folder + "/trace.log";
  const long long before = monotonicUs();
  appkit::traceTo(path.c_str());
  ASSERT_TRUE(appkit::traceEnabled());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop variable changes while the threads run.
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) appkit::traceMark(t % 2 ? "worker" : "main", i);
    });
  }
  // Joining first makes "plain" the last mark and lets "after" bound the times of them all.
  for (std::thread& t : threads) t.join();
  appkit::traceMark("plain");
  const long long after = monotonicUs();
  appkit::traceTo(nullptr);
  EXPECT_FALSE(appkit::traceEnabled());
  // Must leave no line, or the count below would be 802.
  appkit::traceMark("unseen");

  const std::vector<std::string> lines = linesOf(path);
  // Four threads with 200 marks each, plus "plain", make 801 lines.
  ASSERT_EQ(lines.size(), 4u * 200 + 1);
  long long last = 0;
  for (const std::string& line : lines) {
    std::istringstream s(line);
    long long us = 0;
    std::string name;
    // Two marks run together would fail to parse here or change the line count above.
    ASSERT_TRUE(s >> us >> name) << line;
    EXPECT_TRUE(name == "main" || name == "worker" || name == "plain") << line;
    EXPECT_GE(us, before);
    EXPECT_LE(us, after);
    // Equal times pass, as several marks can fall within one microsecond.
    EXPECT_GE(us, last) << "lines are written in the order of their times";
    last = us;
    int number = -1;
    if (name == "plain") {
      // This mark was made without a number, so reading one must fail at the line's end.
      EXPECT_FALSE(s >> number) << line;
    } else {
      ASSERT_TRUE(s >> number) << line;
      EXPECT_TRUE(number >= 0 && number < 200) << line;
    }
  }
  testsupport::removeTree(folder);
}

}  // namespace

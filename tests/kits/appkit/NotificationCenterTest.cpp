/*
 * Each test builds its own center, registers lambdas that record into locals captured by
 * reference, posts, then checks the records. Handlers have already run when a post returns, so the
 * checks need no main loop or waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kits/appkit/NotificationCenter.h"

using appkit::Notification;
using appkit::NotificationCenter;

TEST(NotificationCenter, MatchesByNameAndObjectAndCarriesUserInfo) {
  NotificationCenter nc;
  int sender = 0, other = 0;
  std::vector<std::string> heard;
  nc.addObserver(nullptr, "open", nullptr, [&](const Notification& n) {
    heard.push_back("any:" + n.value<std::string>("file"));
  });
  nc.addObserver(nullptr, "open", &sender, [&](const Notification&) { heard.push_back("sender"); });
  // An empty name matches any name, so this one also hears "close".
  nc.addObserver(nullptr, "", nullptr, [&](const Notification& n) { heard.push_back("all:" + n.name); });

  nc.post("open", &other, {{"file", std::string("a.png")}});
  nc.post("open", &sender, {{"file", 3}});  // wrong type: the fallback
  nc.post("close");
  // Within one post the handlers run in the order they were added. The first post comes from
  // other, so "sender" is missing there.
  EXPECT_EQ(heard, (std::vector<std::string>{"any:a.png", "all:open", "any:", "sender", "all:open", "all:close"}));
}

TEST(NotificationCenter, RemovalInsideAHandlerStopsLaterObserversOfTheSameOwner) {
  NotificationCenter nc;
  int owner = 0;
  int first = 0, second = 0;
  nc.addObserver(&owner, "tick", nullptr, [&](const Notification&) {
    ++first;
    // Runs while the first "tick" is still being delivered, so the second observer must be skipped
    // in that same post.
    nc.removeObserversOf(&owner);
  });
  nc.addObserver(&owner, "tick", nullptr, [&](const Notification&) { ++second; });
  nc.post("tick");
  nc.post("tick");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST(NotificationCenter, PostsFromWorkerThreadsAreDeliveredOnThePostingThread) {
  NotificationCenter nc;
  std::atomic<int> count{0};
  std::atomic<bool> wrongThread{false};
  // Each thread has its own copy. Workers set theirs to 1 to 4, so a handler run on the main
  // thread would read 0 and mismatch.
  thread_local int tag = 0;
  nc.addObserver(nullptr, "progress", nullptr, [&](const Notification& n) {
    if (n.value<int>("tag") != tag) wrongThread = true;
    ++count;
  });
  std::vector<std::thread> workers;
  for (int w = 1; w <= 4; ++w) {
    workers.emplace_back([&, w] {
      tag = w;
      for (int i = 0; i < 100; ++i) nc.post("progress", nullptr, {{"tag", w}});
    });
  }
  // Observers come and go while the workers post.
  for (int i = 0; i < 100; ++i) nc.removeObserver(nc.addObserver(nullptr, "progress", nullptr, [](auto&) {}));
  // Joining first makes the total final: 4 workers times 100 posts is 400.
  for (auto& t : workers) t.join();
  EXPECT_EQ(count, 400);
  EXPECT_FALSE(wrongThread);
}

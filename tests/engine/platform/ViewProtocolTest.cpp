/*
 * Drives CCEGLViewProtocol without a window: TestView supplies the platform calls, the tests feed
 * in frame sizes and touches, and results are read from the getters, the delegate's log and the
 * director hook. The first fixture installs hook, autorelease pool and delegate before each test,
 * and removes hook and pool afterwards because they are shared beyond one view. The viewport and
 * scissor test runs on a separate GL fixture, since it reads the state back from OpenGL.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/foundation/CCSet.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/platform/DirectorBridge.h"
#include "engine/scene/CCTouch.h"
#include "tests/engine/platform/TouchRecorder.h"
#include "tests/support/GLTestFixture.h"

using namespace stage2d;

namespace {

struct TestView : CCEGLViewProtocol {
  void end() override {}
  bool isOpenGLReady() override { return true; }
  void swapBuffers() override {}
  void setIMEKeyboardState(bool) override {}
};

using platform_test::Delivery;
using RecordingDelegate = platform_test::TouchRecorder;

class ViewProtocolTest : public testing::Test {
 protected:
  void SetUp() override {
    director_bridge::Hooks hooks;
    // The lambda captures the fixture, so TearDown has to replace the hooks before the fixture is
    // destroyed.
    hooks.designResolutionChanged = [this](float w, float h) { directorSize = CCSize(w, h); ++directorUpdates; };
    director_bridge::setHooks(hooks);
    // Collects what is autoreleased during the test; the matching pop in TearDown releases it.
    CCPoolManager::sharedPoolManager()->push();
    view.setTouchDelegate(&delegate);
  }
  void TearDown() override {
    // Free every slot for the next test: the slots are process-wide.
    int ids[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    float xs[13] = {}, ys[13] = {};
    view.handleTouchesCancel(13, ids, xs, ys);
    CCPoolManager::sharedPoolManager()->pop();
    director_bridge::setHooks({});
  }
  TestView view;
  RecordingDelegate delegate;
  CCSize directorSize;
  int directorUpdates = 0;
};

}  // namespace

TEST_F(ViewProtocolTest, ResolutionPoliciesOnA1024x768Frame) {
  struct Case {
    ResolutionPolicy policy;
    float scaleX, scaleY;
    CCRect viewport;
    CCSize design;
  };
  // The side ratios are 1024 / 480 = 2.133 and 768 / 320 = 2.4. No-border takes the larger: 480 *
  // 2.4 = 1152, which overhangs by 128, so x is -64. Show-all takes the smaller: 320 * 2.133 =
  // 682.67, leaving 42.67 above and below. Fixed-height widens the design to 1024 / 2.4 = 426.67,
  // rounded up to 427, hence a viewport of 1024.8. Fixed-width gets 768 / 2.133 = 360 as its
  // height.
  const Case cases[] = {
      {kResolutionExactFit, 1024.f / 480, 768.f / 320, CCRect(0, 0, 1024, 768), CCSize(480, 320)},
      {kResolutionNoBorder, 2.4f, 2.4f, CCRect(-64, 0, 1152, 768), CCSize(480, 320)},
      {kResolutionShowAll, 1024.f / 480, 1024.f / 480, CCRect(0, 42.666f, 1024, 682.666f), CCSize(480, 320)},
      {kResolutionFixedHeight, 2.4f, 2.4f, CCRect(-0.4f, 0, 1024.8f, 768), CCSize(427, 320)},
      {kResolutionFixedWidth, 1024.f / 480, 1024.f / 480, CCRect(0, 0, 1024, 768), CCSize(480, 360)},
  };
  for (const Case& c : cases) {
    // The frame size comes first: setting it resets the design size to the frame, and the scales
    // are worked out from it in the next call.
    view.setFrameSize(1024, 768);
    view.setDesignResolutionSize(480, 320, c.policy);
    SCOPED_TRACE(c.policy);
    EXPECT_NEAR(view.getScaleX(), c.scaleX, 1e-3);
    EXPECT_NEAR(view.getScaleY(), c.scaleY, 1e-3);
    EXPECT_NEAR(view.getViewPortRect().origin.x, c.viewport.origin.x, 1e-2);
    EXPECT_NEAR(view.getViewPortRect().origin.y, c.viewport.origin.y, 1e-2);
    EXPECT_NEAR(view.getViewPortRect().size.width, c.viewport.size.width, 1e-2);
    EXPECT_NEAR(view.getViewPortRect().size.height, c.viewport.size.height, 1e-2);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, c.design.width);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, c.design.height);
    // The director hears the adjusted size, for example 427 and not 480 under fixed-height.
    EXPECT_FLOAT_EQ(directorSize.width, c.design.width);
  }
  // No-border crops: the visible part of the design area is centred.
  view.setFrameSize(1024, 768);
  view.setDesignResolutionSize(480, 320, kResolutionNoBorder);
  // 1024 / 2.4 = 426.67 design units fit the frame; half of the remaining 53.33 is cut off at the
  // left.
  EXPECT_NEAR(view.getVisibleSize().width, 426.67f, 1e-2);
  EXPECT_NEAR(view.getVisibleOrigin().x, 26.67f, 1e-2);
  // A zero side is refused without a word to the director; a new frame size keeps the scales.
  const int updates = directorUpdates;
  view.setDesignResolutionSize(0, 320, kResolutionShowAll);
  EXPECT_EQ(directorUpdates, updates);
  view.setFrameSize(800, 600);
  EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 800);
  // Still the no-border scale from above: scales change with the design resolution, not with the
  // frame.
  EXPECT_FLOAT_EQ(view.getScaleX(), 2.4f);
}

TEST_F(ViewProtocolTest, TouchesKeepASlotFromBeginToEnd) {
  view.setFrameSize(200, 200);
  view.setDesignResolutionSize(100, 100, kResolutionExactFit);  // scales 2
  int ids[] = {77, 77, 78};
  float xs[] = {50, 60, 70}, ys[] = {60, 60, 80};
  view.handleTouchesBegin(3, ids, xs, ys);  // the repeated id begins once
  ASSERT_EQ(delegate.log.size(), 1u);
  // Delivered ids are slot numbers, not the ids passed in: 77 gets slot 0 and 78 slot 1. The first
  // entry of the repeated id counts, so x is 50 / 2 = 25 and not 30.
  EXPECT_EQ(delegate.log[0].ids, (std::vector<int>{0, 1}));
  EXPECT_FLOAT_EQ(delegate.log[0].points[0].x, 25);
  EXPECT_FLOAT_EQ(delegate.log[0].points[0].y, 30);

  view.handleTouchesBegin(1, ids, xs, ys);  // already down: nothing delivered
  EXPECT_EQ(delegate.log.size(), 1u);
  int stranger[] = {99};
  view.handleTouchesMove(1, stranger, xs, ys);  // never began: nothing
  EXPECT_EQ(delegate.log.size(), 1u);
  view.handleTouchesEnd(1, stranger, xs, ys);  // an end is delivered even when empty
  ASSERT_EQ(delegate.log.size(), 2u);
  EXPECT_EQ(delegate.log[1].phase, 'e');
  EXPECT_TRUE(delegate.log[1].ids.empty());

  view.handleTouchesEnd(1, ids, xs, ys);  // id 77 frees slot 0
  int next[] = {80};
  view.handleTouchesBegin(1, next, xs, ys);
  // Slot 1 is still held by 78, so the new touch takes the freed slot 0.
  EXPECT_EQ(delegate.log.back().ids, (std::vector<int>{0}));
}

TEST_F(ViewProtocolTest, ASixthTouchIsDroppedAndCancelFreesSlots) {
  view.setFrameSize(100, 100);
  int ids[] = {10, 11, 12, 13, 14, 15};
  float xs[6] = {}, ys[6] = {};
  view.handleTouchesBegin(6, ids, xs, ys);
  ASSERT_EQ(delegate.log.size(), 1u);
  // There are five slots; the sixth id of the same call is left out and the other five are
  // delivered normally.
  EXPECT_EQ(delegate.log[0].ids.size(), 5u);
  view.handleTouchesCancel(6, ids, xs, ys);
  EXPECT_EQ(delegate.log.back().phase, 'c');
  EXPECT_EQ(delegate.log.back().ids.size(), 5u);
  // Id 15, the one dropped before, now finds a free slot.
  view.handleTouchesBegin(1, ids + 5, xs, ys);
  EXPECT_EQ(delegate.log.back().ids, (std::vector<int>{0}));
}

TEST_F(ViewProtocolTest, ViewNameIsCutToTheField) {
  view.setViewName(nullptr);
  view.setViewName("");
  EXPECT_STREQ(view.getViewName(), "");
  view.setViewName(std::string(60, 'n').c_str());
  // 60 characters go in and 49 come back, still zero-terminated.
  EXPECT_EQ(std::string(view.getViewName()), std::string(49, 'n'));
}

class ViewProtocolGLTest : public testgl::GLTestFixture {};

TEST_F(ViewProtocolGLTest, ViewportAndScissorInPointsUseScalesAndOrigin) {
  director_bridge::Hooks hooks;
  // Setting the design resolution calls this hook, and this fixture does not install one, so an
  // empty one is set first.
  hooks.designResolutionChanged = [](float, float) {};
  director_bridge::setHooks(hooks);
  TestView view;
  view.setFrameSize(220, 240);
  view.setDesignResolutionSize(100, 100, kResolutionShowAll);  // scale 2.2, viewport origin (0, 10)
  // Position and size are multiplied by 2.2 and the viewport origin is added to the position: x
  // 22, y 44 + 10 = 54, width 66, height 88.
  view.setViewPortInPoints(10, 20, 30, 40);
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[0], 22);
  EXPECT_EQ(vp[1], 54);
  EXPECT_EQ(vp[2], 66);
  EXPECT_EQ(vp[3], 88);
  glEnable(GL_SCISSOR_TEST);
  view.setScissorInPoints(10, 20, 30, 40);
  EXPECT_TRUE(view.isScissorEnabled());
  CCRect r = view.getScissorRect();
  // The rectangle comes back in points, while GL stores whole pixels, so half a point of
  // difference is accepted.
  EXPECT_NEAR(r.origin.x, 10, 0.5);
  EXPECT_NEAR(r.origin.y, 20, 0.5);
  EXPECT_NEAR(r.size.width, 30, 0.5);
  glDisable(GL_SCISSOR_TEST);
  director_bridge::setHooks({});
}

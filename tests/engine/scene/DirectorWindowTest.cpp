// The director in the engine's real window: a scene of real nodes drawn by the frame timer, checked by the
// pixels the screen shows.
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "engine/platform/CCApplication.h"
#include "engine/platform/CCDirectorCaller.h"
#include "engine/platform/CCEGLView.h"
#include "engine/platform/EAGLView.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayerColor.h"
#include "engine/scene/CCScheduler.h"
#include "engine/scene/CCScene.h"
#include "kits/appkit/Application.h"
#include "tests/engine/scene/EngineWindow.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/WaitFor.h"

// Last: X11's macros (None, Status...) would clash with names above.
#include <gdk/gdkx.h>

using namespace stage2d;

namespace {

constexpr float kDesignWidth = 480, kDesignHeight = 320;

// The application object the frame timer is reached through; it launches nothing of its own.
class QuietApplication : public CCApplication {
 public:
  bool applicationDidFinishLaunching() override { return true; }
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
};

using RGB = std::array<guchar, 3>;

bool isBlue(const RGB& p) { return p[0] < 60 && p[1] < 60 && p[2] > 190; }

class DirectorWindowTest : public testing::TestWithParam<float> {
 protected:
  void SetUp() override {
    zoom = GetParam();
    ASSERT_TRUE(engineWindow.open(kDesignWidth, kDesignHeight));
    view = engineWindow.view.get();
    // As the shell starts: the zoom first, then the director on the view with the view's own size.
    view->setFrameZoomFactor(zoom);
    ASSERT_TRUE(appkit::Application::shared().runUntil(
        [&] { return view->pixelWidth() == static_cast<int>(kDesignWidth * zoom); }, 30 * testsupport::waitScale()))
        << "the window did not take the zoomed size";
    synth::flush();

    director = CCDirector::sharedDirector();
    view->lockOpenGLContext();
    director->setOpenGLView(CCEGLView::sharedOpenGLView());
    director->setProjection(kCCDirectorProjection2D);
    director->setContentScaleFactor(1);
    CCEGLView::sharedOpenGLView()->setDesignResolutionSize(kDesignWidth, kDesignHeight, kResolutionNoBorder);
    director->setDisplayStats(true);
    view->unlockOpenGLContext();
  }

  void TearDown() override { engineWindow.closeWithDirector(director); }

  // A sprite of two texels, red left and green right, shown 80 x 40 points with its centre at (300, 200).
  CCSprite* twoColourSprite() {
    const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    auto* texture = new CCTexture2D();
    texture->initWithData(texels, kCCTexture2DPixelFormat_RGBA8888, 2, 1, CCSize(2, 1));
    texture->setAliasTexParameters();
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    texture->release();
    sprite->setScaleX(40);
    sprite->setScaleY(40);
    sprite->setPosition(CCPoint(300, 200));
    return sprite;
  }

  // The screen pixel at a point of the design, bottom-left origin.
  RGB at(const synth::ScreenShot& shot, float x, float y) const {
    return shot.at(static_cast<int>(x * zoom), shot.height() - 1 - static_cast<int>(y * zoom));
  }
  // How many screen pixels of a design rectangle (bottom-left origin) are not the layer's blue.
  int inkIn(const synth::ScreenShot& shot, float x0, float y0, float x1, float y1) const {
    int ink = 0;
    for (float y = y0; y < y1; y += 1 / zoom) {
      for (float x = x0; x < x1; x += 1 / zoom) ink += isBlue(at(shot, x, y)) ? 0 : 1;
    }
    return ink;
  }

  float zoom = 1;
  QuietApplication application;
  scenetest::EngineWindow engineWindow;
  EAGLView* view = nullptr;
  CCDirector* director = nullptr;
};

}  // namespace

TEST_P(DirectorWindowTest, EveryNodeOfTheSceneAndTheStatisticsReachTheScreen) {
  CCScene* scene = CCScene::create();
  scene->addChild(CCLayerColor::create(ccc4(0, 0, 255, 255)));
  scene->addChild(twoColourSprite());
  CCLabelTTF* label = CCLabelTTF::create("Quellane", "Arial", 40);
  label->setPosition(CCPoint(300, 90));
  scene->addChild(label);
  director->runWithScene(scene);

  // Real frames from the timer, and what they drew on the screen: the layer, the sprite, the statistics.
  EXPECT_TRUE(testsupport::waitFor("the scene and its statistics on the screen", [&](std::string& seen) {
    synth::ScreenShot now(view->canvas());
    if (!now.valid()) return false;
    seen = std::to_string(director->getTotalFrames()) + " frames, layer " + synth::rgbText(at(now, 440, 300)) +
           ", sprite " + synth::rgbText(at(now, 280, 200)) + ", statistics' ink " + std::to_string(inkIn(now, 0, 0, 60, 80));
    return director->getTotalFrames() >= 5 && director->getFrameRate() > 0 && isBlue(at(now, 440, 300)) &&
           at(now, 280, 200)[0] > 200 && inkIn(now, 0, 0, 60, 80) > 100;
  }));
  const unsigned frames = director->getTotalFrames();
  std::printf("director in the window at zoom %.1f: %u frames, %.1f frames per second measured\n", zoom, frames,
              director->getFrameRate());
  EXPECT_GE(frames, 5u) << "the frame timer drew no real frames";
  EXPECT_GT(director->getFrameRate(), 0.0f);

  synth::ScreenShot shot(view->canvas());
  ASSERT_TRUE(shot.valid());
  ASSERT_EQ(shot.width(), static_cast<int>(kDesignWidth * zoom));
  if (const char* dir = std::getenv("QUELLANE_TEST_SHOTS")) {
    shot.save((std::string(dir) + "/director-window-" + std::to_string(static_cast<int>(zoom * 10)) + ".png").c_str());
  }

  // The layer first, under everything else.
  EXPECT_TRUE(isBlue(at(shot, 440, 300)));
  EXPECT_TRUE(isBlue(at(shot, 200, 280)));
  // The sprite's two halves, each at its place (centre 300, 200; 80 x 40).
  const RGB red = at(shot, 280, 200), green = at(shot, 320, 200);
  EXPECT_GT(red[0], 200);
  EXPECT_LT(red[1], 60);
  EXPECT_LT(red[2], 60);
  EXPECT_LT(green[0], 60);
  EXPECT_GT(green[1], 200);
  EXPECT_LT(green[2], 60);
  EXPECT_TRUE(isBlue(at(shot, 300, 226))) << "the sprite reaches no further than its 40 points of height";
  // The label's ink around its centre.
  const CCSize labelSize = label->getContentSize();
  EXPECT_GT(inkIn(shot, 300 - labelSize.width / 2, 90 - labelSize.height / 2, 300 + labelSize.width / 2,
                  90 + labelSize.height / 2),
            100);
  // The statistics' ink in the bottom-left corner, and none just above it.
  EXPECT_GT(inkIn(shot, 0, 0, 60, 80), 100);
  EXPECT_EQ(inkIn(shot, 0, 160, 60, 200), 0);
}

TEST_P(DirectorWindowTest, AFrameAskedForAPartDrawsThatPartAloneAndTheViewKeepsTheRest) {
  director->setDisplayStats(false);  // the statistics change every frame: each frame would be whole
  CCScene* scene = CCScene::create();
  CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 255, 255));
  scene->addChild(layer);
  director->runWithScene(scene);
  const auto shows = [&](const char* what, bool leftRed, bool rightRed) {
    return testsupport::waitFor(what, [&](std::string& seen) {
      synth::ScreenShot now(view->canvas());
      if (!now.valid()) return false;
      const RGB left = at(now, 100, 160), right = at(now, 400, 160);
      seen = "left " + synth::rgbText(left) + ", right " + synth::rgbText(right);
      return (left[0] > 200) == leftRed && isBlue(left) != leftRed && (right[0] > 200) == rightRed &&
             isBlue(right) != rightRed;
    });
  };
  ASSERT_TRUE(shows("the blue layer", false, false));

  // The layer turns red, and the change is said to lie in the left half (a stroke's dabs say where they are):
  // the frame draws the left half; the right half keeps the blue of the frame before.
  {
    CCDirector::RedrawLimit limit;
    layer->setColor(ccc3(255, 0, 0));
    limit.limitTo(CCRect(0, 0, kDesignWidth / 2, kDesignHeight));
  }
  EXPECT_TRUE(shows("the left half red, the right still blue", true, false));
  int part[4] = {0, 0, 0, 0};
  EXPECT_TRUE(director->lastFramePart(part));
  EXPECT_LE(part[2], static_cast<int>(kDesignWidth / 2 * zoom) + 4);
  EXPECT_GE(part[2], static_cast<int>(kDesignWidth / 2 * zoom));

  // Work that does not say where it changed the view (no part given) draws the whole view.
  {
    CCDirector::RedrawLimit limit;
    layer->setColor(ccc3(250, 0, 0));
  }
  EXPECT_TRUE(shows("the whole layer red", true, true));
  EXPECT_FALSE(director->lastFramePart(part));
}

// Opaque widgets over the right half of the view (a pane beside the part the user sees): a frame owed whole
// draws the left half alone, and still counts as whole; once the whole view is seen again, all of it is drawn.
TEST_P(DirectorWindowTest, AWholeFrameDrawsOnlyThePartOfTheViewTheUserSees) {
  director->setDisplayStats(false);
  CCScene* scene = CCScene::create();
  CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 255, 255));
  scene->addChild(layer);
  director->runWithScene(scene);
  const int w = view->pixelWidth(), h = view->pixelHeight();
  // The framebuffer's pixel in the middle of the left and of the right half, red or not. The look changes
  // nothing and says so: a lock of unknown extent would owe the whole frame that is waited for below.
  const auto framebufferRed = [&](bool* left, bool* right) {
    view->lockOpenGLContext();
    view->describeLockedChange();
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, view->defaultFramebuffer());
    unsigned char l[4] = {}, r[4] = {};
    glReadPixels(w / 4, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, l);
    glReadPixels(w * 3 / 4, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, r);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
    view->unlockOpenGLContext();
    *left = l[0] > 200 && l[2] < 60;
    *right = r[0] > 200 && r[2] < 60;
  };
  const auto drawn = [&](const char* what, bool leftRed, bool rightRed) {
    return testsupport::waitFor(what, [&](std::string& seen) {
      bool left = false, right = false;
      framebufferRed(&left, &right);
      seen = std::string("left ") + (left ? "red" : "not red") + ", right " + (right ? "red" : "not red");
      return left == leftRed && right == rightRed;
    });
  };
  ASSERT_TRUE(drawn("the blue layer", false, false));

  view->setShownPart(appkit::Rect(0, 0, view->pixelWidth() / 2.0 / view->scaleFactor(),
                                  view->pixelHeight() / static_cast<double>(view->scaleFactor())));
  ASSERT_TRUE(drawn("the blue layer over the part seen", false, false));
  layer->setColor(ccc3(255, 0, 0));  // a change of unknown extent: owed whole
  EXPECT_TRUE(drawn("the part seen red, the hidden half left blue", true, false));
  int part[4] = {0, 0, 0, 0};
  EXPECT_TRUE(director->lastFrameWasWhole());
  EXPECT_TRUE(director->lastFramePart(part));
  EXPECT_EQ(part[0], 0);
  EXPECT_EQ(part[2], w / 2);
  EXPECT_EQ(part[3], h);

  view->setShownPart(appkit::Rect(0, 0, 0, 0));
  EXPECT_TRUE(drawn("the whole view red once all of it is seen", true, true));
  EXPECT_TRUE(director->lastFrameWasWhole());
  EXPECT_FALSE(director->lastFramePart(part));
}

namespace {

// Once, inside a frame: a change that says it lies in a small part of the view.
class PartInsideAFrame : public CCObject {
 public:
  void update(float) override {
    {
      CCDirector::RedrawLimit limit;
      limit.limitTo(CCRect(0, 0, 10, 10));
    }
    CCDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
    done = true;
  }
  bool done = false;
};

}  // namespace

// GL work done under the view's lock between frames, which tells nobody what it changed (here the texels of the
// texture a sprite shows), makes the next frame draw the whole view, also after a frame inside which other work
// said which part it changed.
TEST_P(DirectorWindowTest, AChangeOfUnknownExtentIsShownAfterAFrameThatDrewAPart) {
  director->setDisplayStats(false);
  CCScene* scene = CCScene::create();
  scene->addChild(CCLayerColor::create(ccc4(0, 0, 255, 255)));
  CCSprite* sprite = twoColourSprite();
  scene->addChild(sprite);
  director->runWithScene(scene);
  const auto spriteShows = [&](const char* what, bool green) {
    return testsupport::waitFor(what, [&](std::string& seen) {
      synth::ScreenShot now(view->canvas());
      if (!now.valid()) return false;
      const RGB left = at(now, 280, 200);
      seen = "the sprite's left half " + synth::rgbText(left);
      return green ? left[1] > 200 && left[0] < 60 : left[0] > 200 && left[1] < 60;
    });
  };
  ASSERT_TRUE(spriteShows("the sprite red and green", false));

  PartInsideAFrame part;
  director->getScheduler()->scheduleUpdateForTarget(&part, 0, false);
  // The frame it ran in has ended by the time the main loop looks.
  ASSERT_TRUE(appkit::Application::shared().runUntil([&] { return part.done; }, 30 * testsupport::waitScale()));

  view->lockOpenGLContext();
  const unsigned char green[] = {0, 255, 0, 255, 0, 255, 0, 255};
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, sprite->getTexture()->getName());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, green);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  view->unlockOpenGLContext();
  EXPECT_TRUE(spriteShows("the sprite's new texels on the screen", true));
  director->getScheduler()->unscheduleUpdateForTarget(&part);
}

namespace {

// Content that changes on every tick of the scheduler: the layer takes the colour asked for, its blue a step
// up or down each tick.
class Flicker : public CCObject {
 public:
  explicit Flicker(CCLayerColor* layer) : layer_(layer) {}
  ~Flicker() override { CCDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this); }
  void update(float) override {
    ++ticks;
    layer_->setColor(ccc3(colour.r, colour.g, static_cast<GLubyte>(colour.b ^ (ticks & 1))));
  }
  ccColor3B colour = ccc3(0, 0, 255);
  long ticks = 0;

 private:
  CCLayerColor* layer_;
};

// The window's toplevel as the X server knows it: a window manager unmaps it for another workspace.
void setMappedByTheServer(stage2d::CCWindow& window, bool mapped) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window.gtkWindow()));
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdkWindow));
  if (mapped) XMapWindow(display, GDK_WINDOW_XID(gdkWindow));
  else XUnmapWindow(display, GDK_WINDOW_XID(gdkWindow));
  XFlush(display);
}

}  // namespace

// A view no window shows draws nothing, however its content changes, and the timer sleeps once nothing else is
// left to run; shown again, the window shows the content as it is now, over the whole view.
TEST_P(DirectorWindowTest, AViewThatCannotBeShownDrawsNothingAndIsWholeWhenShownAgain) {
  director->setDisplayStats(false);
  CCScene* scene = CCScene::create();
  CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 255, 255));
  scene->addChild(layer);
  director->runWithScene(scene);
  Flicker flicker(layer);
  director->getScheduler()->scheduleUpdateForTarget(&flicker, 0, false);
  const struct {
    const char* how;
    std::function<void(bool shown)> show;
  } cases[] = {
      {"the program hides its window", [&](bool shown) {
         if (shown) engineWindow.window->makeKeyAndOrderFront();
         else engineWindow.window->orderOut();
       }},
      {"the window manager unmaps the window", [&](bool shown) { setMappedByTheServer(*engineWindow.window, shown); }},
  };
  const ccColor3B colours[] = {ccc3(255, 0, 0), ccc3(0, 255, 0)};
  const auto shows = [&](const char* what, const ccColor3B& c) {
    return testsupport::waitFor(what, [&](std::string& seen) {
      synth::ScreenShot now(view->canvas());
      if (!now.valid()) return false;
      seen.clear();
      bool all = true;
      for (const auto& [x, y] : {std::pair<float, float>{5, 5}, {475, 5}, {240, 160}, {5, 315}, {475, 315}}) {
        const RGB p = at(now, x, y);
        seen += synth::rgbText(p) + " ";
        all = all && std::abs(p[0] - c.r) < 30 && std::abs(p[1] - c.g) < 30 && std::abs(p[2] - c.b) < 30;
      }
      return all;
    });
  };
  ASSERT_TRUE(shows("the blue layer", ccc3(0, 0, 255)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].how);
    cases[i].show(false);
    ASSERT_TRUE(appkit::Application::shared().runUntil([&] { return !view->canShowFrames(); },
                                                        30 * testsupport::waitScale()));
    const long flushed = view->flushedFrames(), presented = view->presentedFrames();
    const unsigned frames = director->getTotalFrames();
    flicker.colour = colours[i];
    const long ticks = flicker.ticks;
    ASSERT_TRUE(appkit::Application::shared().runUntil([&] { return flicker.ticks >= ticks + 10; },
                                                        30 * testsupport::waitScale()))
        << "the content's clock stopped";
    EXPECT_EQ(view->flushedFrames(), flushed);
    EXPECT_EQ(view->presentedFrames(), presented);
    EXPECT_EQ(director->getTotalFrames(), frames);
    // Nothing left to run: the timer sleeps rather than waking for a view no window shows.
    director->getScheduler()->unscheduleUpdateForTarget(&flicker);
    EXPECT_TRUE(appkit::Application::shared().runUntil(
        [&] { return CCDirectorCaller::sharedDirectorCaller()->isAsleep(); }, 30 * testsupport::waitScale()));
    EXPECT_EQ(director->getTotalFrames(), frames);

    cases[i].show(true);
    EXPECT_TRUE(shows("the content of now over the whole view", colours[i]));
    EXPECT_GT(director->getTotalFrames(), frames);
    int part[4] = {0, 0, 0, 0};
    EXPECT_FALSE(director->lastFramePart(part));
    director->getScheduler()->scheduleUpdateForTarget(&flicker, 0, false);
  }
}

INSTANTIATE_TEST_SUITE_P(Zoom, DirectorWindowTest, testing::Values(1.0f, 1.5f),
                         [](const testing::TestParamInfo<float>& info) {
                           return info.param == 1.0f ? std::string("Unzoomed") : std::string("Zoomed1_5");
                         });

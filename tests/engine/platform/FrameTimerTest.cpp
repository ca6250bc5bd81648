/*
 * Checks the repeating timer that drives frames, the application object that starts it, and the
 * application's locale and path settings. An interval set on the application or on the director
 * caller is turned into a whole number of sixtieths of a second, and a new timer replaces the old
 * one. The caller is shared and made on demand, so tests end it before they finish to keep a
 * running timer out of the next one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/platform/CCApplication.h"
#include "engine/platform/CCDirectorCaller.h"
#include "engine/platform/CCFileUtils.h"
#include "kits/appkit/Timer.h"

using namespace stage2d;

namespace {

struct TestApp : CCApplication {
  bool launchResult = true;
  int launches = 0;
  bool applicationDidFinishLaunching() override {
    ++launches;
    return launchResult;
  }
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
};

// Asks first, because sharedDirectorCaller would otherwise make a new caller just to end it.
void endCaller() {
  if (CCDirectorCaller::hasSharedDirectorCaller()) CCDirectorCaller::sharedDirectorCaller()->end();
}

}  // namespace

TEST(FrameTimer, IntervalIsCountedInWholeSixtiethsOfASecond) {
  struct Case {
    double seconds;
    int frames;
    double period;
  };
  // 0.25 s is 15 sixtieths. 1/45 s is 1.33 sixtieths, which is cut to 1, so the timer runs at 1/60
  // s. The periods carry single-precision rounding, and the tolerance of 1e-9 is tight enough to
  // notice a double-precision 1/60.
  const Case cases[] = {
      {1.0 / 30, 2, 0.033333335}, {1.0 / 60, 1, 0.016666668}, {0.25, 15, 0.25}, {1.0 / 45, 1, 0.016666668},
  };
  for (const Case& c : cases) {
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    caller->setAnimationInterval(c.seconds);
    EXPECT_EQ(caller->interval(), c.frames) << c.seconds;
    EXPECT_NEAR(caller->timerPeriod(), c.period, 1e-9) << c.seconds;
    ASSERT_TRUE(caller->renderTimer());
    EXPECT_DOUBLE_EQ(caller->renderTimer()->interval(), caller->timerPeriod());
    EXPECT_TRUE(caller->renderTimer()->repeats());
  }
  endCaller();
}

TEST(FrameTimer, EveryChangeReplacesTheTimerSoOnlyTheLastLives) {
  CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
  std::vector<std::shared_ptr<appkit::Timer>> timers;
  for (double s : {1.0 / 30, 0.25, 1.0 / 60}) {
    caller->setAnimationInterval(s);
    // Holding a reference keeps each replaced timer alive, so its validity can still be asked
    // after the caller has let go of it.
    timers.push_back(caller->renderTimer());
  }
  caller->startMainLoop();
  timers.push_back(caller->renderTimer());
  for (size_t i = 0; i + 1 < timers.size(); ++i) EXPECT_FALSE(timers[i]->isValid()) << i;
  EXPECT_TRUE(timers.back()->isValid());
  EXPECT_EQ(caller->interval(), 1);

  // Ending stops the timer; a new caller starts with one frame and no timer.
  caller->end();
  EXPECT_FALSE(timers.back()->isValid());
  EXPECT_FALSE(CCDirectorCaller::hasSharedDirectorCaller());
  CCDirectorCaller* fresh = CCDirectorCaller::sharedDirectorCaller();
  EXPECT_EQ(fresh->interval(), 1);
  EXPECT_FALSE(fresh->renderTimer());
  fresh->startMainLoop();
  EXPECT_NEAR(fresh->renderTimer()->interval(), 0.016666668, 1e-9);
  endCaller();
}

TEST(CCApplication, RunStartsTheTimerOnlyWhenLaunchSucceeds) {
  // A caller left from an earlier test would make the check after the failed launch meaningless.
  endCaller();
  {
    TestApp app;
    EXPECT_EQ(CCApplication::sharedApplication(), &app);
    app.launchResult = false;
    // run returns 0 whether or not the launch succeeds, so the missing caller is what shows that
    // no timer was started.
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.launches, 1);
    EXPECT_FALSE(CCDirectorCaller::hasSharedDirectorCaller());
    app.launchResult = true;
    EXPECT_EQ(app.run(), 0);
    ASSERT_TRUE(CCDirectorCaller::hasSharedDirectorCaller());
    EXPECT_TRUE(CCDirectorCaller::sharedDirectorCaller()->renderTimer()->isValid());
    app.setAnimationInterval(1.0 / 30);
    EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->interval(), 2);
    EXPECT_EQ(app.getTargetPlatform(), 2);
  }
  // The application left its scope above, and its destruction clears the shared pointer.
  EXPECT_EQ(CCApplication::sharedApplication(), nullptr);
  endCaller();
}

TEST(CCApplication, LanguageCodesFromLocales) {
  const struct {
    const char* locale;
    ccLanguageCode code;
  } cases[] = {{"en_GB.UTF-8", kLanguageEnglish}, {"zh-Hans", kLanguageChinese}, {"pt_BR", kLanguagePortuguese},
               {"sv", kLanguageEnglish},          {"C", kLanguageEnglish},        {"ja_JP@x", kLanguageJapanese},
               {"ar", kLanguageArabic},           {"", kLanguageEnglish}};
  // Only the language part counts: region, encoding and modifier are ignored, as in ja_JP@x. Codes
  // without a match, such as sv and C, fall back to English.
  for (const auto& c : cases) EXPECT_EQ(CCApplication::languageCodeForLocale(c.locale), c.code) << c.locale;
}

TEST(CCApplication, ResourceRootGoesFirstAndScriptNamesUseForwardSlashes) {
  TestApp app;
  // Begins with default search paths, so the front entry checked below can only come from this
  // application; the purge at the end keeps these roots from later tests.
  CCFileUtils::purgeFileUtils();
  app.setResourceRootPath("/opt/res");
  EXPECT_EQ(app.getResourceRootPath(), "/opt/res/");
  EXPECT_EQ(CCFileUtils::sharedFileUtils()->getSearchPaths().front(), "/opt/res/");
  // A root that already ends in a slash doesn't get a second one.
  app.setResourceRootPath("/srv/");
  EXPECT_EQ(app.getResourceRootPath(), "/srv/");
  app.setStartupScriptFilename("scripts\\main\\start.lua");
  EXPECT_EQ(app.getStartupScriptFilename(), "scripts/main/start.lua");
  CCFileUtils::purgeFileUtils();
}

// The plug-in module and its controller: the module record, run and stop with the views made once, the help
// window and its setting, the private folder, and a stop or a destruction at any stage of a command chain
// after which nothing reaches the views.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "kits/appkit/UserDefaults.h"
#include "plugin/ImageMattingController.h"
#include "plugin/ImageMattingModule.h"
#include "plugin/PrivateFolder.h"
#include "tests/support/TempFolder.h"
#include "PluginDocumentFixture.h"

namespace {

using plugin::ImageMattingController;
using plugintest::serveFor;
using plugintest::serveUntil;
using namespace std::chrono_literals;

// The standard settings go to a folder of this test program's own (removed at exit).
struct ConfigHome {
  // This runs during static initialisation, before any test can ask for the standard settings. If
  // no folder could be made, the variable stays as it was.
  ConfigHome() : path(testsupport::makeTempFolder("quellane-plugin-config-XXXXXX")) {
    if (!path.empty()) setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  ~ConfigHome() { plugin::removeTreeWithoutFollowingLinks(path); }
  std::string path;
} g_configHome;

// The counts live outside the views and add up over every controller given the same record, so
// they can still be read after the views are gone.
struct ViewsRecord {
  int made = 0, connected = 0, attached = 0, detached = 0, help = 0;
  plugin::ScribbleSession* session = nullptr;
};

class StandInViews : public plugin::PluginViews {
 public:
  StandInViews(ViewsRecord& record, plugin::ResultViews* results) : record_(record), results_(results) {}
  plugin::ResultViews* resultViews() override { return results_; }
  void connect(plugin::ScribbleSession& session) override {
    ++record_.connected;
    record_.session = &session;
  }
  void attach() override { ++record_.attached; }
  void detach() override { ++record_.detached; }
  void showHelpWindow() override { ++record_.help; }

 private:
  ViewsRecord& record_;
  plugin::ResultViews* results_;
};

// The record is captured by reference and must outlive the controller. `made` counts calls of the
// factory, which shows whether a second run builds new views.
plugin::PluginViewsFactory StandIns(ViewsRecord& record, plugin::ResultViews* results = nullptr) {
  return [&record, results](ImageMattingController&, void*) {
    ++record.made;
    return std::make_unique<StandInViews>(record, results);
  };
}

TEST(PluginModule, TheRecordIsOneAndNullInstancesGetTheirFixedAnswers) {
  QV_PLUGIN_MODULE* first = getPlugin();
  QV_PLUGIN_MODULE* second = getPlugin();
  ASSERT_EQ(first, second);
  EXPECT_EQ(&createPluginImageMatting, first->pfnCreate);
  EXPECT_EQ(&getPluginNameImageMatting, first->pfnGetPluginName);

  EXPECT_EQ(-1, first->pfnDestroy(nullptr));
  EXPECT_EQ(-1, first->pfnRun(nullptr));
  EXPECT_EQ(-1, first->pfnStop(nullptr));
  EXPECT_EQ(-1, first->pfnUndo(nullptr, nullptr));
  EXPECT_EQ(-1, first->pfnRedo(nullptr, nullptr));
  EXPECT_EQ(-1, first->pfnPlay(nullptr, nullptr));
  // A null instance counts as active, unlike a newly created one, which is inactive until it is
  // run.
  EXPECT_TRUE(first->pfnIsActive(nullptr));
  EXPECT_EQ(nullptr, first->pfnGetVersion(nullptr));
  EXPECT_EQ(0, first->pfnGetPluginID(nullptr));
  EXPECT_EQ(nullptr, first->pfnGetPluginName(nullptr));

  // An instance can be created, run and stopped with neither a document nor a parent.
  void* instance = first->pfnCreate(nullptr, nullptr);
  ASSERT_NE(nullptr, instance);
  EXPECT_EQ(3, first->pfnGetPluginID(instance));
  EXPECT_STREQ("1.0", first->pfnGetVersion(instance));
  EXPECT_STREQ("Orvane", first->pfnGetPluginName(instance));
  EXPECT_FALSE(first->pfnIsActive(instance));
  EXPECT_EQ(0, first->pfnRun(instance));
  EXPECT_TRUE(first->pfnIsActive(instance));
  EXPECT_EQ(0, first->pfnStop(instance));
  EXPECT_FALSE(first->pfnIsActive(instance));
  EXPECT_EQ(0, first->pfnDestroy(instance));
}

TEST(ImageMattingController, ViewsAreMadeOnceAndTheHelpWindowShowsOncePerStartUnlessTurnedOff) {
  ViewsRecord record;
  {
    ImageMattingController controller(nullptr, nullptr, StandIns(record));
    // Construction alone makes no views; the factory waits for the first run.
    EXPECT_EQ(0, record.made);
    // Turned off; and a stop before the help window is due keeps it away as well.
    appkit::UserDefaults::standard().setBool(ImageMattingController::kHideHelpKey, true);
    controller.run();
    ASSERT_NE(nullptr, controller.session());
    serveFor(1000ms);
    appkit::UserDefaults::standard().setBool(ImageMattingController::kHideHelpKey, false);
    controller.run();
    controller.stop();
    serveFor(1000ms);
    EXPECT_EQ(0, record.help);

    // This is the first run with the setting off that lasts long enough for the help window. The
    // single showing belongs to the whole process, so an earlier test that let it appear would
    // make this count fail.
    controller.run();
    serveFor(1000ms);
    controller.stop();
    controller.run();
    serveFor(1000ms);
    // Four runs attach four times and two stops detach twice, while the views are made and
    // connected once. Of the four runs, the first had help turned off, the second was stopped
    // early, the third showed it and the fourth found it already shown.
    EXPECT_EQ(std::vector<int>({1, 1, 4, 2, 1}),
              std::vector<int>({record.made, record.connected, record.attached, record.detached, record.help}));
    EXPECT_EQ(controller.session(), record.session);
  }
  {
    // Another document's controller in the same start does not show it again.
    ImageMattingController controller(nullptr, nullptr, StandIns(record));
    // The record is shared with the first controller, so the expected 1 is the earlier showing
    // carried over.
    controller.run();
    serveFor(1000ms);
    EXPECT_EQ(1, record.help);
  }
  // The settings outlast the test within this process, so the key is removed for the tests that
  // follow.
  appkit::UserDefaults::standard().removeKey(ImageMattingController::kHideHelpKey);
}

TEST(PrivateFolder, ItIsTheUsersAloneAndGoesWithoutFollowingTheLinksInIt) {
  doctest::TempDir outside;
  std::ofstream(outside.File("keep.txt")) << "keep";
  ASSERT_EQ(0, mkdir(outside.File("dir").c_str(), 0755));
  std::ofstream(outside.File("dir/inner.txt")) << "keep";
  std::string path;
  {
    // The factory may return null here because the controller is never run. The folder exists
    // without a run.
    ImageMattingController controller(nullptr, nullptr, [](ImageMattingController&, void*) { return nullptr; });
    path = controller.privateFolder();
    ASSERT_FALSE(path.empty());
    struct stat st;
    ASSERT_EQ(0, lstat(path.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(0700u, st.st_mode & 0777u);
    std::ofstream(path + "/photo.jpg") << "copy";
    ASSERT_EQ(0, mkdir((path + "/sub").c_str(), 0700));
    std::ofstream(path + "/sub/more.png") << "copy";
    // One link points to a file and the other, a level deeper, to a folder. A removal that
    // followed the second would delete inner.txt outside the private folder.
    ASSERT_EQ(0, symlink(outside.File("keep.txt").c_str(), (path + "/file-link").c_str()));
    ASSERT_EQ(0, symlink(outside.File("dir").c_str(), (path + "/sub/dir-link").c_str()));
  }
  struct stat st;
  // lstat looks at the path itself, so a failure means that not even a dangling link is left
  // there.
  EXPECT_NE(0, lstat(path.c_str(), &st));
  EXPECT_EQ(0, lstat(outside.File("keep.txt").c_str(), &st));
  EXPECT_EQ(0, lstat(outside.File("dir/inner.txt").c_str(), &st));
}

class ControllerDocumentTest : public plugintest::PluginDocumentTest {
 protected:
  // A controller over the document with stand-in views whose results are recorded in `views`; a photo imported
  // and settled, blur mode 1 and a brush.
  std::unique_ptr<ImageMattingController> RunWithPhoto() {
    // A test may call this several times, and ends logged for an earlier controller would satisfy
    // the wait below at once.
    log.clear();
    auto controller = std::make_unique<ImageMattingController>(h, nullptr, StandIns(record, &views));
    controller->run();
    plugin::ScribbleSession* s = controller->session();
    s->setViewFrame(kDisplayWidth, kDisplayHeight);
    // The session exists only after run, and the log must be attached before the import to see all
    // of its commands.
    log.attach(s->processor());
    const std::string file = WritePhoto("disc.png", 120, 90, std::vector<uint8_t>(120 * 90 * 4, 200),
                                        imageio::EncodeFormat::Png);
    EXPECT_EQ(0, s->importImage(file));
    // Commands 11 and 7 must both have ended before the marking settings change, so that a later
    // stroke starts from a settled import.
    EXPECT_TRUE(serveUntil([&] { return log.hasEnded(11) && log.hasEnded(7); }));
    s->marking().setBlurMode(1);
    s->marking().changeColor(plugin::kSubjectColour);
    s->marking().changeBrush("pen_1.bru");
    return controller;
  }
  void Scribble(ImageMattingController& controller) {
    plugin::ScribbleInput& input = controller.session()->input();
    input.mouseDown(At(-20, 0));
    input.mouseDragged(At(20, 0));
    input.mouseUp(At(20, 0));
  }
  ViewsRecord record;
};

TEST_F(ControllerDocumentTest, AfterAStopOrADestructionAtAnyStageNothingReachesTheViews) {
  {
    auto controller = RunWithPhoto();
    // The import may already have caused blurs, so the wait below is relative: with 2 counted
    // here, it waits for the third.
    const int blurs = int(views.count("blur-fast") + views.count("blur-full"));
    views.hold(true);  // the chain's first blur holds the worker until released
    Scribble(*controller);
    views.waitForBlurs(blurs + 1);  // the new chain's first blur (9)
    // The release needs its own thread because this one is inside stop() while the worker is still
    // held in the blur. Were stop() to wait for the worker, a release placed after it would never
    // be reached.
    std::thread release([&] {
      std::this_thread::sleep_for(50ms);
      views.hold(false);
    });
    controller->stop();
    release.join();
    EXPECT_TRUE(controller->session()->processor().isEndThreadStatus());
    // Counting starts once stop() has returned. Serving the event loop afterwards gives anything
    // still queued the chance to show up as an extra event.
    const size_t seen = views.events().size();
    serveFor(300ms);
    EXPECT_EQ(seen, views.events().size());
    EXPECT_EQ(1, record.detached);
  }
  // The delays destroy the controller at different moments, from right after the stroke to 150 ms
  // into the work it started.
  for (auto delay : {0ms, 5ms, 40ms, 150ms}) {
    size_t seen = 0;
    {
      auto controller = RunWithPhoto();
      Scribble(*controller);
      serveFor(delay);
    }
    // `views` belongs to the fixture and outlives the controller, so it can be read after the
    // destruction and would still record a late call.
    seen = views.events().size();
    serveFor(50ms);
    EXPECT_EQ(seen, views.events().size()) << delay.count() << " ms";
  }
}

// The module itself, seen through its own functions: what the registry created is what it runs, stops and
// destroys (once).
struct RegisteredModule {
  // The replacement functions below capture nothing, so they pass what they saw to the test
  // through this global.
  void* created = nullptr;
  std::vector<void*> destroyed;
};
RegisteredModule g_registered;

TEST_F(ControllerDocumentTest, TheDocumentsRegistryCreatesRunsStopsAndDestroysIt) {
  g_registered = RegisteredModule{};
  // The module record is copied, so the shared one keeps its own functions and the replacements
  // can forward to them.
  QV_PLUGIN_MODULE module = *getPlugin();
  module.pfnCreate = [](void* document, void* parent) {
    return g_registered.created = getPlugin()->pfnCreate(document, parent);
  };
  module.pfnDestroy = [](void* instance) {
    g_registered.destroyed.push_back(instance);
    return getPlugin()->pfnDestroy(instance);
  };
  ASSERT_EQ(0, DWD_RegisterPlugin(h, module, nullptr));
  ASSERT_NE(nullptr, g_registered.created);
  EXPECT_FALSE(getPlugin()->pfnIsActive(g_registered.created));
  // The registry is addressed by the plug-in's ID, the same 3 that pfnGetPluginID returns.
  DWD_RunPlugin(h, 3);
  EXPECT_TRUE(getPlugin()->pfnIsActive(g_registered.created)) << "run reached the instance create returned";
  DWD_StopPlugin(h, 3);
  EXPECT_FALSE(getPlugin()->pfnIsActive(g_registered.created));
  DWD_UnregisterPlugin(h, 3);
  EXPECT_EQ(std::vector<void*>{g_registered.created}, g_registered.destroyed);
  // A second unregistration of the same ID must not destroy the instance again, so the list keeps
  // its one entry.
  DWD_UnregisterPlugin(h, 3);
  EXPECT_EQ(1u, g_registered.destroyed.size());
}

}  // namespace

// The program started in process through the controller's launch: the real window with its title strip and
// GL view showing the working document, the document's files (save, open, import) and the working copy's
// treatment after an orderly and an unclean end.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "app/AppController.h"
#include "document/DocumentFiles.h"
#include "editor/ManageFile.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/Menu.h"
#include "kits/appkit/MenuItem.h"
#include "kits/appkit/Screen.h"
#include "kits/appkit/ViewFileDrop.h"
#include "tests/app/AppTestSupport.h"

using app::AppController;
using app::WorkingCopyStart;

namespace {

const std::array<guchar, 3> kRed{230, 20, 20}, kBlue{20, 40, 220};

class AppStartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new std::string(apptest::usePrivateFolders("app-start-XXXXXX"));
    ASSERT_TRUE(appkit::Application::shared().initialize()) << "needs a display";
  }
  static void TearDownTestSuite() {
    testsupport::removeTree(*root_);
    delete root_;
  }

  void SetUp() override { ASSERT_TRUE(start(WorkingCopyStart::Fresh)); }
  void TearDown() override {
    if (controller) controller->shutdown();
    controller.reset();
  }

  bool start(WorkingCopyStart how) {
    controller = std::make_unique<AppController>();
    std::string error;
    const bool ok = controller->launch(how, &error);
    EXPECT_TRUE(ok) << error;
    apptest::runFrames(0.3);
    return ok;
  }
  void restart(WorkingCopyStart how) {
    controller->shutdown();
    controller.reset();
    ASSERT_TRUE(start(how));
  }

  DWD_HANDLE doc() { return controller->drawView()->document(); }
  int layers() { return DWD_Layer_GetCount(doc()); }
  std::string path(const std::string& name) { return *root_ + "/" + name; }
  // Shows the document after a change: the layers reload and the frames hand their cells over.
  void settle() {
    DWD_StartRefreshing(doc());
    apptest::runFrames(1.0);
  }

  static std::string* root_;
  std::unique_ptr<AppController> controller;
};
std::string* AppStartTest::root_ = nullptr;

TEST_F(AppStartTest, WindowHoldsTheCanvasUnderADarkTitleStripAndShowsAnImportedPicture) {
  // The shell's own canvas: the plug-in's views are taken off it.
  ASSERT_EQ(0, DWD_StopPlugin(doc(), AppController::kBackgroundBlurPlugin));
  appkit::Window* window = controller->window();
  ASSERT_TRUE(window->isVisible());
  const int w = controller->glView()->pixelWidth(), h = controller->glView()->pixelHeight();
  const appkit::Rect work = appkit::screenVisibleFrame();
  // Four fifths of the work area, the canvas no larger than the 2048 display texture.
  EXPECT_NEAR(w, static_cast<int>(work.size.width * 4 / 5), 2);
  EXPECT_LE(w, 2048);
  EXPECT_LE(h, 2048);
  EXPECT_GT(h, static_cast<int>(work.size.height * 4 / 5) - 80);
  EXPECT_EQ(controller->glView()->frameZoomFactor(), 1.0f);

  // A picture dropped on the view comes in as a layer centred on the view; a drop of two files is ignored.
  const std::string picture = path("red.png");
  ASSERT_TRUE(apptest::writePicture(picture, 300, 200, kRed, kBlue, 60));
  const int before = layers();
  EXPECT_TRUE(controller->glView()->performDragOperation({picture, picture}));
  EXPECT_EQ(layers(), before);
  ASSERT_TRUE(controller->glView()->performDragOperation({picture}));
  EXPECT_EQ(layers(), before + 1);
  EXPECT_EQ(appkit::ViewFileDrop::pathsFromUriList("file:///tmp/a%20b.png\r\nhttp://x/y.png\r\n"),
            std::vector<std::string>{"/tmp/a b.png"});
  settle();
  synth::ScreenShot shot(controller->glView()->widget());
  // Kept for a look at what the user saw.
  shot.save((std::string(g_get_tmp_dir()) + "/quellane-app-start.png").c_str());
  EXPECT_TRUE(apptest::near(shot.at(w / 2, h / 2), kBlue)) << "the picture's middle at the view's centre";
  EXPECT_TRUE(apptest::near(shot.at(w / 2 - 100, h / 2), kRed));
  EXPECT_TRUE(apptest::near(shot.at(w / 2 + 100, h / 2 + 70), kRed));
  EXPECT_FALSE(apptest::near(shot.at(w / 2 + 200, h / 2), kRed)) << "nothing beyond the picture's edge";
  EXPECT_FALSE(apptest::near(shot.at(10, 10), kRed));
  EXPECT_TRUE(controller->drawView()->doesNeedSave());
}

TEST_F(AppStartTest, TheMainMenuLeavesRoomForThePlugInAndItsItemsReachTheDocument) {
  appkit::Menu* bar = controller->mainMenu();
  ASSERT_EQ(appkit::Menu::mainMenu().get(), bar);
  std::vector<std::string> titles;
  for (int i = 0; i < bar->numberOfItems(); ++i) titles.push_back(bar->itemAtIndex(i)->title());
  // The running plug-in put its File and View menus where the shell left room for them.
  EXPECT_EQ(titles, (std::vector<std::string>{"Quellane", "Edit", "File", "Document", "View", "Window", "Help"}));
  auto item = [&](int menu, const std::string& title) { return bar->itemAtIndex(menu)->submenu()->itemWithTitle(title); };
  EXPECT_EQ(bar->itemAtIndex(1)->submenu()->itemAtIndex(0)->title(), "Import Image…");
  for (const char* t : {"About Quellane", "Hide Quellane", "Quit Quellane"}) EXPECT_TRUE(item(0, t)) << t;
  EXPECT_TRUE(item(3, "Save") && item(3, "Save As…"));
  EXPECT_TRUE(item(6, "Quellane Help"));
  // None of the shell's items takes a key of the plug-in's own items.
  const std::vector<std::string> pluginItems{"Undo", "Redo", "Copy to Clipboard", "Paste"};
  for (int m = 0; m < bar->numberOfItems(); ++m) {
    if (titles[m] == "File" || titles[m] == "View") continue;
    const auto& menu = bar->itemAtIndex(m)->submenu();
    for (int i = 0; i < menu->numberOfItems(); ++i) {
      if (std::find(pluginItems.begin(), pluginItems.end(), menu->itemAtIndex(i)->title()) != pluginItems.end()) continue;
      const std::string key = menu->itemAtIndex(i)->keyEquivalent();
      for (const char* taken : {"o", "s", "z", "Z", "c", "v", "-", "+", "0", "1"}) EXPECT_NE(key, taken);
    }
  }

  // The pans move the view by 10 document units; the layers reload half a second later.
  int l0, t0, w0, h0, l1, t1, w1, h1;
  controller->drawView()->getPos(&l0, &t0, &w0, &h0);
  ASSERT_TRUE(item(5, "Move Canvas Left")->performAction());
  ASSERT_TRUE(item(5, "Move Canvas Up")->performAction());
  controller->drawView()->getPos(&l1, &t1, &w1, &h1);
  EXPECT_EQ(l1, l0 + 10);
  EXPECT_EQ(t1, t0 + 10);
  EXPECT_EQ(w1, w0);

  int quits = 0;
  controller->setTerminateHandler([&] { ++quits; });
  ASSERT_TRUE(item(0, "Quit Quellane")->performAction());
  EXPECT_EQ(quits, 1);
}

TEST_F(AppStartTest, ThePlugInIsRegisteredWithEveryDocumentTheViewOpens) {
  ASSERT_TRUE(controller->drawView()->isPluginRegistered());
  controller->setSavePathChooser([&] { return path("plugged.qvdb"); });
  controller->saveAsButtonPressed();
  ASSERT_TRUE(controller->openFile(path("plugged.qvdb")));
  EXPECT_TRUE(controller->drawView()->isPluginRegistered());
  controller->drawView()->newImage();
  EXPECT_TRUE(controller->drawView()->isPluginRegistered());
}

TEST_F(AppStartTest, SaveAsThenSaveWithoutPanelThenOpenBringsTheSameLayersBack) {
  ASSERT_TRUE(apptest::writePicture(path("a.png"), 120, 80, kRed));
  ASSERT_TRUE(controller->openFile(path("a.png")));
  const int saved = layers();
  int panels = 0;
  controller->setSavePathChooser([&] {
    ++panels;
    return path("beach.v2");
  });
  controller->saveAsButtonPressed();
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(controller->documentTitle(), "beach");
  EXPECT_FALSE(controller->drawView()->doesNeedSave());
  EXPECT_EQ(std::string(controller->drawView()->getSaveFilePath()), path("beach.v2.qvdb"));
  char why[256];
  EXPECT_EQ(DWD_CheckDocumentFile(path("beach.v2.qvdb").c_str(), why, sizeof why), 0) << why;

  // A second Save writes to the same file without a panel.
  ASSERT_TRUE(controller->openFile(path("a.png")));
  controller->saveButtonPressed();
  EXPECT_EQ(panels, 1);
  const int savedAgain = layers();
  EXPECT_EQ(savedAgain, saved + 1);

  controller->drawView()->newImage();
  ASSERT_LT(layers(), savedAgain);
  ASSERT_TRUE(controller->openFile(path("beach.v2.qvdb")));
  EXPECT_EQ(layers(), savedAgain);
  EXPECT_EQ(controller->documentTitle(), "beach");
  EXPECT_FALSE(controller->drawView()->doesNeedSave());
}

TEST_F(AppStartTest, FilesThatAreNoDocumentAreRefusedAndTheWorkingDocumentStays) {
  ASSERT_TRUE(apptest::writePicture(path("b.png"), 64, 64, kRed));
  ASSERT_TRUE(controller->openFile(path("b.png")));
  const int before = layers();
  DWD_HANDLE handle = doc();

  controller->setSavePathChooser([&] { return path("whole.qvdb"); });
  controller->saveAsButtonPressed();
  const std::string whole = testsupport::readFile(path("whole.qvdb"));
  ASSERT_GT(whole.size(), 8192u);
  std::ofstream(path("truncated.qvdb"), std::ios::binary) << whole.substr(0, whole.size() / 2);
  std::ofstream(path("notes.qvdb")) << "not a document\n";
  mkdir(path("folder.qvdb").c_str(), 0700);

  for (const char* name : {"truncated.qvdb", "notes.qvdb", "folder.qvdb", "missing.qvdb"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(controller->openFile(path(name)));
    EXPECT_EQ(doc(), handle) << "the working document was not replaced";
    EXPECT_EQ(layers(), before);
  }
  EXPECT_FALSE(controller->openFile(path("notes.txt")));
}

TEST_F(AppStartTest, ASaveThatCannotWriteKeepsTheOldFileTheFlagAndTheTitle) {
  ASSERT_TRUE(apptest::writePicture(path("c.png"), 64, 64, kRed));
  controller->setSavePathChooser([&] { return path("kept.qvdb"); });
  controller->saveAsButtonPressed();
  const std::string old = testsupport::readFile(path("kept.qvdb"));
  ASSERT_FALSE(old.empty());
  ASSERT_TRUE(controller->openFile(path("c.png")));
  ASSERT_TRUE(controller->drawView()->doesNeedSave());

  // A folder where the file should go: nothing can be written there, whoever runs the test.
  mkdir(path("dir.qvdb").c_str(), 0700);
  EXPECT_FALSE(controller->saveDocumentTo(path("dir.qvdb")));
  EXPECT_TRUE(controller->drawView()->doesNeedSave());
  EXPECT_EQ(std::string(controller->drawView()->getSaveFilePath()), path("kept.qvdb"));
  EXPECT_EQ(controller->documentTitle(), "kept");
  EXPECT_FALSE(controller->lastError().empty());
  // The working copy itself is never a target.
  EXPECT_FALSE(controller->saveDocumentTo(controller->drawView()->getTempFilePath()));
  EXPECT_EQ(testsupport::readFile(path("kept.qvdb")), old);
}

TEST_F(AppStartTest, WorkIsRecoveredAfterAnUncleanEndAndDroppedAfterAnOrderlyOne) {
  ASSERT_TRUE(apptest::writePicture(path("d.png"), 64, 64, kRed));
  ASSERT_TRUE(controller->openFile(path("d.png")));
  const int withPicture = layers();

  restart(WorkingCopyStart::Recover);
  EXPECT_EQ(layers(), withPicture);
  EXPECT_TRUE(controller->drawView()->doesNeedSave()) << "recovered work is not saved anywhere";

  restart(WorkingCopyStart::Fresh);
  EXPECT_LT(layers(), withPicture);

  // A damaged copy left behind is put aside, not deleted, and a new document opens.
  const std::string copy = controller->drawView()->getTempFilePath();
  controller->shutdown();
  controller.reset();
  std::ofstream(copy, std::ios::binary | std::ios::trunc) << std::string(5000, 'x');
  ASSERT_TRUE(start(WorkingCopyStart::Recover));
  const std::string aside = controller->drawView()->damagedCopyPath();
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(testsupport::readFile(aside), std::string(5000, 'x'));
  EXPECT_GE(layers(), 1);
}

}  // namespace

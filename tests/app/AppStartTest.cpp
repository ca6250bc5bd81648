// The program started in process through the controller's launch: the real window with its title strip and
// GL view showing the working document, the document's files (save, open, import) and the working copy's
// treatment after an orderly and an unclean end.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "app/AppController.h"
#include "app/WorkingCopyRecord.h"
#include "document/Database.h"
#include "document/DocumentHandle.h"
#include "document/DocumentIdentity.h"
#include "document/PaintCanvas.h"
#include "document/DocumentFiles.h"
#include "document/DocumentSettings.h"
#include "editor/ManageFile.h"
#include "editor/Bridges.h"
#include "editor/ToolPanel.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCArray.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/Cursor.h"
#include "kits/appkit/MainThread.h"
#include "kits/appkit/Menu.h"
#include "kits/appkit/MenuItem.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/Screen.h"
#include "kits/appkit/Trace.h"
#include "kits/appkit/UriList.h"
#include "tests/app/AppTestSupport.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/support/FullDisk.h"
#include "tests/support/WaitFor.h"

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
  // A line across the active layer at the height y, and whether one shows there.
  void line(int y) {
    DWD_BeginOneStroke(doc());
    for (int x = -60; x <= 60; x += 10) DWD_StrokeTo(doc(), controller->drawView()->brush(), 0xFF, x, y, 1.0f, 0.02f);
    DWD_EndOneStroke(doc());
  }
  bool shows(int y) {
    unsigned char px[4 * 4 * 4] = {};
    DWD_PaintLayer_CopyToContinuousMemory(doc(), DWD_Layer_GetActive(doc()), DW_RECT{-2, y - 2, 4, 4}, px);
    return px[(2 * 4 + 2) * 4 + 3] > 100;
  }
  std::string path(const std::string& name) { return *root_ + "/" + name; }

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
  // Four fifths of the work area.
  EXPECT_NEAR(w, static_cast<int>(work.size.width * 4 / 5), 2);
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
  EXPECT_EQ(appkit::pathsFromUriList("file:///tmp/a%20b.png\r\nhttp://x/y.png\r\n"),
            std::vector<std::string>{"/tmp/a b.png"});
  // The layers reload and the frames hand their cells over.
  DWD_StartRefreshing(doc());
  EXPECT_TRUE(testsupport::waitFor("the picture on the canvas", [&](std::string& seen) {
    synth::ScreenShot now(controller->glView()->widget());
    seen = "centre " + synth::rgbText(now.at(w / 2, h / 2)) + ", left of it " + synth::rgbText(now.at(w / 2 - 100, h / 2));
    return apptest::near(now.at(w / 2, h / 2), kBlue) && apptest::near(now.at(w / 2 - 100, h / 2), kRed);
  }));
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

TEST_F(AppStartTest, TheEngineSidesBridgesReachTheTitleTooltipsTrackingAreasAndCursor) {
  app::CIEAGLView* view = controller->glView();
  GtkWidget* area = view->eventWidget();
  bridge::setWindowTitle("beach");
  EXPECT_EQ(controller->documentTitle(), "beach");

  // A key holds one tooltip rectangle; showing nothing removes it.
  bridge::refreshToolTipArea(7, 1, 10, 20, 100, 50, "Brush size");
  bridge::refreshToolTipArea(7, 1, 10, 300, 100, 50, "Brush opacity");
  EXPECT_EQ(view->toolTips().count(), 1u);
  EXPECT_EQ(view->toolTips().textAt({20, 310}), "Brush opacity");
  EXPECT_EQ(view->toolTips().textAt({20, 30}), "");
  bridge::refreshToolTipArea(7, 0, 0, 0, 0, 0, "");
  EXPECT_EQ(view->toolTips().count(), 0u);

  // Over the canvas the tool's cursor, over a keyed strip the arrow; the pointer moves through GDK's queue.
  bridge::removeMouseTrackingArea("PropertyBar");
  auto shown = [&] { return appkit::Cursor::shownOn(area); };
  bridge::setDauberyState("kDauberyStateText");
  ASSERT_NE(shown(), nullptr);
  EXPECT_EQ(shown(), view->cursorForState(5)->gdkCursor());
  const int h = view->getHeight();
  bridge::addMouseTrackingArea("Strip", 0, static_cast<float>(h - 60), 400, 60);  // along the top edge
  guint32 t = 1000;
  // The pointer's moves handed to the view as the toolkit delivers them (GDK would hold a lone synthesized
  // motion back until some other event comes).
  auto moveTo = [&](double x, double yFromTop, const std::shared_ptr<const appkit::Cursor>& expected) {
    GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
    e->motion.window = GDK_WINDOW(g_object_ref(synth::eventWindowOf(area)));
    e->motion.time = t += 20;
    e->motion.x = x;
    e->motion.y = yFromTop;
    gdk_event_set_device(e, synth::pointer());
    view->handleGdkEvent(e);
    gdk_event_free(e);
    return shown() == expected->gdkCursor();
  };
  EXPECT_TRUE(moveTo(100, 300, view->cursorForState(5)));
  EXPECT_TRUE(moveTo(100, 30, view->arrowCursor())) << "inside the strip";
  bridge::setDauberyState("kDauberyStateCanvasZoom");
  EXPECT_TRUE(moveTo(100, 300, view->cursorForState(6))) << "left the strip";
  EXPECT_TRUE(moveTo(120, 20, view->arrowCursor()));
  // Taking the strip away under the pointer gives the tool's cursor back; unknown keys and names change nothing.
  bridge::removeMouseTrackingArea("Strip");
  EXPECT_EQ(shown(), view->cursorForState(6)->gdkCursor());
  EXPECT_TRUE(view->trackingAreas().empty());
  bridge::removeMouseTrackingArea("never added");
  bridge::setDauberyState("kNoSuchState");
  EXPECT_EQ(view->glViewState(), 6);
  for (int which = 0; which <= 3; ++which) bridge::closePanel(which);
}

struct PressureLog : stage2d::CCObject {
  std::vector<float> values;
  void heard(stage2d::CCObject* pressure) {
    if (auto* f = dynamic_cast<stage2d::CCFloat*>(pressure)) values.push_back(f->getValue());
  }
};

TEST_F(AppStartTest, APenInRangePostsItsPressureWithEachTouchAndAMouseDoesNot) {
  GtkWidget* area = controller->glView()->eventWidget();
  PressureLog log;
  auto* centre = stage2d::CCNotificationCenter::sharedNotificationCenter();
  centre->addObserver(&log, callfuncO_selector(PressureLog::heard), "notificationTabletPressure", nullptr);
  auto proximity = [&](GdkEventType type) {
    GdkEvent* e = gdk_event_new(type);
    e->proximity.window = GDK_WINDOW(g_object_ref(synth::eventWindowOf(area)));
    e->proximity.time = GDK_CURRENT_TIME;
    gdk_event_set_device(e, synth::pointer());
    synth::put(e);
    synth::flush();
  };
  guint32 t = 5000;
  // A stroke, delivered, and time for a pressure that must not come (without a pen).
  auto stroke = [&] {
    synth::button(area, GDK_BUTTON_PRESS, 1, 200, 200, t += 20);
    synth::motion(area, 210, 205, t += 20, GDK_BUTTON1_MASK);
    synth::button(area, GDK_BUTTON_RELEASE, 1, 210, 205, t += 20, GDK_BUTTON1_MASK);
    synth::flush();
    apptest::runFrames(0.3);
  };
  stroke();
  EXPECT_TRUE(log.values.empty()) << "no pen";
  proximity(GDK_PROXIMITY_IN);
  stroke();
  EXPECT_TRUE(testsupport::waitFor("press, drag and release", [&](std::string& seen) {
    seen = std::to_string(log.values.size()) + " pressures";
    return log.values.size() == 3u;
  }));
  proximity(GDK_PROXIMITY_OUT);
  stroke();
  EXPECT_EQ(log.values.size(), 3u) << "a mouse posts none";
  centre->removeAllObservers(&log);
}

// The question shown over the window, if any: its headline, and its button with a label pressed as a user would.
GtkMessageDialog* shownQuestion() {
  GtkMessageDialog* found = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next)
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_MESSAGE_DIALOG(l->data);
  g_list_free(tops);
  return found;
}
std::string headline(GtkMessageDialog* dialog) { return apptest::alertHeadline(GTK_WIDGET(dialog)); }
void press(GtkMessageDialog* dialog, const std::string& label) {
  for (int response = 0; response < 3; ++response) {
    GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    if (b && label == gtk_button_get_label(GTK_BUTTON(b))) {
      gtk_button_clicked(GTK_BUTTON(b));
      apptest::runFrames(0.1);
      return;
    }
  }
  ADD_FAILURE() << "no button " << label;
}

TEST_F(AppStartTest, LaunchRunsTheMainViewAloneAtThirtyFramesASecond) {
  stage2d::CCDirector* director = stage2d::CCDirector::sharedDirector();
  EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
  stage2d::CCScene* scene = director->getRunningScene();
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(scene->getChildrenCount(), 1u);
  EXPECT_EQ(scene->getChildren()->objectAtIndex(0), static_cast<stage2d::CCObject*>(controller->mainView())) << "the scene's only child";
}

TEST_F(AppStartTest, TheShellsMenuItemsUndoTheDocumentLeaveFullScreenAndAskForARatingUntilAnswered) {
  appkit::Menu* bar = controller->mainMenu();
  auto item = [&](const std::string& menu, const std::string& title) -> std::shared_ptr<appkit::MenuItem> {
    for (int i = 0; i < bar->numberOfItems(); ++i)
      if (bar->itemAtIndex(i)->title() == menu) return bar->itemAtIndex(i)->submenu()->itemWithTitle(title);
    return nullptr;
  };
  // Undo and redo of the document reach the main view as the engine's notifications (the plug-in's Edit items
  // undo its marks).
  editortest::EngineRecorder heard({"notificationUndo", "notificationRedo"});
  ASSERT_TRUE(item("Document", "Undo Document Change"));
  ASSERT_TRUE(item("Document", "Undo Document Change")->performAction());
  ASSERT_TRUE(item("Document", "Redo Document Change")->performAction());
  EXPECT_EQ(heard.names(), (std::vector<std::string>{"notificationUndo", "notificationRedo"}));

  app::CIEAGLView* view = controller->glView();
  ASSERT_TRUE(item("Window", "Full Screen")->performAction());
  EXPECT_TRUE(view->isFullScreen());
  ASSERT_TRUE(item("Window", "Exit Full Screen")->performAction());
  EXPECT_FALSE(view->isFullScreen());
  ASSERT_TRUE(item("Window", "Exit Full Screen")->performAction());
  EXPECT_FALSE(view->isFullScreen()) << "leaving full screen is no toggle";
  apptest::runFrames(0.3);
  // Without a tool panel in the scene the canvas-drag tool's item changes nothing; with one it presses the
  // panel's canvas-drag button, which selects the tool.
  const app::tagDauberyState tool = controller->drawView()->getDauberyState();
  ASSERT_TRUE(item("Window", "Canvas Drag Tool")->performAction());
  EXPECT_EQ(controller->drawView()->getDauberyState(), tool);
  ToolPanel* tools = ToolPanel::create();
  tools->setContentSize(stage2d::CCSize(50, 500));
  controller->mainView()->setToolPanel(tools);
  controller->mainView()->removeObservers();
  controller->mainView()->addObservers();
  ASSERT_TRUE(item("Window", "Canvas Drag Tool")->performAction());
  EXPECT_EQ(controller->drawView()->getDauberyState(), app::kDauberyStateCanvasZoom);
  controller->mainView()->setToolPanel(nullptr);

  // The rating prompt: "Remind me later" brings it back, "No,thanks" ends it for good.
  appkit::UserDefaults& defaults = appkit::UserDefaults::standard();
  defaults.removeKey(AppController::kNoRateKey);
  ASSERT_TRUE(item("Help", "Rate Quellane…")->performAction());
  GtkMessageDialog* rate = shownQuestion();
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(headline(rate), "Rate the app please");
  press(rate, "Remind me later");
  EXPECT_FALSE(defaults.boolForKey(AppController::kNoRateKey));
  controller->rateApp();
  ASSERT_NE(shownQuestion(), nullptr) << "asked again after Remind me later";
  press(shownQuestion(), "No,thanks");
  EXPECT_TRUE(defaults.boolForKey(AppController::kNoRateKey));
  controller->rateApp();
  EXPECT_EQ(shownQuestion(), nullptr) << "asked after No,thanks";
  // "Rate it now" answers it for good as well, and takes the user to the program's page.
  std::vector<std::string> opened;
  controller->setAddressOpener([&](const std::string& address) { opened.push_back(address); });
  defaults.removeKey(AppController::kNoRateKey);
  controller->rateApp();
  ASSERT_NE(shownQuestion(), nullptr);
  press(shownQuestion(), "Rate it now");
  EXPECT_TRUE(defaults.boolForKey(AppController::kNoRateKey));
  EXPECT_EQ(opened, std::vector<std::string>{AppController::kStorePage});
  controller->rateApp();
  EXPECT_EQ(shownQuestion(), nullptr) << "asked after Rate it now";
}

TEST_F(AppStartTest, UnsavedWorkIsNeverDroppedWithoutAsking) {
  ASSERT_TRUE(apptest::writePicture(path("e.png"), 64, 64, kRed));
  ASSERT_TRUE(controller->openFile(path("e.png")));
  const int withPicture = layers();
  int quits = 0;
  controller->setTerminateHandler([&] { ++quits; });
  std::string chosen;
  controller->setSavePathChooser([&] { return chosen; });

  // The close button and Quit drop nothing (the working copy keeps the work for the next start): no question.
  gtk_window_close(controller->window()->gtkWindow());  // handled on the main loop's next pass
  EXPECT_TRUE(testsupport::waitFor("the close handled", [&] { return quits > 0; }));
  EXPECT_EQ(shownQuestion(), nullptr);
  EXPECT_EQ(quits, 1);
  controller->quit();
  EXPECT_EQ(shownQuestion(), nullptr);
  EXPECT_EQ(quits, 2);
  EXPECT_TRUE(controller->drawView()->doesNeedSave());
  EXPECT_EQ(layers(), withPicture);

  // A new image over unsaved work asks; Cancel, and a Save whose panel is cancelled, keep the work.
  controller->newImageButtonPressed();
  GtkMessageDialog* question = shownQuestion();
  ASSERT_NE(question, nullptr);
  EXPECT_NE(headline(question).find("save the changes"), std::string::npos) << headline(question);
  press(question, "Cancel");
  EXPECT_EQ(shownQuestion(), nullptr);
  controller->newImageButtonPressed();
  press(shownQuestion(), "Save");
  EXPECT_EQ(layers(), withPicture);
  EXPECT_TRUE(controller->drawView()->doesNeedSave());

  // Save with a place to go: the work is in the file, then the new image replaces it.
  chosen = path("closing");
  controller->newImageButtonPressed();
  press(shownQuestion(), "Save");
  char why[256];
  EXPECT_EQ(DWD_CheckDocumentFile(path("closing.qvdb").c_str(), why, sizeof why), 0) << why;
  EXPECT_LT(layers(), withPicture);
  EXPECT_EQ(controller->documentTitle(), "Untitled");
  // Nothing unsaved: no question.
  controller->newImageButtonPressed();
  EXPECT_EQ(shownQuestion(), nullptr);

  // A document dropped over unsaved work asks too; Don't Save goes ahead.
  ASSERT_TRUE(controller->openFile(path("e.png")));
  const int withNewPicture = layers();
  EXPECT_TRUE(controller->openFile(path("closing.qvdb"))) << "the drop is taken; the answer decides";
  press(shownQuestion(), "Cancel");
  EXPECT_EQ(layers(), withNewPicture);
  EXPECT_TRUE(controller->openFile(path("closing.qvdb")));
  press(shownQuestion(), "Don't Save");
  EXPECT_EQ(layers(), withPicture);
  EXPECT_EQ(controller->documentTitle(), "closing");
  EXPECT_EQ(quits, 2);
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

// Quit (or a session's SIGTERM) while the plug-in's worker runs a command: the window is gone before the end
// waits for that command, whose step then finds the stop raised. The worker is held at its command's start; the
// window is looked at from a main-thread task, which runs only while the end waits for the worker.
TEST_F(AppStartTest, TheEndHidesTheWindowBeforeItWaitsForThePlugInsRunningCommand) {
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, released = false;
  int visibleWhileWaited = -1;
  const std::string photo = path("ending.png");
  ASSERT_TRUE(apptest::writePicture(photo, 160, 120, kRed, kBlue, 40));
  auto& centre = appkit::NotificationCenter::defaultCenter();
  centre.addObserver(this, "refreshInfoStatus", nullptr, [&](const appkit::Notification& n) {
    if (n.value<std::string>("text").empty()) return;  // posted on the worker as a command starts
    std::unique_lock<std::mutex> lock(mutex);
    if (held) return;
    held = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  });
  controller->openFiles({photo});
  EXPECT_TRUE(testsupport::waitFor("a plug-in command running", [&](std::string& seen) {
    std::lock_guard<std::mutex> lock(mutex);
    seen = held ? "held" : "no command yet";
    return held;
  }));
  appkit::runOnMainThread(
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        visibleWhileWaited = controller->window()->isVisible();
        released = true;
        changed.notify_all();
      },
      false);
  controller->shutdown();
  centre.removeObserversOf(this);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(visibleWhileWaited, 0) << "-1: the end never waited for the command";
}

// The end stops the plug-in's work before it waits for anything (the document's last writes, the worker's
// command), so that no full-size step runs on for a window that is gone. Told by the order of the trace marks.
TEST_F(AppStartTest, TheEndStopsThePlugInBeforeItsWaits) {
  const std::string trace = path("end-trace.log");
  std::remove(trace.c_str());
  appkit::traceTo(trace.c_str());
  controller->shutdown();
  appkit::traceTo(nullptr);
  std::ifstream in(trace);
  std::vector<std::string> marks;
  for (std::string line; std::getline(in, line);) marks.push_back(line.substr(line.find(' ') + 1));
  const auto stop = std::find(marks.begin(), marks.end(), "plugin-stop");
  const auto waits = std::find(marks.begin(), marks.end(), "quit-waits");
  ASSERT_NE(waits, marks.end()) << "the end never marked its waits";
  EXPECT_LT(stop - marks.begin(), waits - marks.begin()) << "the plug-in was stopped after the waits, or never";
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

// The shown save panel's proposed name, after which the panel is cancelled; empty when no panel shows.
std::string proposedSaveName() {
  std::string name;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (!GTK_IS_FILE_CHOOSER_DIALOG(w) || !gtk_widget_get_visible(w)) continue;
    gchar* current = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(w));
    name = current ? current : "";
    g_free(current);
    gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
  }
  g_list_free(tops);
  return name;
}

TEST_F(AppStartTest, SaveAsProposesTheDocumentsName) {
  controller->saveAsButtonPressed();
  EXPECT_EQ(proposedSaveName(), "Untitled.qvdb");
  controller->setSavePathChooser([&] { return path("beach.qvdb"); });
  controller->saveAsButtonPressed();
  controller->setSavePathChooser(nullptr);
  controller->saveAsButtonPressed();
  EXPECT_EQ(proposedSaveName(), "beach.qvdb");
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

TEST_F(AppStartTest, WorkIsTakenUpAsSavedExactlyWhenItShowsWhatWasSaved) {
  // The second line is taken back before the save: the document holds the first, and the close cuts the redo
  // step left behind from the working copy, which then shows what was saved.
  line(0);
  line(40);
  ASSERT_GE(DWD_UndoStroke(doc()), 0);
  ASSERT_TRUE(shows(0) && !shows(40));
  controller->setSavePathChooser([&] { return path("undone.qvdb"); });
  controller->saveAsButtonPressed();
  ASSERT_FALSE(controller->drawView()->doesNeedSave());
  restart(WorkingCopyStart::Recover);
  EXPECT_TRUE(shows(0) && !shows(40));
  EXPECT_FALSE(controller->drawView()->doesNeedSave()) << "the saved work came back as unsaved";
  EXPECT_EQ(controller->documentTitle(), "undone");

  // An undo after the save changes what shows: unsaved, before the quit and after it.
  ASSERT_GE(DWD_UndoStroke(doc()), 0);
  ASSERT_FALSE(shows(0));
  EXPECT_TRUE(controller->drawView()->doesNeedSave());
  restart(WorkingCopyStart::Recover);
  EXPECT_FALSE(shows(0));
  EXPECT_TRUE(controller->drawView()->doesNeedSave()) << "an undo the document does not hold came back as saved";
}

// Unsaved means another document than the one saved: what it holds or the step it shows. An undo and a redo back
// to the step saved touch the file (where undo stands is kept in it) and change neither.
TEST_F(AppStartTest, UndoAndRedoBackToTheSavedStepLeaveNothingToSave) {
  // The shell's own undo and redo, the plug-in taken off the document (with it, they are its marks').
  ASSERT_EQ(0, DWD_StopPlugin(doc(), AppController::kBackgroundBlurPlugin));
  ASSERT_EQ(0, DWD_UnregisterPlugin(doc(), AppController::kBackgroundBlurPlugin));
  app::DrawView* view = controller->drawView();
  line(0);
  line(40);
  controller->setSavePathChooser([&] { return path("steps.qvdb"); });
  controller->saveAsButtonPressed();
  ASSERT_FALSE(view->doesNeedSave());
  const long long counter = DWD_GetChangeCounter(doc());

  controller->undo();
  ASSERT_TRUE(!shows(40) && shows(0));
  EXPECT_TRUE(view->doesNeedSave());
  controller->redo();
  ASSERT_TRUE(shows(40));
  EXPECT_FALSE(view->doesNeedSave()) << "an undo and a redo back to the step saved count as a change";
  // Also once the file holds where undo stood and that it stands at the newest step again.
  ASSERT_EQ(1, DWD_WaitFinishSaving(doc()));
  ASSERT_NE(counter, DWD_GetChangeCounter(doc())) << "the file was not touched: nothing is tried here";
  EXPECT_FALSE(view->doesNeedSave());

  // Saved with the second line undone: that step is the document, whichever way the user comes back to it.
  controller->undo();
  controller->saveButtonPressed();
  ASSERT_FALSE(view->doesNeedSave());
  controller->redo();
  EXPECT_TRUE(view->doesNeedSave());
  controller->undo();
  EXPECT_FALSE(view->doesNeedSave());
  restart(WorkingCopyStart::Recover);
  EXPECT_TRUE(shows(0) && !shows(40));
  EXPECT_FALSE(controller->drawView()->doesNeedSave());

  // A change of what the document holds that records no step (a choice kept in it) is a change.
  const double choice = 3;
  ASSERT_EQ(DWD_SetSetting(doc(), "test.choice", &choice, 1), 0);
  EXPECT_TRUE(controller->drawView()->doesNeedSave());
}

// A Save Elsewhere while the working copy's disk is full puts the work the disk refused into the saved document
// only. The next start shows that document, under its name; when it is gone, the start shows the copy, unnamed,
// and says where the newest work was saved.
TEST_F(AppStartTest, WorkSavedElsewhereOnAFullDiskIsWhatTheNextStartShows) {
  const std::string folder = ManageFile::getCachesPath();
  for (const bool savedCopyKept : {true, false}) {
    SCOPED_TRACE(savedCopyKept ? "the saved document kept" : "the saved document gone");
    if (controller) controller->shutdown();
    controller.reset();
    testsupport::FullDisk disk(folder, testsupport::FullDisk::Kind::Tmpfs, 24u << 20);
    if (!disk.ok()) {
      GTEST_SKIP() << disk.why();
    }
    ASSERT_TRUE(start(WorkingCopyStart::Fresh));
    line(0);
    ASSERT_EQ(1, DWD_WaitFinishSaving(doc()));
    disk.leaveFree(0);
    ASSERT_TRUE(disk.ok()) << disk.why();
    line(40);
    ASSERT_EQ(-1, DWD_WaitFinishSaving(doc())) << "the disk took the line";
    const std::string saved = path(savedCopyKept ? "elsewhere.qvdb" : "gone.qvdb");
    controller->setSavePathChooser([&] { return saved; });
    controller->saveAsButtonPressed();
    ASSERT_FALSE(controller->drawView()->doesNeedSave());
    // The quit that follows the save: the copy could not take the work, but nothing is lost (the end succeeds).
    EXPECT_FALSE(controller->shutdown());
    EXPECT_TRUE(controller->unwrittenWorkSavedElsewhere());
    controller.reset();
    if (!savedCopyKept) {
      ASSERT_EQ(0, std::remove(saved.c_str()));
    }

    disk.makeRoom();
    ASSERT_TRUE(start(WorkingCopyStart::Recover));
    EXPECT_TRUE(shows(0));
    if (savedCopyKept) {
      EXPECT_TRUE(shows(40)) << "the start showed the working copy without the line saved elsewhere";
      EXPECT_EQ(controller->documentTitle(), "elsewhere");
      EXPECT_EQ(std::string(controller->drawView()->getSaveFilePath()), saved);
      EXPECT_FALSE(controller->drawView()->doesNeedSave());
    } else {
      EXPECT_FALSE(shows(40));
      EXPECT_NE(controller->lastError().find(saved), std::string::npos) << controller->lastError();
      EXPECT_TRUE(controller->drawView()->documentPath().empty());
      EXPECT_STREQ(controller->drawView()->getSaveFilePath(), "");
      EXPECT_TRUE(controller->drawView()->doesNeedSave());
    }
    // Off the tmpfs before it goes.
    controller->shutdown();
    controller.reset();
  }
  ASSERT_TRUE(start(WorkingCopyStart::Fresh));
}

// Work the working copy could not take (a full disk) and the session let go, by Quit and Lose Them or by a kill,
// is told at the next start with room: the window shows what the copy took, and the user learns what is
// missing. The start after that says nothing more. Work the disk took after all before the quit (Try Again) is
// no loss, even when the quit follows before the main loop hears of it.
TEST_F(AppStartTest, WorkAFullDiskKeptFromTheCopyIsToldLostAtTheNextStart) {
  const std::string folder = ManageFile::getCachesPath();
  enum class End { QuitAndLoseThem, Killed, WrittenAtTheQuit };
  for (const End end : {End::QuitAndLoseThem, End::Killed, End::WrittenAtTheQuit}) {
    const bool killed = end == End::Killed, written = end == End::WrittenAtTheQuit;
    SCOPED_TRACE(killed ? "killed" : written ? "written at the quit" : "Quit and Lose Them");
    if (controller) controller->shutdown();
    controller.reset();
    testsupport::FullDisk disk(folder, testsupport::FullDisk::Kind::Tmpfs, 24u << 20);
    if (!disk.ok()) {
      GTEST_SKIP() << disk.why();
    }
    ASSERT_TRUE(start(WorkingCopyStart::Fresh));
    line(0);
    ASSERT_EQ(1, DWD_WaitFinishSaving(doc()));
    disk.leaveFree(0);
    ASSERT_TRUE(disk.ok()) << disk.why();
    line(40);
    ASSERT_EQ(-1, DWD_WaitFinishSaving(doc())) << "the disk took the line";
    const std::string copy = controller->drawView()->getTempFilePath();
    const std::string record = app::WorkingCopyRecord::pathFor(copy);
    // The failed write is told on the main loop, and the record beside the copy keeps word of it there.
    EXPECT_TRUE(appkit::Application::shared().runUntil(
        [&] { return testsupport::readFile(record).find("unwritten 1") != std::string::npos; }, 10))
        << testsupport::readFile(record);
    std::string copyAtKill, recordAtKill;
    if (killed) copyAtKill = testsupport::readFile(copy), recordAtKill = testsupport::readFile(record);
    if (written) {
      disk.makeRoom();
      // The save thread retries on its own; the main loop does not run, so it has not heard of it yet.
      const auto until = std::chrono::steady_clock::now() + testsupport::scaledWait();
      while (DWD_WaitFinishSaving(doc()) != 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_EQ(1, DWD_WaitFinishSaving(doc())) << "the retry never wrote the line";
    }
    controller->shutdown();
    controller.reset();
    if (killed) {
      // What a kill leaves: the files as they were, the lock not released.
      std::ofstream(copy, std::ios::binary | std::ios::trunc) << copyAtKill;
      std::ofstream(record, std::ios::binary | std::ios::trunc) << recordAtKill;
    }

    disk.makeRoom();
    ASSERT_TRUE(start(WorkingCopyStart::Recover));
    EXPECT_TRUE(shows(0));
    if (written) {
      EXPECT_TRUE(shows(40));
      EXPECT_EQ(controller->lastError(), "") << "a loss told where none was";
      controller->shutdown();
      controller.reset();
      continue;
    }
    EXPECT_FALSE(shows(40));
    EXPECT_NE(controller->lastError().find("The last session ended before Quellane could write all of its work."),
              std::string::npos)
        << controller->lastError();
    EXPECT_NE(controller->lastError().find("Its newest marks were lost."), std::string::npos)
        << controller->lastError();
    controller->shutdown();
    controller.reset();
    ASSERT_TRUE(start(WorkingCopyStart::Recover));
    EXPECT_EQ(controller->lastError(), "") << "told twice";
    // Off the tmpfs before it goes.
    controller->shutdown();
    controller.reset();
  }
  ASSERT_TRUE(start(WorkingCopyStart::Fresh));
}

// The record beside the working copy names a document only for the copy it was written for: a crash while
// another document took the copy's place (its record not yet written) brings that work back unnamed, and a
// Save asks where to go instead of writing over the document the record names.
TEST_F(AppStartTest, WorkIsNeverGivenTheNameOfTheDocumentTheCopyHeldBefore) {
  ASSERT_TRUE(apptest::writePicture(path("f.png"), 64, 64, kRed));
  ASSERT_TRUE(controller->openFile(path("f.png")));
  controller->setSavePathChooser([&] { return path("first.qvdb"); });
  controller->saveAsButtonPressed();
  ASSERT_EQ(controller->documentTitle(), "first");
  const std::string record = app::WorkingCopyRecord::pathFor(controller->drawView()->getTempFilePath());
  const std::string recordOfFirst = testsupport::readFile(record);
  const std::string first = testsupport::readFile(path("first.qvdb"));

  controller->newImageButtonPressed();
  controller->setSavePathChooser([&] { return path("second.qvdb"); });
  controller->saveAsButtonPressed();
  ASSERT_EQ(controller->documentTitle(), "second");
  controller->shutdown();
  controller.reset();
  // The second document's copy beside the first one's record.
  std::ofstream(record, std::ios::binary | std::ios::trunc) << recordOfFirst;

  ASSERT_TRUE(start(WorkingCopyStart::Recover));
  EXPECT_NE(controller->documentTitle(), "first");
  EXPECT_TRUE(controller->drawView()->documentPath().empty());
  EXPECT_TRUE(controller->drawView()->doesNeedSave());
  int panels = 0;
  controller->setSavePathChooser([&] {
    ++panels;
    return std::string();  // the panel cancelled
  });
  controller->saveButtonPressed();
  EXPECT_EQ(panels, 1) << "a Save wrote without asking";
  EXPECT_EQ(testsupport::readFile(path("first.qvdb")), first);
}

// A change that keeps the working copy's size and modification time (a document setting rewritten in the same
// tick) is still a change: the work comes back unsaved, under its name.
TEST_F(AppStartTest, AChangeThatKeepsTheCopysSizeAndTimeComesBackUnsaved) {
  const double choice = 1;
  ASSERT_EQ(DWD_SetSetting(doc(), "test.choice", &choice, 1), 0);
  controller->setSavePathChooser([&] { return path("stamped.qvdb"); });
  controller->saveAsButtonPressed();
  ASSERT_FALSE(controller->drawView()->doesNeedSave());
  const std::string copy = controller->drawView()->getTempFilePath();
  controller->shutdown();
  controller.reset();

  struct stat before {};
  ASSERT_EQ(stat(copy.c_str(), &before), 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE DocumentSetting SET value = 2 WHERE name = 'test.choice'", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(stat(copy.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);

  ASSERT_TRUE(start(WorkingCopyStart::Recover));
  double stored = 0;
  ASSERT_EQ(DWD_GetSetting(doc(), "test.choice", &stored, 1), 1);
  EXPECT_EQ(stored, 2);
  EXPECT_TRUE(controller->drawView()->doesNeedSave()) << "the changed copy came back as saved";
  EXPECT_EQ(controller->documentTitle(), "stamped");
}

// Unsaved work found at the working copy's recovery place that is not the new document's is kept aside, and
// the user is told where.
TEST_F(AppStartTest, AnotherDocumentsRecoveryFileIsKeptAsideAndTheUserToldWhere) {
  const std::string recovery = std::string(controller->drawView()->getTempFilePath()) + ".recovery";
  std::ofstream(recovery, std::ios::binary) << "left by another document";
  controller->newImageButtonPressed();
  struct stat st {};
  EXPECT_NE(stat(recovery.c_str(), &st), 0) << "the file was left in the document's way";
  const std::string told = controller->lastError();
  const size_t at = told.find(recovery + ".kept-");
  ASSERT_NE(at, std::string::npos) << told;
  const std::string kept = told.substr(at, told.find_first_of(" \n", at + recovery.size()) - at);
  EXPECT_EQ(testsupport::readFile(kept.back() == '.' ? kept.substr(0, kept.size() - 1) : kept),
            "left by another document");
  // In the user's words: what the file is, that Quellane cannot open it, and the rule that keeps such files few.
  EXPECT_NE(told.find("Some unsaved work from an earlier session could not be added."), std::string::npos) << told;
  EXPECT_NE(told.find("damaged"), std::string::npos) << told;
  EXPECT_NE(told.find("Quellane cannot open it itself"), std::string::npos) << told;
  EXPECT_NE(told.find("keeps the newest 3"), std::string::npos) << told;
}

namespace {

// What a kill leaves of the working copy at this moment: the copy, its journal or log, and its record.
struct KilledCopy {
  explicit KilledCopy(const std::string& copy) : copy_(copy) {
    for (const char* end : kEnds) files_.push_back(exists(copy + end) ? testsupport::readFile(copy + end) : "\x01none");
  }
  void putBack() const {
    for (size_t i = 0; i < files_.size(); ++i) {
      const std::string file = copy_ + kEnds[i];
      std::remove(file.c_str());
      if (files_[i] != "\x01none") std::ofstream(file, std::ios::binary | std::ios::trunc) << files_[i];
    }
  }
  static bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
  }
  static constexpr const char* kEnds[] = {"", "-journal", "-wal", ".state"};
  std::string copy_;
  std::vector<std::string> files_;
};

}  // namespace

// A document another tool left in WAL mode opens with the rollback journal: a change made to it moves the
// counter the record's stamp reads, so a kill before any checkpoint brings the work back unsaved, and replacing
// it asks first.
TEST_F(AppStartTest, AWalDocumentKilledAfterAChangeComesBackUnsaved) {
  ASSERT_TRUE(apptest::writePicture(path("w.png"), 64, 64, kRed));
  ASSERT_TRUE(controller->openFile(path("w.png")));
  controller->setSavePathChooser([&] { return path("wal.qvdb"); });
  controller->saveAsButtonPressed();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path("wal.qvdb").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  ASSERT_TRUE(controller->openFile(path("wal.qvdb")));
  ASSERT_EQ(controller->documentTitle(), "wal");
  ASSERT_FALSE(controller->drawView()->doesNeedSave());
  const std::string copy = controller->drawView()->getTempFilePath();
  char header[20] = {};
  std::ifstream(copy, std::ios::binary).read(header, sizeof header);
  EXPECT_EQ(header[18], 1) << "the working copy runs in WAL mode";

  const double choice = 3;
  ASSERT_EQ(DWD_SetSetting(doc(), "test.choice", &choice, 1), 0);
  ASSERT_EQ(DWD_WaitFinishSaving(doc()), 1);
  const KilledCopy killed(copy);
  controller->shutdown();
  controller.reset();
  killed.putBack();

  ASSERT_TRUE(start(WorkingCopyStart::Recover));
  double stored = 0;
  ASSERT_EQ(DWD_GetSetting(doc(), "test.choice", &stored, 1), 1);
  EXPECT_EQ(stored, 3);
  EXPECT_TRUE(controller->drawView()->doesNeedSave()) << "the changed copy came back as saved";
  controller->newImageButtonPressed();
  GtkMessageDialog* question = shownQuestion();
  ASSERT_NE(question, nullptr) << "the unsaved work would be dropped without asking";
  press(question, "Cancel");
}

// A record of the older form cannot say which copy it was written for: the work comes back unnamed and
// unsaved, and a Save asks where to go rather than writing over the document the record names.
TEST_F(AppStartTest, AnOlderRecordGivesNoNames) {
  ASSERT_TRUE(apptest::writePicture(path("v.png"), 64, 64, kRed));
  ASSERT_TRUE(controller->openFile(path("v.png")));
  controller->setSavePathChooser([&] { return path("older.qvdb"); });
  controller->saveAsButtonPressed();
  ASSERT_EQ(controller->documentTitle(), "older");
  const std::string copy = controller->drawView()->getTempFilePath();
  const std::string saved = testsupport::readFile(path("older.qvdb"));
  controller->shutdown();
  controller.reset();
  struct stat st {};
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  std::ofstream(app::WorkingCopyRecord::pathFor(copy), std::ios::binary | std::ios::trunc)
      << "quellane-working-copy 1\n"
      << st.st_mtim.tv_sec << ' ' << st.st_size << '\n'
      << path("older.qvdb") << '\n'
      << path("older.qvdb") << '\n';

  ASSERT_TRUE(start(WorkingCopyStart::Recover));
  EXPECT_NE(controller->documentTitle(), "older");
  EXPECT_TRUE(controller->drawView()->documentPath().empty());
  EXPECT_TRUE(controller->drawView()->doesNeedSave());
  int panels = 0;
  controller->setSavePathChooser([&] {
    ++panels;
    return std::string();
  });
  controller->saveButtonPressed();
  EXPECT_EQ(panels, 1) << "a Save wrote without asking";
  EXPECT_TRUE(testsupport::readFile(path("older.qvdb")) == saved) << "the named document was written over";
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

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

long long CellsIn(const std::string& document) {
  sqlite3* db = nullptr;
  long long count = -1;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_open_v2(document.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM StrokesDataInfo", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    count = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return count;
}

// What a session that could not write its last cells leaves: count cells of a new stroke on the document's
// first layer, kept in its recovery file (the document may not grow while they are queued).
void LeaveUnsavedWork(const std::string& document, int count) {
  CDatabase db(document.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  std::vector<qv_layer_info> layers;
  ASSERT_EQ(0, db.GetLayerInfo(-1, layers));
  const int stroke = db.GetMaxStroke(-1) + 1;
  sqlite3* raw = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(document.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr));
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(raw, "PRAGMA page_count", -1, &stmt, nullptr);
  sqlite3_step(stmt);
  const long long pages = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(raw);
  ASSERT_EQ(0, db.ExecuteStatement(("PRAGMA max_page_count = " + std::to_string(pages)).c_str()));
  const std::vector<unsigned char> picture(kCellBytes, 0x80);
  for (int i = 0; i < count; ++i) ASSERT_EQ(0, db.SaveCellInfo(picture.data(), i % 20, i / 20, stroke, layers[0].layerID));
  ASSERT_EQ(-1, db.CloseDB());
}

// The files of the folder whose names hold one of the marks.
std::vector<std::string> FilesNamed(const std::string& folder, std::initializer_list<const char*> marks) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    for (const char* mark : marks) {
      if (name.find(mark) != std::string::npos) found.push_back(entry.path().string());
    }
  }
  return found;
}

}  // namespace

// A start that finds no room to take up the last session's unsaved work leaves the working copy and that work
// where they are, as they are, and says the disk is full (or names the file size limit); the next start with
// room takes both up, and nothing is called damaged or another document's.
TEST_F(AppStartTest, AStartWithoutRoomKeepsTheWorkForTheNextStartWithRoom) {
  for (const testsupport::FullDiskCase& c : testsupport::fullDiskCases()) {
    SCOPED_TRACE(c.name);
    if (!controller) {
      ASSERT_TRUE(start(WorkingCopyStart::Fresh));
    }
    DWD_BeginOneStroke(doc());
    for (int x = -150; x <= 150; x += 10) DWD_StrokeTo(doc(), controller->drawView()->brush(), 0xFF, x, 0, 1.0f, 0.02f);
    DWD_EndOneStroke(doc());
    ASSERT_EQ(1, DWD_WaitFinishSaving(doc()));
    const std::string copy = controller->drawView()->getTempFilePath();
    const std::string folder = ManageFile::getCachesPath();
    controller->shutdown();
    controller.reset();
    const long long own = CellsIn(copy);
    ASSERT_GE(own, 5);
    LeaveUnsavedWork(copy, 200);
    const std::string recovery = CDatabase::RecoveryPathBeside(copy);
    ASSERT_TRUE(Exists(recovery));
    const std::string document = testsupport::readFile(copy), work = testsupport::readFile(recovery);
    {
      testsupport::FullDisk disk(folder, c.kind,
                                 c.kind == testsupport::FullDisk::Kind::Tmpfs ? 256 * 1024 : document.size());
      if (!disk.ok()) {
        std::printf("[  SKIPPED ] %s: %s\n", c.name, disk.why().c_str());
        continue;
      }
      controller = std::make_unique<AppController>();
      std::string error;
      EXPECT_FALSE(controller->launch(WorkingCopyStart::Recover, &error));
      // A file size limit is no full disk: room on it would not help.
      const bool sizeLimit = c.kind == testsupport::FullDisk::Kind::FileSizeLimit;
      EXPECT_NE(error.find(sizeLimit ? "file size limit" : "is full"), std::string::npos) << error;
      if (sizeLimit) {
        EXPECT_EQ(error.find("Free some space"), std::string::npos) << error;
      }
      EXPECT_NE(error.find(recovery), std::string::npos) << error;
      // The program ends the failed start and runs the main loop on while the user reads why (the alert):
      // nothing of the failed start may fire then.
      controller.reset();
      apptest::runFrames(0.3);
      EXPECT_TRUE(document == testsupport::readFile(copy)) << "the working copy was changed";
      EXPECT_TRUE(work == testsupport::readFile(recovery)) << "the unsaved work was changed";
      EXPECT_EQ(std::vector<std::string>{}, FilesNamed(folder, {".damaged-", ".kept-"}));

      disk.makeRoom();
      ASSERT_TRUE(start(WorkingCopyStart::Recover));
      EXPECT_EQ("", controller->drawView()->damagedCopyPath());
      EXPECT_EQ(std::string::npos, controller->lastError().find("damaged")) << controller->lastError();
      EXPECT_EQ(std::string::npos, controller->lastError().find("another document")) << controller->lastError();
      EXPECT_FALSE(Exists(recovery));
      EXPECT_EQ(std::vector<std::string>{}, FilesNamed(folder, {".damaged-", ".kept-"}));
      ASSERT_EQ(1, DWD_WaitFinishSaving(doc()));
      EXPECT_EQ(own + 200, CellsIn(copy));
      EXPECT_TRUE(controller->drawView()->doesNeedSave()) << "the work taken up is saved nowhere";
      // Off the tmpfs before it goes.
      controller->shutdown();
      controller.reset();
    }
  }
}

// While the document refreshes, the view keeps the picture it showed when the refresh began: the cells that
// arrive are taken between frames, and the only frames drawn are the refresh's first and the one after its end.
TEST_F(AppStartTest, ARefreshDrawsNoFrameForTheCellsItTakes) {
  // Marks over much of the view: a paint layer's cells come a few at a time.
  ASSERT_TRUE(apptest::writePicture(path("r.png"), 600, 400, kRed, kBlue, 60));
  ASSERT_TRUE(controller->openFile(path("r.png")));
  const int marks = DWD_Layer_Add(doc(), layers());
  ASSERT_GE(marks, 0);
  DWD_Layer_SetActive(doc(), marks);
  for (int y = -300; y <= 300; y += 60) {
    DWD_BeginOneStroke(doc());
    for (int x = -500; x <= 500; x += 20) DWD_StrokeTo(doc(), controller->drawView()->brush(), 0xFF, x, y, 1.0f, 0.02f);
    DWD_EndOneStroke(doc());
  }
  CPaintCanvas* canvas = dwd::CanvasOf(doc());
  ASSERT_NE(canvas, nullptr);
  // The marks' strokes started the refresh again: it takes what it takes on a busy machine.
  ASSERT_TRUE(testsupport::waitFor("the refresh after the marks completed", [&](std::string& seen) {
    seen = "refresh status " + std::to_string(canvas->GetRefreshStatus());
    return canvas->GetRefreshStatus() == CANVAS_REFRESHED;
  }));
  stage2d::CCDirector* director = stage2d::CCDirector::sharedDirector();
  ASSERT_TRUE(testsupport::waitFor("the frame that shows it drawn", [&] { return !director->needsRedraw(); }));
  canvas->SetRefreshFrameBudget(std::chrono::microseconds(0));  // a cell at a time: the refresh takes many turns
  const unsigned int before = director->getTotalFrames();
  ASSERT_EQ(0, DWD_StartRefreshing(doc()));
  ASSERT_TRUE(testsupport::waitFor("the refresh a cell at a time completed",
                                   [&] { return canvas->GetRefreshStatus() == CANVAS_REFRESHED; }));
  apptest::runFrames(0.5);
  EXPECT_LE(director->getTotalFrames() - before, 5u);
  canvas->SetRefreshFrameBudget(std::chrono::microseconds(8000));
}

namespace {
// While set, renames to a damaged copy's name fail as a full disk can make them fail (a new entry in a full
// folder) while the copy could still be deleted.
std::atomic<bool> g_failAsideRenames{false};
}  // namespace

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  if (g_failAsideRenames && to && std::strstr(to, ".damaged-")) {
    errno = ENOSPC;
    return -1;
  }
  return real(from, to);
}

TEST_F(AppStartTest, ADamagedCopyThatCannotBeMovedAsideStaysAsItWas) {
  const std::string copy = controller->drawView()->getTempFilePath();
  controller->shutdown();
  controller.reset();
  std::ofstream(copy, std::ios::binary | std::ios::trunc) << std::string(5000, 'x');
  g_failAsideRenames = true;
  controller = std::make_unique<AppController>();
  std::string error;
  EXPECT_FALSE(controller->launch(WorkingCopyStart::Recover, &error));
  g_failAsideRenames = false;
  EXPECT_NE(error.find("could not be moved aside"), std::string::npos) << error;
  EXPECT_NE(error.find(copy), std::string::npos) << error;
  controller.reset();
  apptest::runFrames(0.3);
  EXPECT_EQ(testsupport::readFile(copy), std::string(5000, 'x')) << "the damaged copy was changed or deleted";
  // Once it can be moved, the next start puts it aside and opens a new document.
  ASSERT_TRUE(start(WorkingCopyStart::Recover));
  EXPECT_EQ(testsupport::readFile(controller->drawView()->damagedCopyPath()), std::string(5000, 'x'));
  EXPECT_GE(layers(), 1);
}

// Damaged working copies do not pile up: the newest few are kept. Files of the user's named like them stay.
TEST_F(AppStartTest, OnlyTheNewestDamagedCopiesStayBesideTheUsersOwnFiles) {
  const std::string copy = controller->drawView()->getTempFilePath();
  controller->shutdown();
  controller.reset();
  const char* const users[] = {".damaged-1000000000 (copy)", ".damaged-1000000000.bak", ".damaged-1000000000-1",
                               ".damaged-x1000000000", ".damaged-1000000000-2.old"};
  for (const char* name : users) std::ofstream(copy + name, std::ios::binary) << name;
  const int starts = app::DrawView::kDamagedCopiesKept + 2;
  std::vector<std::string> asides;
  for (int i = 0; i < starts; ++i) {
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << "garbage " << i << std::string(5000, 'x');
    ASSERT_TRUE(start(WorkingCopyStart::Recover));
    asides.push_back(controller->drawView()->damagedCopyPath());
    ASSERT_EQ(0u, asides.back().rfind(copy + ".damaged-", 0)) << asides.back();
    EXPECT_EQ(0u, testsupport::readFile(asides.back()).rfind("garbage " + std::to_string(i), 0));
    controller->shutdown();
    controller.reset();
  }
  for (int i = 0; i < starts; ++i) {
    SCOPED_TRACE(asides[i]);
    const bool newest = i >= starts - app::DrawView::kDamagedCopiesKept;
    EXPECT_EQ(newest, Exists(asides[i]));
    if (newest) {
      EXPECT_EQ(0u, testsupport::readFile(asides[i]).rfind("garbage " + std::to_string(i), 0));
    }
  }
  for (const char* name : users) EXPECT_EQ(name, testsupport::readFile(copy + name)) << "the user's file went";
}

}  // namespace

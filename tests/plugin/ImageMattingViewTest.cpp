#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/MainThread.h"
#include "kits/appkit/Menu.h"
#include "kits/appkit/MenuItem.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/OpenGLView.h"
#include "kits/appkit/Pasteboard.h"
#include "kits/appkit/SavePanel.h"
#include "kits/appkit/Window.h"
#include "kits/appkit/CheckBox.h"
#include "kits/appkit/Timer.h"
#include "plugin/CanvasColour.h"
#include "plugin/HelpWindow.h"
#include "plugin/ImageMattingView.h"
#include "plugin/RectangleMarkerView.h"
#include "plugin/ScribbleSide.h"
#include "plugin/ShowImageView.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/plugin/AlertDialogs.h"
#include "tests/plugin/PreviewFixtures.h"
#include "tests/plugin/ShellMenu.h"
#include "tests/support/CapturedStderr.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace plugin;

struct FakeScribble : ScribbleSide {
  float scale = 0;
  std::string path;
  bool idle = true;
  bool marked = false;
  int importAnswer = 0;
  std::string imported;
  int mode = 0, status = 0, level = 0, type = 1;
  std::vector<std::string> calls;
  float getCanvasScale() const override { return scale; }
  std::string getImageFilePath() const override { return path; }
  int importImage(const std::string& p) override {
    calls.push_back("import " + p);
    imported = p;
    if (importAnswer == 0) {
      path = p;
      scale = 1;
    }
    return importAnswer;
  }
  // The decoder's words, the path in front.
  std::string importError() const override {
    return importAnswer == 0 ? "" : imported + ": image data is incomplete";
  }
  // Photos read ahead: those still being read, and the reads started and forgotten.
  std::set<std::string> reading;
  std::vector<std::string> readsStarted, readsForgotten;
  void readAhead(const std::string& p) override { readsStarted.push_back(p); }
  void forgetReadAhead(const std::shared_ptr<const imageio::PictureFile>& file) override {
    readsForgotten.push_back(file->path());
  }
  bool readingAhead(const std::string& p) const override { return reading.count(p) > 0; }
  int resumeAnswer = -1;
  int typesSet = 0;
  int resumeFromDocument() override {
    calls.push_back("resume");
    if (resumeAnswer == 0) {
      path = "(document)";
      scale = 1;
    }
    return resumeAnswer;
  }
  bool hasUserMarks() const override { return marked; }
  bool isEndThreadStatus() const override { return idle; }
  void stopCutOutImageThread() override { calls.push_back("stop"); }
  bool undoable = false, redoable = false;
  bool canUndo() const override { return undoable; }
  bool canRedo() const override { return redoable; }
  void undo() override { calls.push_back("undo"); }
  void redo() override { calls.push_back("redo"); }
  void clearScribble() override { calls.push_back("clear"); }
  void changeBrushRadius(float r) override { calls.push_back("radius " + std::to_string(int(r))); }
  void changeCanvasScale(float s) override { scale = s; }
  void onFitToView() override { calls.push_back("fit"); }
  void onNormalView() override { calls.push_back("normal"); }
  int getBlurMode() const override { return mode; }
  void setBlurMode(int m) override { mode = m; }
  int getPaintStatus() const override { return status; }
  void setPaintStatus(int s) override { status = s; }
  int getBlurLevel() const override { return level; }
  void setPaintBlurLevel(int l) override { level = l; }
  void changeColor(int c) override { calls.push_back("colour " + std::to_string(c)); }
  void changeBrush(const std::string& b) override { calls.push_back("brush " + b); }
  int getBlurType() const override { return type; }
  void setBlurType(int t) override {
    type = t;
    ++typesSet;
  }
};

std::vector<std::string> titlesOf(const appkit::Menu& menu) {
  std::vector<std::string> t;
  for (int i = 0; i < menu.numberOfItems(); ++i) {
    auto item = menu.itemAtIndex(i);
    t.push_back(item->isSeparatorItem() ? "-" : item->title());
  }
  return t;
}

using plugin_test::takeAlerts;
using plugin_test::takeAlertsWhenShown;

class ImageMattingViewTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(appkit::Application::shared().initialize()) << "needs a display";
  }
  void SetUp() override {
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    // The shell's main menu: the edit menu at index 1.
    mainMenu = plugin_test::shellMainMenu();
    appkit::Menu::setMainMenu(mainMenu);
    matting = std::make_unique<ImageMattingView>();
    matting->setScribbleView(&scribble);
    matting->setShowImageView(&preview);
  }
  void TearDown() override {
    matting.reset();
    appkit::Menu::setMainMenu(nullptr);
    takeAlerts();
    appkit::drainMainThreadTasks();
    testsupport::removeTree(dir);
  }
  void runFor(double s) { appkit::Application::shared().runFor(s); }
  // A loaded photo in the preview and the scribble view.
  void loadPhoto() {
    const cv::Mat photo = plugin_test::texturedPhoto(64, 48);
    preview.setImageSize(64, 48);
    preview.setImage(plugin_test::share(photo));
    preview.setBGImage(plugin_test::share(photo));
    appkit::drainMainThreadTasks();
    scribble.scale = 1;
    scribble.path = "/photo.png";
  }
  // A small picture with a sound header (the view reads it before it asks anything); the fake scribble side
  // answers for its import.
  std::string photoFile(const std::string& name) {
    const std::string p = dir + "/" + name;
    imageio::Bitmap picture;
    picture.width = 2;
    picture.height = 2;
    picture.rgba.assign(2 * 2 * 4, 200);
    std::vector<uint8_t> png;
    EXPECT_TRUE(imageio::encodeImage(picture, imageio::EncodeFormat::Png, png));
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return p;
  }

  std::string dir = testsupport::makeTempFolder("mattingXXXXXX");
  std::shared_ptr<appkit::Menu> mainMenu;
  FakeScribble scribble;
  ShowImageView preview;
  std::unique_ptr<ImageMattingView> matting;
};

TEST_F(ImageMattingViewTest, MenusLandAtTheirIndicesAndLeaveWithTheView) {
  EXPECT_EQ(titlesOf(*mainMenu), (std::vector<std::string>{"Quellane", "Edit", "File", "Image", "View", "Window", "Help"}));
  EXPECT_EQ(titlesOf(*mainMenu->itemAtIndex(1)->submenu()),
            (std::vector<std::string>{"Edit first", "Undo", "Redo", "-", "Copy to Clipboard", "Paste"}));
  EXPECT_EQ(titlesOf(*mainMenu->itemAtIndex(2)->submenu()), (std::vector<std::string>{"Open...", "Save..."}));
  EXPECT_EQ(titlesOf(*mainMenu->itemAtIndex(4)->submenu()),
            (std::vector<std::string>{"Zoom Out", "Zoom In", "-", "Zoom to Fit", "Normal View"}));
  EXPECT_EQ(mainMenu->itemAtIndex(1)->submenu()->itemAtIndex(2)->keyEquivalent(), "Z");

  // Ctrl+Z and Ctrl+Shift+Z from the keyboard, through the toolkit, reach the scribble view's undo and redo when
  // there is a mark to take back or bring back now, though Edit showed them grey when it was last open; and not
  // when there is none, though Edit showed them enabled.
  appkit::OpenGLView canvas(300, 200);
  appkit::Window window(appkit::Rect(100, 100, 300, 240), appkit::kWindowTitled, "host");
  window.setContentView(&canvas);
  window.setMenuBar(mainMenu.get());
  window.makeKeyAndOrderFront();
  synth::flush();
  GtkWidget* top = GTK_WIDGET(window.gtkWindow());
  const std::shared_ptr<appkit::MenuItem> edit = mainMenu->itemAtIndex(1);
  const std::shared_ptr<appkit::MenuItem> undo = edit->submenu()->itemAtIndex(1), redo = edit->submenu()->itemAtIndex(2);
  guint32 time = 10;
  const auto pressUndoAndRedo = [&] {
    synth::key(top, GDK_KEY_PRESS, GDK_KEY_z, ++time, GDK_CONTROL_MASK);
    synth::key(top, GDK_KEY_PRESS, GDK_KEY_Z, ++time, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    synth::flush();
  };
  scribble.scale = 1;
  ASSERT_TRUE(synth::openAndCloseMenu(mainMenu->widget(), edit->widget()));
  ASSERT_FALSE(gtk_widget_is_sensitive(undo->widget()));
  ASSERT_FALSE(gtk_widget_is_sensitive(redo->widget()));
  scribble.undoable = scribble.redoable = true;
  pressUndoAndRedo();
  EXPECT_TRUE(testsupport::waitFor("two calls", [&] { return scribble.calls.size() >= 2; }));
  EXPECT_EQ(scribble.calls, (std::vector<std::string>{"undo", "redo"}));
  ASSERT_TRUE(synth::openAndCloseMenu(mainMenu->widget(), edit->widget()));
  ASSERT_TRUE(gtk_widget_is_sensitive(undo->widget()));
  scribble.undoable = scribble.redoable = false;
  scribble.calls.clear();
  pressUndoAndRedo();
  EXPECT_TRUE(scribble.calls.empty()) << "nothing to take back or bring back";

  matting.reset();
  EXPECT_EQ(titlesOf(*mainMenu), (std::vector<std::string>{"Quellane", "Edit", "Image", "Window", "Help"}));
  EXPECT_EQ(titlesOf(*mainMenu->itemAtIndex(1)->submenu()), std::vector<std::string>{"Edit first"});
  window.setMenuBar(nullptr);
}

TEST_F(ImageMattingViewTest, OpensTheFirstDroppedPhotoAndReportsADamagedOne) {
  const std::string upper = photoFile("photo.JPG"), text = photoFile("notes.txt");
  int trimaps = 0;
  auto id = appkit::NotificationCenter::defaultCenter().addObserver(nullptr, "changeTrimap", nullptr,
                                                                    [&](const appkit::Notification&) { ++trimaps; });
  // A first file of another type opens nothing, even with a photo after it; each refusal is said.
  matting->openImage({text, upper});
  matting->openImage({dir + "/missing.png"});
  runFor(0.2);  // time for an import that must not come
  EXPECT_TRUE(scribble.calls.empty());
  const std::vector<std::string> refused = takeAlerts();
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].rfind("\"notes.txt\" cannot be opened.|", 0), 0u) << refused[0];
  EXPECT_EQ(refused[1], "\"missing.png\" cannot be opened.|There is no such file.");

  std::vector<std::string> paths{upper, text};
  appkit::NotificationCenter::defaultCenter().post("openImage", &paths);
  EXPECT_EQ(matting->infoLabel().stringValue(), "Importing the image...");
  EXPECT_FALSE(matting->hintsVisible());
  ASSERT_TRUE(testsupport::waitFor("the import done", [&](std::string& seen) {
    seen = std::to_string(scribble.calls.size()) + " calls, info \"" + matting->infoLabel().stringValue() + "\"";
    return !scribble.calls.empty() && matting->infoLabel().stringValue().empty();
  }));
  EXPECT_EQ(scribble.calls.front(), "import " + upper);
  EXPECT_EQ(scribble.mode, 1) << "blur mode 1 is chosen";
  EXPECT_EQ(matting->buttonImage(101), "mat-blur-mode-default-a.png");
  EXPECT_EQ(matting->buttonImage(201), "mat-paint-foreground-a.png") << "its display presses the current brush";
  EXPECT_EQ(trimaps, 1);
  EXPECT_TRUE(takeAlerts().empty());

  // A damaged photo over the loaded one: the loaded one stays, with the tools and the zoom.
  scribble.importAnswer = -1;
  matting->openImage({upper});
  EXPECT_EQ(takeAlertsWhenShown(),
            std::vector<std::string>{"Attention|The picture is likely to be damaged, please import the correct picture.\n"
                                     "\"photo.JPG\": image data is incomplete."});
  EXPECT_EQ(trimaps, 1);
  EXPECT_FALSE(matting->hintsVisible());
  EXPECT_FALSE(matting->zoomLabel().isHidden());
  EXPECT_FALSE(matting->defaultToolBar().isHidden());
  appkit::NotificationCenter::defaultCenter().removeObserver(id);
}

// A photo over one that carries the user's marks waits for the host's answer; without marks, or with no host
// asking, it comes in at once.
TEST_F(ImageMattingViewTest, APhotoOverMarksWaitsForTheHostsAnswer) {
  const std::string first = photoFile("first.png"), second = photoFile("second.png");
  auto imported = [&](const std::string& p) {
    return testsupport::waitFor("the import of " + p, [&] { return scribble.path == p && scribble.mode == 1; });
  };
  matting->openImage({first});
  ASSERT_TRUE(imported(first)) << "no marks, no host: no question";
  std::vector<std::function<void()>> asked;
  auto id = appkit::NotificationCenter::defaultCenter().addObserver(
      nullptr, ImageMattingView::kAskBeforeReplacingMarks, nullptr, [&](const appkit::Notification& n) {
        asked.push_back(n.value<std::function<void()>>("proceed"));
      });
  scribble.mode = 0;
  matting->openImage({second});
  ASSERT_TRUE(imported(second)) << "a photo without marks is replaced without asking";
  EXPECT_TRUE(asked.empty());

  scribble.marked = true;
  scribble.calls.clear();
  matting->openImage({first});
  runFor(0.3);  // time for an import that must wait
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(scribble.calls.empty()) << "imported before the answer";
  EXPECT_EQ(scribble.path, second);
  ASSERT_TRUE(asked[0]);
  asked[0]();  // the marks are safe (saved or given up)
  EXPECT_TRUE(imported(first));
  appkit::NotificationCenter::defaultCenter().removeObserver(id);
}

TEST_F(ImageMattingViewTest, ADamagedPhotoOpenedFirstLeavesTheStartPanelsAndTheNextOpenWorks) {
  scribble.importAnswer = -1;
  matting->openImage({photoFile("damaged.png")});
  // The import is dealt with on a later pass of the main loop; its alert says when.
  EXPECT_EQ(takeAlertsWhenShown().size(), 1u);
  EXPECT_TRUE(matting->hintsVisible());
  EXPECT_TRUE(matting->zoomLabel().isHidden());
  EXPECT_TRUE(matting->defaultToolBar().isHidden());
  scribble.importAnswer = 0;
  matting->openImage({photoFile("good.png")});
  // The import is dealt with on a later pass of the main loop; the blur mode is chosen at its end.
  EXPECT_TRUE(testsupport::waitFor("the photo taken", [&] { return scribble.mode == 1; }));
  EXPECT_FALSE(matting->hintsVisible());
  EXPECT_FALSE(matting->zoomLabel().isHidden());
  EXPECT_EQ(scribble.mode, 1);
}

TEST_F(ImageMattingViewTest, ADocumentWithThePlugInsPhotoIsTakenUpAgainWithItsBlurTypeAndNothingRepainted) {
  int trimaps = 0;
  auto id = appkit::NotificationCenter::defaultCenter().addObserver(nullptr, "changeTrimap", nullptr,
                                                                    [&](const appkit::Notification&) { ++trimaps; });
  // None held: the start panels stay.
  matting->resumeSession();
  EXPECT_EQ(scribble.calls, std::vector<std::string>{"resume"});
  EXPECT_TRUE(matting->hintsVisible());
  EXPECT_EQ(trimaps, 0);

  // One held, before the views have their size: it waits for them.
  scribble.resumeAnswer = 0;
  scribble.type = 3;
  auto resumes = [&] { return std::count(scribble.calls.begin(), scribble.calls.end(), "resume"); };
  matting->holdImports(true);
  matting->resumeSession();
  EXPECT_EQ(resumes(), 1);
  matting->holdImports(false);
  EXPECT_EQ(resumes(), 2);
  EXPECT_FALSE(matting->hintsVisible());
  EXPECT_FALSE(matting->zoomLabel().isHidden());
  EXPECT_EQ(scribble.mode, 1);
  EXPECT_EQ(matting->buttonImage(201), "mat-paint-foreground-a.png");
  EXPECT_EQ(scribble.type, 3);
  EXPECT_EQ(scribble.typesSet, 0) << "the level layer is not painted again";
  EXPECT_EQ(preview.blurTypeImage(403), "mat-blur-type-3-a.png");
  EXPECT_EQ(trimaps, 1);
  appkit::NotificationCenter::defaultCenter().removeObserver(id);
}

TEST_F(ImageMattingViewTest, APhotoOpenedAtStartReplacesTheDocumentsWithoutTakingItUpAndARefusedOneTakesItUp) {
  // A start with a photo and a working copy holding an earlier one: the session waits for the views' size,
  // the command line's photo comes, then the views get their size before the import's turn.
  scribble.resumeAnswer = 0;
  auto startWithPhoto = [&](const std::string& photo) {
    scribble.calls.clear();
    matting->holdImports(true);
    matting->resumeSession();
    matting->openImage({photo});
    matting->holdImports(false);
    return testsupport::waitFor("the import done", [&](std::string& seen) {
      seen = std::to_string(scribble.calls.size()) + " calls, info \"" + matting->infoLabel().stringValue() + "\"";
      return !scribble.calls.empty() && matting->infoLabel().stringValue().empty();
    });
  };
  const std::string photo = photoFile("start.png");
  ASSERT_TRUE(startWithPhoto(photo));
  EXPECT_EQ(scribble.calls.front(), "import " + photo);
  EXPECT_EQ(std::count(scribble.calls.begin(), scribble.calls.end(), "resume"), 0)
      << "the earlier photo is not taken up first";
  EXPECT_EQ(scribble.path, photo);

  // A photo refused at start: the document's photo is taken up after all, with its tools.
  matting = std::make_unique<ImageMattingView>();
  matting->setScribbleView(&scribble);
  matting->setShowImageView(&preview);
  scribble = FakeScribble{};
  scribble.resumeAnswer = 0;
  scribble.importAnswer = -1;
  ASSERT_TRUE(startWithPhoto(photo));
  EXPECT_EQ(takeAlertsWhenShown().size(), 1u);
  EXPECT_EQ(scribble.calls.front(), "import " + photo);
  EXPECT_EQ(std::count(scribble.calls.begin(), scribble.calls.end(), "resume"), 1);
  EXPECT_EQ(scribble.path, "(document)");
  EXPECT_FALSE(matting->hintsVisible());
  EXPECT_EQ(scribble.mode, 1);
}

// The tutorial waits so for a start's photo: what waits runs once the photo is taken and its work begun, or
// once it was refused; at once when no photo is on its way.
TEST_F(ImageMattingViewTest, WhatWaitsForThePhotoRunsOnceItHasShownOrWasRefused) {
  int ran = 0;
  matting->whenPhotoShown([&] { ++ran; });
  EXPECT_EQ(ran, 1);

  matting->holdImports(true);
  matting->openImage({photoFile("good.png")});
  int modeWhenRun = -1;
  matting->whenPhotoShown([&] { modeWhenRun = scribble.mode; });
  runFor(0.3);
  EXPECT_EQ(modeWhenRun, -1) << "ran before the photo came";
  matting->holdImports(false);
  EXPECT_TRUE(testsupport::waitFor("the waiting task run", [&] { return modeWhenRun != -1; }));
  EXPECT_EQ(modeWhenRun, 1) << "ran before the work on the photo began";

  scribble.importAnswer = -1;
  matting->openImage({photoFile("damaged.png")});
  bool afterRefusal = false;
  matting->whenPhotoShown([&] { afterRefusal = true; });
  EXPECT_FALSE(afterRefusal);
  EXPECT_EQ(takeAlertsWhenShown().size(), 1u);
  EXPECT_TRUE(testsupport::waitFor("the waiting task run after the refusal", [&] { return afterRefusal; }));
}

TEST_F(ImageMattingViewTest, APhotoThatComesBeforeTheViewsHaveASizeWaitsForThem) {
  const std::string first = photoFile("first.png"), second = photoFile("second.png");
  // The program hands its command line's photo over as soon as it runs, maybe before the window's first
  // layout: the photo cannot be fitted yet and must not be refused as damaged.
  matting->holdImports(true);
  matting->openImage({first});
  matting->openImage({second});
  runFor(0.3);  // time for an import that must not come yet
  EXPECT_TRUE(scribble.calls.empty());
  EXPECT_TRUE(takeAlerts().empty());
  EXPECT_EQ(matting->infoLabel().stringValue(), "Importing the image...");
  matting->holdImports(false);
  ASSERT_TRUE(testsupport::waitFor("the import done", [&](std::string& seen) {
    seen = std::to_string(scribble.calls.size()) + " calls, info \"" + matting->infoLabel().stringValue() + "\"";
    return !scribble.calls.empty() && matting->infoLabel().stringValue().empty();
  }));
  runFor(0.3);  // time for a second import that must not come
  const auto imports = std::count_if(scribble.calls.begin(), scribble.calls.end(),
                                     [](const std::string& c) { return c.rfind("import ", 0) == 0; });
  EXPECT_EQ(imports, 1);
  EXPECT_EQ(scribble.calls.front(), "import " + second) << "the last one given";
  EXPECT_EQ(matting->infoLabel().stringValue(), "");
}

// Photos handed over one after another while each is still being read: an import due while its photo is read
// waits for the read rather than reading it again, and one a later photo supersedes is skipped, its read
// forgotten; only the last photo is imported.
TEST_F(ImageMattingViewTest, PhotosHandedOverQuicklyImportOnlyTheLastAndForgetTheOthersReads) {
  std::vector<std::string> photos;
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
    photos.push_back(photoFile(name));
    scribble.reading.insert(photos.back());
    matting->openImage({photos.back()});
    runFor(0.15);  // the import of the photo is due meanwhile
  }
  runFor(0.2);
  EXPECT_TRUE(scribble.calls.empty()) << "an import went ahead of its read";
  EXPECT_EQ(scribble.readsStarted, photos);
  EXPECT_EQ(scribble.readsForgotten, std::vector<std::string>(photos.begin(), photos.end() - 1));
  scribble.reading.clear();
  ASSERT_TRUE(testsupport::waitFor("the import done", [&](std::string& seen) {
    seen = std::to_string(scribble.calls.size()) + " calls, info \"" + matting->infoLabel().stringValue() + "\"";
    return !scribble.calls.empty() && matting->infoLabel().stringValue().empty();
  }));
  runFor(0.3);  // time for an import that must not come
  const auto imports = std::count_if(scribble.calls.begin(), scribble.calls.end(),
                                     [](const std::string& c) { return c.rfind("import ", 0) == 0; });
  EXPECT_EQ(imports, 1);
  EXPECT_EQ(scribble.calls.front(), "import " + photos.back());
}

TEST_F(ImageMattingViewTest, SaveOffersTheFormatsAndWritesTheChosenOne) {
  matting->onSave();
  EXPECT_EQ(matting->currentSavePanel(), nullptr) << "no photo: nothing to save";
  loadPhoto();
  scribble.idle = false;
  matting->onSave();
  matting->onCopyToClipboard();
  EXPECT_EQ(takeAlerts(), (std::vector<std::string>{"|Processing, please wait...", "|Being matting, please wait..."}));
  scribble.idle = true;

  matting->onSave();
  auto panel = matting->currentSavePanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->nameFieldStringValue(), "Untitled.png");
  EXPECT_EQ(panel->accessoryView(), &matting->accessoryView());
  auto* popup = dynamic_cast<appkit::PopUpButton*>(matting->accessoryView().viewWithTag(100));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->itemTitles(), (std::vector<std::string>{"PNG", "JPEG", "BMP", "TIFF", "GIF"}));
  popup->performSelectItem(1);
  EXPECT_EQ(panel->nameFieldStringValue(), "Untitled.jpg");
  EXPECT_EQ(panel->allowedFileTypes(), std::vector<std::string>{"jpg"});
  EXPECT_EQ(matting->getFileFormat(), "jpg");
  // A name typed with another format's extension moves the pop-up and the filter there as it is typed.
  panel->setNameFieldStringValue("c.bmp");
  EXPECT_EQ(popup->titleOfSelectedItem(), "BMP");
  EXPECT_EQ(panel->allowedFileTypes(), std::vector<std::string>{"bmp"});
  EXPECT_EQ(panel->nameFieldStringValue(), "c.bmp");
  panel->setDirectory(dir);
  panel->setNameFieldStringValue("mine.jpg");
  EXPECT_EQ(popup->titleOfSelectedItem(), "JPEG");
  // The chooser takes the folder on its own time: the answer waits until it shows it.
  ASSERT_TRUE(testsupport::waitFor("the panel in the folder", [&](std::string& seen) {
    gchar* f = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(panel->dialog()));
    seen = f ? f : "no folder";
    g_free(f);
    return seen == dir;
  }));
  gtk_dialog_response(GTK_DIALOG(panel->dialog()), GTK_RESPONSE_ACCEPT);
  // The dialog checks the name before it answers; the save follows 0.05 s later.
  ASSERT_TRUE(testsupport::waitFor("the file written", [&] { return testsupport::readFile(dir + "/mine.jpg").size() >= 3; }));
  const std::string saved = testsupport::readFile(dir + "/mine.jpg");
  EXPECT_EQ(saved.substr(0, 3), "\xff\xd8\xff") << "JPEG data";

  // The next panel proposes the name typed last, with the pop-up on that name's format.
  matting->onSave();
  EXPECT_EQ(matting->currentSavePanel()->nameFieldStringValue(), "mine.jpg");
  EXPECT_EQ(popup->titleOfSelectedItem(), "JPEG");
  EXPECT_EQ(matting->currentSavePanel()->allowedFileTypes(), std::vector<std::string>{"jpg"});
  gtk_dialog_response(GTK_DIALOG(matting->currentSavePanel()->dialog()), GTK_RESPONSE_CANCEL);

  // A save that cannot be written says so, naming the file; the old file stays.
  { std::ofstream(dir + "/blocked") << "a file"; }
  matting->dealSaveImage(dir + "/blocked/out.png");
  auto alerts = takeAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("\"out.png\" could not be saved."), std::string::npos) << alerts[0];
}

// Every Save panel has the Format row, whichever way the one before it went (Escape, Cancel, a save), and the
// toolkit has nothing to complain about on the way, the close of the last panel included.
TEST_F(ImageMattingViewTest, EverySavePanelShowsTheFormatRow) {
  loadPhoto();
  scribble.idle = true;
  const std::string dir = testsupport::makeTempFolder("saves-XXXXXX");
  testsupport::CapturedStderr said;
  auto formatRowShown = [&](std::shared_ptr<appkit::SavePanel> panel) {
    return testsupport::waitFor("the Format row in the panel", [&] {
      GtkWidget* row = matting->accessoryView().widget();
      auto* popup = matting->accessoryView().viewWithTag(100);
      return panel && panel->isVisible() && popup && gtk_widget_get_toplevel(row) == panel->dialog() &&
             gtk_widget_is_visible(row) && gtk_widget_get_mapped(popup->widget());
    });
  };
  const struct {
    const char* how;
    std::function<void(appkit::SavePanel&)> answer;
  } answers[] = {
      {"Escape", [&](appkit::SavePanel& p) { synth::typeKey(p.dialog(), GDK_KEY_Escape, 2000); }},
      {"Cancel", [&](appkit::SavePanel& p) { gtk_dialog_response(GTK_DIALOG(p.dialog()), GTK_RESPONSE_CANCEL); }},
      {"a save",
       [&](appkit::SavePanel& p) {
         p.setDirectory(dir);
         p.setNameFieldStringValue("kept.bmp");
         ASSERT_TRUE(testsupport::waitFor("the panel in the folder", [&] {
           gchar* f = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(p.dialog()));
           const bool there = f && dir == f;
           g_free(f);
           return there;
         }));
         gtk_dialog_response(GTK_DIALOG(p.dialog()), GTK_RESPONSE_ACCEPT);
         ASSERT_TRUE(testsupport::waitFor("the file written", [&] { return testsupport::readFile(dir + "/kept.bmp").size() > 2; }));
       }},
      {"Cancel after the save", [&](appkit::SavePanel& p) { gtk_dialog_response(GTK_DIALOG(p.dialog()), GTK_RESPONSE_CANCEL); }},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.how);
    matting->onSave();
    auto panel = matting->currentSavePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(formatRowShown(panel));
    a.answer(*panel);
    ASSERT_TRUE(testsupport::waitFor("the panel gone", [&] { return !panel->isVisible(); }));
  }
  auto* popup = dynamic_cast<appkit::PopUpButton*>(matting->accessoryView().viewWithTag(100));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->titleOfSelectedItem(), "BMP") << "the format of the name saved last";
  matting.reset();
  runFor(0.1);
  const std::string text = said.text();
  EXPECT_EQ(text.find("CRITICAL"), std::string::npos) << text;
  EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
  EXPECT_EQ(text.find("Gtk-"), std::string::npos) << text;
  testsupport::removeTree(dir);
}

TEST_F(ImageMattingViewTest, PasteImportsThePictureFromThePrivateFolder) {
  imageio::Bitmap picture;
  picture.width = 4;
  picture.height = 3;
  picture.rgba.assign(4 * 3 * 4, 200);
  ASSERT_TRUE(appkit::Pasteboard::general().writeImage(picture));
  matting->onPaste();
  ASSERT_TRUE(testsupport::waitFor("the pasted picture imported", [&] { return !scribble.calls.empty(); }));
  const std::string pasted = matting->privateFolder() + "/pasted.png";
  EXPECT_EQ(pasted.rfind(dir + "/cache/", 0), 0u) << "in the program's own cache, not a shared folder";
  EXPECT_EQ(scribble.calls.front(), "import " + pasted);
  imageio::Bitmap back;
  ASSERT_TRUE(imageio::decodeFile(pasted, back, imageio::AlphaMode::Straight));
  EXPECT_EQ(back.rgba, picture.rgba);

  // A folder that cannot take the file: an alert, and nothing is imported.
  testsupport::removeTree(matting->privateFolder());
  { std::ofstream(dir + "/cache/quellane/PhotoImage_Resize") << "in the way"; }
  scribble.calls.clear();
  matting->onPaste();
  EXPECT_EQ(takeAlertsWhenShown().size(), 1u);
  EXPECT_TRUE(scribble.calls.empty());
}

// Each level tool paints its level's colour: in focus, then blur levels 1-5 lighter to darker; the level eraser
// keeps the darkest.
TEST_F(ImageMattingViewTest, EachLevelToolChoosesItsLevelAndColour) {
  loadPhoto();
  const struct {
    int tag;
    int colour;
  } cases[] = {{301, 0x0000FF}, {302, 0xFFF6CC}, {303, 0xFFCC99}, {304, 0xFFA066},
               {305, 0xB36333}, {306, 0x6F3500}, {307, 0x6F3500}};
  for (const auto& c : cases) {
    scribble.level = 0;
    scribble.calls.clear();
    matting->onBlurLevelBtn(c.tag);
    EXPECT_EQ(scribble.level, c.tag - 300) << c.tag;
    ASSERT_FALSE(scribble.calls.empty()) << c.tag;
    EXPECT_EQ(scribble.calls.front(), "colour " + std::to_string(c.colour)) << c.tag;
    EXPECT_EQ(scribble.calls.back(), c.tag == 307 ? "brush eraser_1.bru" : "brush pen_1.bru") << c.tag;
  }
}

TEST_F(ImageMattingViewTest, ToolButtonsStatusLineAndLabels) {
  EXPECT_EQ(matting->versionLabel().stringValue(), "v" QUELLANE_TEST_VERSION);
  EXPECT_EQ(matting->radiusSlider().tag(), 50);
  matting->onBlurLevelBtn(302);
  EXPECT_TRUE(scribble.calls.empty()) << "no photo: the tools do nothing";
  loadPhoto();
  matting->onBlurLevelBtn(307);
  scribble.calls.clear();
  matting->onBlurLevelBtn(302);
  EXPECT_EQ(scribble.calls, (std::vector<std::string>{"colour " + std::to_string(0xFFF6CC), "brush pen_1.bru"}))
      << "after the eraser the pen comes back";
  EXPECT_EQ(matting->buttonImage(302), "mat-blur-1-a.png");
  EXPECT_EQ(matting->buttonImage(307), "mat-eraser.png");
  scribble.calls.clear();
  matting->onBlurLevelBtn(302);
  matting->onDefaultModeBrush(202);
  matting->onDefaultModeBrush(202);
  EXPECT_EQ(scribble.calls, (std::vector<std::string>{"colour " + std::to_string(0x6F3500), "brush pen_1.bru"}));

  scribble.scale = 0.999f;
  matting->setZoomLabel();
  EXPECT_EQ(matting->zoomLabel().stringValue(), "99%");
  matting->radiusSlider().performSetValue(3);
  EXPECT_EQ(scribble.calls.back(), "radius 3");

  // Status texts come from the worker's thread and are shown on the main thread.
  std::thread worker([] { appkit::NotificationCenter::defaultCenter().post("refreshInfoStatus", nullptr, {{"text", std::string("Matting...")}}); });
  worker.join();
  appkit::drainMainThreadTasks();
  EXPECT_EQ(matting->infoLabel().stringValue(), "Matting...");
  ASSERT_NE(matting->busyIndicator(), nullptr);
  EXPECT_TRUE(matting->busyIndicator()->isAnimating());
  EXPECT_TRUE(matting->busyIndicator()->isInverted());
  matting->dealRefreshInfoStatus("");
  EXPECT_TRUE(matting->infoLabel().isHidden());
  EXPECT_EQ(matting->busyIndicator(), nullptr);
}

}  // namespace

namespace {

// The status line's rounded lower corners lie over the canvas, which draws only the scribble view's part of
// itself: they show the canvas's colour, never what the canvas last drew there.
TEST_F(ImageMattingViewTest, TheStatusLinesRoundedCornersShowTheCanvasColour) {
  BackingView& bar = matting->statusBar();
  bar.setFrame(appkit::Rect(0, 0, 300, 38));
  const int w = static_cast<int>(bar.bounds().size.width), h = static_cast<int>(bar.bounds().size.height);
  ASSERT_GT(w, 16);
  ASSERT_GT(h, 8);
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_rgb(cr, 1, 0, 0);  // what the canvas last drew
  cairo_paint(cr);
  bar.drawRect(cr);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  auto rgb = [&](int x, int y) {
    const unsigned char* p = data + y * stride + x * 4;  // BGRA in memory
    return std::vector<int>{p[2], p[1], p[0]};
  };
  const std::vector<int> canvas{kCanvasColour.red, kCanvasColour.green, kCanvasColour.blue};
  EXPECT_EQ(rgb(0, h - 1), canvas) << "lower left corner";
  EXPECT_EQ(rgb(w - 1, h - 1), canvas) << "lower right corner";
  EXPECT_EQ(rgb(w / 2, h - 1), (std::vector<int>{221, 221, 221})) << "the bar itself";
  EXPECT_EQ(rgb(0, 0), (std::vector<int>{221, 221, 221})) << "its upper corners are square";
  cairo_surface_destroy(image);
}

TEST_F(ImageMattingViewTest, BlurTypeButtonsStopTheWorkerAndChangeTheTypeLater) {
  preview.setScribbleView(&scribble);
  preview.onBlurType(401);  // the type in use already
  EXPECT_TRUE(scribble.calls.empty());
  preview.onBlurType(403);
  EXPECT_EQ(scribble.calls, std::vector<std::string>{"stop"});
  EXPECT_EQ(preview.blurTypeImage(403), "mat-blur-type-3-a.png");
  EXPECT_EQ(preview.blurTypeImage(401), "mat-blur-type-1.png");
  EXPECT_EQ(scribble.type, 1) << "the scribble view hears of it 0.2 s later";
  EXPECT_TRUE(testsupport::waitFor("the type changed", [&] { return scribble.type == 3; }));

  // The high blur mode hides the blur types, the default mode shows them.
  loadPhoto();
  matting->onBlurMode(102);
  EXPECT_TRUE(preview.isBlurTypeHidden());
  matting->onBlurMode(101);
  EXPECT_FALSE(preview.isBlurTypeHidden());
}

}  // namespace

namespace {

// The tool buttons are widgets of the view: pressing them changes the tools and shows each mode's bar, the
// marker and the move switch with it.
TEST_F(ImageMattingViewTest, ToolButtonsShowEachModesBarAndTheMoveSwitchTogglesMoveMode) {
  RectangleMarkerView marker(appkit::Rect(0, 0, 200, 150));
  matting->setRectangleMarkerView(&marker);
  loadPhoto();
  for (int tag : {101, 102, 201, 202, 203, 301, 302, 303, 304, 305, 306, 307}) {
    ASSERT_NE(matting->toolButton(tag), nullptr) << tag;
    EXPECT_NE(matting->toolButton(tag)->image(), nullptr) << tag << ": its art is drawn";
  }
  matting->toolButton(102)->performClick();
  EXPECT_EQ(scribble.mode, 2);
  EXPECT_EQ(scribble.level, 6) << "the high mode starts on the strongest level";
  EXPECT_FALSE(matting->highToolBar().isHidden());
  EXPECT_TRUE(matting->defaultToolBar().isHidden());
  EXPECT_TRUE(matting->moveRectangleButton().isHidden());
  EXPECT_TRUE(marker.isHidden());
  EXPECT_TRUE(preview.isBlurTypeHidden());
  EXPECT_EQ(matting->buttonImage(102), "mat-blur-mode-high-a.png");
  EXPECT_EQ(matting->buttonImage(306), "mat-blur-5-a.png");

  matting->toolButton(101)->performClick();
  EXPECT_EQ(scribble.mode, 1);
  EXPECT_EQ(scribble.status, 1) << "the subject brush";
  EXPECT_TRUE(matting->highToolBar().isHidden());
  EXPECT_FALSE(matting->defaultToolBar().isHidden());
  EXPECT_FALSE(matting->moveRectangleButton().isHidden());
  EXPECT_FALSE(marker.isHidden());
  matting->toolButton(203)->performClick();
  EXPECT_EQ(scribble.status, 3);
  EXPECT_EQ(scribble.calls.back(), "brush eraser_1.bru");
  EXPECT_EQ(matting->buttonImage(203), "mat-paint-eraser-a.png");
  EXPECT_EQ(matting->buttonImage(201), "mat-paint-foreground.png");

  matting->moveRectangleButton().performClick();
  EXPECT_TRUE(marker.isCanMove());
  EXPECT_EQ(matting->buttonImage(0), "mat-move-a.png");
  matting->moveRectangleButton().performClick();
  EXPECT_FALSE(marker.isCanMove());
  EXPECT_EQ(matting->buttonImage(0), "mat-move.png");
  matting->setRectangleMarkerView(nullptr);
}

TEST_F(ImageMattingViewTest, TheTutorialOpensOverTheMiddleOfTheWindowWithoutItsCheckBox) {
  appkit::Window host(appkit::Rect(100, 200, 600, 400), appkit::kWindowTitled, "host");
  host.makeKeyAndOrderFront();
  matting->setWindow(&host);
  const appkit::Rect parent = host.frame();
  appkit::Rect seen;
  bool checkHidden = false;
  auto timer = appkit::Timer::schedule(0.05, true, [&](appkit::Timer&) {
    if (HelpWindow* help = matting->tutorialWindow()) {
      seen = help->contentRect();
      checkHidden = help->checkButton().isHidden();
      help->closeHelpWindow();
    }
  });
  appkit::Timer::schedule(testsupport::kWaitSeconds * testsupport::waitScale(), false,
                          [](appkit::Timer&) { appkit::Application::shared().stopModal(); });
  matting->tutorialButton().performClick();
  timer->invalidate();
  EXPECT_EQ(matting->tutorialWindow(), nullptr);
  EXPECT_TRUE(checkHidden);
  EXPECT_DOUBLE_EQ(seen.origin.x, parent.origin.x + parent.size.width / 10);
  EXPECT_DOUBLE_EQ(seen.origin.y, parent.origin.y + parent.size.height / 10);
  EXPECT_DOUBLE_EQ(seen.size.width, parent.size.width * 4 / 5);
  EXPECT_DOUBLE_EQ(seen.size.height, parent.size.height * 4 / 5);
  matting->setWindow(nullptr);
}

}  // namespace

// Taking up the plug-in's work again on a document that holds the layer stack its import made: the working
// copy recovered after a crash, or a saved document opened again. The photo comes back from its layer, the
// marks, the marker rectangle, the blur type and the strength as the document holds them; any other document
// keeps the start state.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "document/DocumentFiles.h"
#include "document/DocumentIdentity.h"
#include "document/DocumentSettings.h"
#include "kits/imageio/ImageDecoder.h"
#include "plugin/StoredSession.h"
#include "tests/support/CommitSnapshots.h"
#include "PluginDocumentFixture.h"

extern char** environ;

namespace {

using plugintest::PluginDocumentTest;

// The killed child's document and the file it writes once its changes are in the document.
constexpr const char* kChildDocumentVariable = "QUELLANE_RESUME_CHILD_DOCUMENT";
constexpr const char* kChildDoneVariable = "QUELLANE_RESUME_CHILD_DONE";

// SQLite's file change counter (header bytes 24 to 27): it moves with every transaction that writes the file.
long ChangeCounter(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char b[28] = {};
  if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return -1;
  return long(b[24]) << 24 | long(b[25]) << 16 | long(b[26]) << 8 | long(b[27]);
}

class ResumeSessionTest : public PluginDocumentTest {
 protected:
  // Closes the document as the program does at its end and opens the file (the test's own when none is given)
  // again with a new session on it.
  void Reopen(const std::string& file = "") {
    session.reset();
    if (h) DWD_CloseDatabase(h);
    h = DWD_OpenDatabaseAndTable2((file.empty() ? path : file).c_str(), &plugintest::QuietNotify, -400, -300, 800,
                                  600, kDisplayWidth, kDisplayHeight);
    ASSERT_NE(nullptr, h);
    log.clear();
    StartSession();
  }
  long long Events() {
    EXPECT_EQ(1, DWD_WaitFinishSaving(h));
    return doctest::RawDb(path).Int("SELECT COUNT(*) FROM EventDataInfo");
  }
  // Applies a blur type and waits for the levels and the blur it queues.
  void ApplyBlurType(int type) {
    log.clear();
    session->marking().setBlurType(type);
    EXPECT_TRUE(plugintest::serveUntil([&] { return log.hasEnded(7); }));
  }
  // On a 300 x 200 photo: blur type 3, the marker rectangle moved off its central two thirds, strength 7, as
  // the widgets hand them over. The rectangle as the session holds it.
  plugin::ViewRect ChangeTheSession() {
    ApplyBlurType(3);
    session->marking().setMarkerRectInWindow({420, 250, 120, 90}, kDisplayWidth, kDisplayHeight);
    session->blurStrengthChanged(7);
    const plugin::ViewRect moved = session->state().markerInImage;
    EXPECT_GT(std::abs(moved.left - 50.0f) + std::abs(moved.width - 200.0f), 20.0f) << "the rectangle moved";
    return moved;
  }
  // Takes the session up on the document open now: the rectangle, the blur type and the strength come back,
  // and taking it up writes nothing.
  void ExpectTakenUpWith(const plugin::ViewRect& marker, int strength, const std::string& file) {
    views.strength = 0;
    const long counter = ChangeCounter(file);
    ASSERT_EQ(0, session->resumeFromDocument());
    const plugin::ScribbleState& s = session->state();
    EXPECT_FLOAT_EQ(marker.left, s.markerInImage.left);
    EXPECT_FLOAT_EQ(marker.top, s.markerInImage.top);
    EXPECT_FLOAT_EQ(marker.width, s.markerInImage.width);
    EXPECT_FLOAT_EQ(marker.height, s.markerInImage.height);
    EXPECT_EQ(3, s.blurType);
    EXPECT_EQ(strength, views.strength);
    // The chain runs with them and still writes nothing.
    session->marking().setBlurMode(1);
    log.clear();
    session->processor().grabCutWithScribble();
    EXPECT_TRUE(plugintest::serveUntil([&] { return log.hasEnded(7); }));
    EXPECT_EQ(1, DWD_WaitFinishSaving(h));
    EXPECT_EQ(counter, ChangeCounter(file));
  }
};

TEST_F(ResumeSessionTest, TheReopenedDocumentGoesOnWithItsPhotoItsMarksAndItsBlurType) {
  StartSession();
  const std::string file = WriteGradient("photo.png", 300, 200, imageio::EncodeFormat::Png);
  ASSERT_EQ(0, ImportAndSettle(file));
  imageio::Bitmap photo;
  ASSERT_TRUE(imageio::decodeFile(file, photo, imageio::AlphaMode::Premultiplied));
  plugin::ScribbleMarking& marking = session->marking();
  // The level layer tells each preset from the others.
  for (int type : {2, 3, 4, 1}) {
    ApplyBlurType(type);
    EXPECT_EQ(type, marking.storedBlurType());
  }
  ApplyBlurType(3);
  marking.setBlurMode(1);
  marking.setPaintStatus(1);
  marking.changeColor(plugin::kSubjectColour);
  marking.changeBrush("pen_1.bru");
  Stroke({{-60, -10}, {0, 0}, {60, 10}});
  const plugin::ScribbleState before = session->state();
  const std::vector<unsigned char> mark = LayerPixel(before.scribbleLayer, 0, 0);
  ASSERT_GT(mark[3], 0) << "the stroke is on the marks' layer";

  Reopen();
  const long long events = Events();
  ASSERT_EQ(0, session->resumeFromDocument());
  const plugin::ScribbleState& s = session->state();
  EXPECT_EQ(std::string(plugin::ScribbleSession::kPhotoFromDocument), s.imagePath);
  EXPECT_EQ(std::vector<int>({300, 200, before.imageLayer, before.levelLayer, before.scribbleLayer, 3}),
            std::vector<int>({s.imageWidth, s.imageHeight, s.imageLayer, s.levelLayer, s.scribbleLayer, s.blurType}));
  EXPECT_EQ(before.scale, s.scale);
  EXPECT_NEAR(50.0f, s.markerInImage.left, 0.01f);
  EXPECT_NEAR(33.33f, s.markerInImage.top, 0.01f);
  EXPECT_NEAR(200.0f, s.markerInImage.width, 0.01f);
  EXPECT_NEAR(133.33f, s.markerInImage.height, 0.01f);
  // The preview has the photo's own pixels, and the worker's objects hold it.
  ASSERT_EQ(2, views.photos);
  ASSERT_TRUE(views.lastPhoto);
  ASSERT_EQ(views.lastPhoto->total() * 4, photo.rgba.size());
  EXPECT_EQ(0, std::memcmp(photo.rgba.data(), views.lastPhoto->data, photo.rgba.size()));
  EXPECT_TRUE(session->processor().photoLoaded());
  EXPECT_EQ(mark, LayerPixel(s.scribbleLayer, 0, 0));
  EXPECT_EQ(3, session->marking().storedBlurType());
  // Taking the session up writes nothing into the document: it is as it was saved.
  EXPECT_EQ(events, Events());
  EXPECT_EQ(-1, session->resumeFromDocument()) << "once only";

  // In blur mode 1, as the main view chooses it, the segmentation of the kept marks runs on the photo to the
  // end of its chain.
  session->marking().setBlurMode(1);
  session->processor().grabCutWithScribble();
  EXPECT_TRUE(plugintest::serveUntil([&] { return log.hasEnded(7); }));
  EXPECT_EQ(5, log.started().front());
  EXPECT_EQ(events, Events()) << "the chain's run records nothing in the document";

  // The tool the main view chooses on taking the session up is made when it first paints: choosing it
  // records nothing, and a stroke with it still marks.
  session->marking().changeColor(plugin::kSubjectColour);
  session->marking().changeBrush("pen_1.bru");
  EXPECT_EQ(events, Events()) << "choosing the tool records nothing";
  log.clear();
  Stroke({{-60, 40}, {0, 50}, {60, 60}});
  EXPECT_TRUE(session->marking().hasBrush());
  EXPECT_GT(Events(), events);
  EXPECT_TRUE(plugintest::serveUntil([&] { return log.hasEnded(7); }));
}

TEST_F(ResumeSessionTest, ADocumentWithoutTheImportsLayersKeepsTheStartState) {
  StartSession();
  const std::string file = WriteGradient("photo.png", 120, 90, imageio::EncodeFormat::Png);
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"a new document", [] {}},
      {"a layer added over the marks",
       [&] {
         ASSERT_EQ(0, ImportAndSettle(file));
         DWD_Layer_Add(h, DWD_Layer_GetCount(h));
       }},
      {"the level marks' layer deleted",
       [&] {
         ASSERT_EQ(0, ImportAndSettle(file));
         DWD_Layer_Delete(h, session->state().levelLayer, true);
       }},
      {"the bottom layer shown",
       [&] {
         ASSERT_EQ(0, ImportAndSettle(file));
         DWD_Layer_SetVisible(h, DWD_Layer_GetIDWithOrder(h, 0), true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    Reopen();
    const int layers = DWD_Layer_GetCount(h);
    views.photos = 0;
    EXPECT_EQ(-1, session->resumeFromDocument());
    EXPECT_FALSE(session->state().photoLoaded());
    EXPECT_FALSE(session->processor().photoLoaded());
    EXPECT_EQ(0, views.photos);
    EXPECT_EQ(layers, DWD_Layer_GetCount(h));
    // The next case starts from a new document.
    session.reset();
    DWD_CloseDatabase(h);
    h = nullptr;
    std::remove(path.c_str());
    Reopen();
  }
}

// A document saved in either blur mode, with a mark taken back, opened again: the switch to the marks' mode
// that takes the session up writes nothing (the shell would count the document as changed); the user's first
// stroke shows the marks' layers and is recorded.
TEST_F(ResumeSessionTest, TakingUpADocumentSavedInEitherModeAfterAnUndoWritesNothing) {
  StartSession();
  const std::string photo = WriteGradient("photo.png", 300, 200, imageio::EncodeFormat::Png);
  for (int mode : {1, 2}) {
    SCOPED_TRACE("blur mode " + std::to_string(mode));
    ASSERT_EQ(0, ImportAndSettle(photo));
    ApplyBlurType(3);
    session->marking().setBlurMode(mode);
    session->marking().changeColor(plugin::kSubjectColour);
    session->marking().changeBrush("pen_1.bru");
    Stroke({{-60, -10}, {0, 0}, {60, 10}});
    session->marking().undo();
    const std::string saved = dir.File("mode" + std::to_string(mode) + ".qvdb");
    char why[512] = "";
    ASSERT_EQ(1, DWD_WaitFinishSaving(h));
    ASSERT_EQ(0, DWD_SaveCopyTo(h, saved.c_str(), why, sizeof why)) << why;
    Reopen(saved);
    const long counter = ChangeCounter(saved);
    ASSERT_EQ(0, session->resumeFromDocument());
    session->marking().setBlurMode(1);
    session->processor().grabCutWithScribble();
    EXPECT_TRUE(plugintest::serveUntil([&] { return log.hasEnded(7); }));
    ASSERT_EQ(1, DWD_WaitFinishSaving(h));
    EXPECT_EQ(counter, ChangeCounter(saved));

    const plugin::ScribbleState& s = session->state();
    session->marking().changeColor(plugin::kSubjectColour);
    session->marking().changeBrush("pen_1.bru");
    log.clear();
    Stroke({{-60, 40}, {0, 50}, {60, 60}});
    EXPECT_TRUE(plugintest::serveUntil([&] { return log.hasEnded(7); }));
    ASSERT_EQ(1, DWD_WaitFinishSaving(h));
    EXPECT_NE(counter, ChangeCounter(saved));
    EXPECT_EQ(std::vector<int>({1, 0, s.scribbleLayer}),
              std::vector<int>({DWD_Layer_IsVisible(h, s.scribbleLayer), DWD_Layer_IsVisible(h, s.levelLayer),
                                DWD_Layer_GetActive(h)}));
    EXPECT_GT(LayerPixel(s.scribbleLayer, 0, 50)[3], 0) << "the stroke marks";
    // The next case starts from a new document.
    session.reset();
    DWD_CloseDatabase(h);
    h = nullptr;
    std::remove(path.c_str());
    Reopen();
  }
}

// The working copy as a run killed after Clear marks and undos leaves it (every batch written) is taken up with
// the marks shown then: what was undone stays undone, redo brings it back one mark at a time (the blur type
// with it), and undo then takes the marks back one at a time down to the photo.
TEST_F(ResumeSessionTest, AfterAKillTheUndoneMarksStayUndoneAndRedoBringsThemBack) {
  StartSession();
  const std::string photo = WriteGradient("photo.png", 300, 200, imageio::EncodeFormat::Png);
  const int rows[] = {-60, 0, 60};
  struct Case {
    const char* name;
    const char* steps;  // C Clear marks, U undo, R redo, after a mark on each row
    std::vector<bool> shown;  // the rows' marks when taken up
    int redos;
  };
  const Case cases[] = {
      {"one mark undone", "U", {true, true, false}, 1},
      {"two undone", "UU", {true, false, false}, 2},
      {"two undone, one redone", "UUR", {true, true, false}, 1},
      {"cleared", "C", {false, false, false}, 0},
      {"cleared, then the clear undone", "CU", {true, true, true}, 1},
      {"cleared, the clear and a mark undone", "CUU", {true, true, false}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, ImportAndSettle(photo));
    plugin::ScribbleMarking& marking = session->marking();
    marking.setBlurMode(1);
    marking.setPaintStatus(1);
    marking.changeColor(plugin::kSubjectColour);
    marking.changeBrush("pen_1.bru");
    for (int y : rows) Stroke({{-60, y}, {0, y}, {60, y}});
    for (const char* step = c.steps; *step; ++step) {
      if (*step == 'C') marking.clearScribble();
      if (*step == 'U') marking.undo();
      if (*step == 'R') marking.redo();
    }
    const int layer = session->state().scribbleLayer;
    for (size_t i = 0; i < 3; ++i) ASSERT_EQ(c.shown[i], LayerPixel(layer, 0, rows[i])[3] > 128) << "row " << i;
    ASSERT_EQ(c.redos > 0, marking.canRedo());
    // The file as a kill leaves it once every batch is written (an undo or a redo waits for its own).
    ASSERT_EQ(1, DWD_WaitFinishSaving(h));
    const std::string left = dir.File(std::string("left-") + std::to_string(&c - cases) + ".qvdb");
    std::filesystem::copy_file(path, left);

    Reopen(left);
    ASSERT_EQ(0, session->resumeFromDocument());
    session->marking().setBlurMode(1);
    plugin::ScribbleMarking& again = session->marking();
    const int scribbles = session->state().scribbleLayer;
    auto shownNow = [&] {
      std::vector<bool> shown;
      for (int y : rows) shown.push_back(LayerPixel(scribbles, 0, y)[3] > 128);
      return shown;
    };
    EXPECT_EQ(c.shown, shownNow()) << "the marks shown before the kill";
    for (int i = 0; i < c.redos; ++i) {
      ASSERT_TRUE(again.canRedo()) << "redo " << i + 1 << " not offered";
      const std::vector<bool> before = shownNow();
      again.redo();
      EXPECT_NE(before, shownNow()) << "redo " << i + 1 << " changed nothing";
    }
    EXPECT_FALSE(again.canRedo());
    const bool cleared = std::string(c.steps).find('C') != std::string::npos;
    EXPECT_EQ(std::vector<bool>(3, !cleared), shownNow()) << "redone to the newest marks";
    // Down to the photo, one mark (or the Clear) at a time.
    int undos = 0;
    for (; again.canUndo() && undos < 8; ++undos) again.undo();
    EXPECT_EQ(std::vector<bool>(3, false), shownNow());
    EXPECT_EQ(cleared ? 4 : 3, undos);
    plugintest::serveUntil([&] { return session->processor().isEndThreadStatus(); });
    // The next case starts from a new document.
    session.reset();
    DWD_CloseDatabase(h);
    h = nullptr;
    std::remove(path.c_str());
    Reopen();
  }
}

// A kill between any two writes of an undo or a redo (where the document's undo stands, what redo offers, the
// blur type) comes back to the marks as they were before it or as they are after it, with their redo; once the
// undo or the redo has returned, the file holds what it shows. Every state a kill can leave is taken up again:
// the undo of a blur type (many of the document's steps at once) and of a mark, and their redos. Undone and
// redone back to where it was, the document holds what it held.
TEST_F(ResumeSessionTest, AKillInsideAnUndoOrARedoComesBackToTheMarksBeforeOrAfterItWithTheirRedo) {
  doctest::TempDir kept;
  testsupport::CommitSnapshots states(path, kept.Path());
  ASSERT_TRUE(states.installed());
  Reopen();  // the document's connection is watched from its open on
  ASSERT_EQ(0, ImportAndSettle(WriteGradient("photo.png", 300, 200, imageio::EncodeFormat::Png)));
  const int rows[] = {-60, 0, 60};
  struct Shown {
    std::vector<bool> marks;
    int preset;    // the blur type whose lines the level layer holds
    int blurType;  // the one in effect
    bool redo;
    bool operator==(const Shown& o) const {
      return marks == o.marks && preset == o.preset && blurType == o.blurType && redo == o.redo;
    }
    bool operator!=(const Shown& o) const { return !(*this == o); }
    std::string text() const {
      std::string t = "marks";
      for (bool m : marks) t += m ? " x" : " -";
      return t + ", lines of " + std::to_string(preset) + ", blur type " + std::to_string(blurType) +
             (redo ? ", redo" : ", no redo");
    }
  };
  auto shownNow = [&] {
    Shown s{{}, session->marking().storedBlurType(), session->state().blurType, session->marking().canRedo()};
    for (int y : rows) s.marks.push_back(LayerPixel(session->state().scribbleLayer, -60, y)[3] > 128);
    return s;
  };
  plugin::ScribbleMarking& marking = session->marking();
  marking.setBlurMode(1);
  marking.setPaintStatus(1);
  marking.changeColor(plugin::kSubjectColour);
  marking.changeBrush("pen_1.bru");
  for (int y : rows) Stroke({{-100, y}, {-60, y}, {-20, y}});
  ApplyBlurType(3);  // made in subject marking: a step of that mode
  ASSERT_EQ(1, DWD_WaitFinishSaving(h));
  const long long content = DWD_GetContentChanges(h);
  const int index = DWD_GetEventIndex(h);

  // Each file a kill can leave, with the states it may show. The disk is slow: an undo or a redo returns once
  // the file holds it, not once the save thread happens to have written it.
  states.slowCommits(std::chrono::milliseconds(100));
  std::vector<std::pair<std::string, std::vector<Shown>>> files;
  for (const char op : std::string("UURR")) {
    const Shown before = shownNow();
    states.take();
    op == 'U' ? marking.undo() : marking.redo();
    // At once: the kill may come right after the undo or the redo shows.
    const std::string after = states.copyNow();
    const Shown now = shownNow();
    ASSERT_NE(before, now) << op << ": " << now.text();
    for (const std::string& file : states.take()) files.push_back({file, {before, now}});
    files.push_back({after, {now}});
  }
  ASSERT_EQ(1, DWD_WaitFinishSaving(h));
  EXPECT_EQ(content, DWD_GetContentChanges(h)) << "undone and redone back, the document changed";
  EXPECT_EQ(index, DWD_GetEventIndex(h));
  plugintest::serveUntil([&] { return session->processor().isEndThreadStatus(); });

  for (const auto& [file, allowed] : files) {
    SCOPED_TRACE(file + ": " + allowed.front().text() + (allowed.size() > 1 ? " or " + allowed.back().text() : ""));
    ASSERT_FALSE(file.empty());
    Reopen(file);
    ASSERT_EQ(0, session->resumeFromDocument());
    session->marking().setBlurMode(1);
    const Shown shown = shownNow();
    EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), shown) != allowed.end()) << "taken up: " << shown.text();
    if (shown.redo) {
      session->marking().redo();
      const Shown redone = shownNow();
      EXPECT_TRUE(redone.marks != shown.marks || redone.preset != shown.preset) << "redo changed nothing";
    }
    plugintest::serveUntil([&] { return session->processor().isEndThreadStatus(); });
  }
}

// A kept place below the photo's import (written by hand or damaged: no undo of the marks goes there) is not
// taken: the session comes back with the photo and its marks, at the newest step.
TEST_F(ResumeSessionTest, AKeptPlaceBelowThePhotosImportTakesTheSessionUpAtItsNewestStep) {
  StartSession();
  ASSERT_EQ(0, ImportAndSettle(WriteGradient("photo.png", 300, 200, imageio::EncodeFormat::Png)));
  session->marking().setBlurMode(1);
  session->marking().changeColor(plugin::kSubjectColour);
  session->marking().changeBrush("pen_1.bru");
  Stroke({{-60, 0}, {0, 0}, {60, 0}});
  const int importEnd = plugin::ScribbleMarking::importEnd(h);
  ASSERT_GT(importEnd, 3);
  session.reset();
  DWD_CloseDatabase(h);
  h = nullptr;
  const long long newest = doctest::RawDb(path).Int("SELECT MAX(EventIndex) FROM EventDataInfo");
  for (const int place : {2, importEnd - 1}) {
    SCOPED_TRACE("kept place " + std::to_string(place));
    {
      doctest::RawDb raw(path);
      ASSERT_TRUE(raw.Exec("DELETE FROM DocumentSetting WHERE name = 'UndoPlace'"));
      ASSERT_TRUE(raw.Exec("INSERT INTO DocumentSetting(name, position, value) VALUES('UndoPlace', 0, " +
                           std::to_string(place) + "), ('UndoPlace', 1, " + std::to_string(newest) + ")"));
    }
    Reopen();
    ASSERT_EQ(0, session->resumeFromDocument());
    EXPECT_EQ(DWD_GetNewestEventIndex(h), DWD_GetEventIndex(h));
    EXPECT_GT(LayerPixel(session->state().scribbleLayer, 0, 0)[3], 128) << "the mark";
    EXPECT_EQ(255, LayerPixel(session->state().imageLayer, 0, 0)[3]) << "the photo";
    plugintest::serveUntil([&] { return session->processor().isEndThreadStatus(); });
    session.reset();
    DWD_CloseDatabase(h);
    h = nullptr;
  }
}

// The marks' list is outside input as the document is: one that reaches into the import (made by hand, or
// damaged) is refused whole, and no undo then takes a step of the photo's import; the list as written lets each
// undo take back one mark.
TEST_F(ResumeSessionTest, AKeptMarksListReachingIntoTheImportIsRefusedAndUndoNeverTakesThePhoto) {
  StartSession();
  ASSERT_EQ(0, ImportAndSettle(WriteGradient("photo.png", 300, 200, imageio::EncodeFormat::Png)));
  plugin::ScribbleMarking& marking = session->marking();
  marking.setBlurMode(1);
  marking.setPaintStatus(1);
  marking.changeColor(plugin::kSubjectColour);
  marking.changeBrush("pen_1.bru");
  Stroke({{-60, -40}, {0, -40}, {60, -40}});
  Stroke({{-60, 40}, {0, 40}, {60, 40}});
  ASSERT_EQ(1, DWD_WaitFinishSaving(h));
  const std::vector<double> written = plugin::StoredSession::read(h).marks;
  // The import's blur type, then the two marks.
  ASSERT_EQ(9u, written.size());
  const double importEnd = written[0];
  std::vector<double> withFirstEvent = {0, 1, 0};
  withFirstEvent.insert(withFirstEvent.end(), written.begin(), written.end());
  const struct {
    const char* what;
    std::vector<double> kept;
    int undone;  // marks the undos take back
  } cases[] = {{"as written", written, 2},
               {"a mark from the document's first event", {0, 1, 0}, 0},
               {"a mark from the photo's event", {2, 1, 0}, 0},
               {"a mark just inside the import", {importEnd - 1, 1, 0}, 0},
               {"the list written, below a mark from the first event", withFirstEvent, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reopen();
    ASSERT_EQ(0, DWD_SetSetting(h, "backgroundBlur.marks", c.kept.data(), int(c.kept.size())));
    ASSERT_EQ(0, session->resumeFromDocument());
    const plugin::ScribbleState& s = session->state();
    session->marking().setBlurMode(1);
    const std::vector<unsigned char> photo = LayerPixel(s.imageLayer, 0, 0);
    ASSERT_EQ(255, photo[3]);
    int undone = 0;
    for (int i = 0; i < 4; ++i) {
      const bool offered = session->marking().canUndo();
      const int at = DWD_GetEventIndex(h);
      session->marking().undo();
      EXPECT_EQ(offered, DWD_GetEventIndex(h) != at) << "undo " << i + 1 << " offered and done differ";
      undone += offered;
      EXPECT_EQ(4, DWD_Layer_GetCount(h)) << "undo " << i + 1 << " took a layer of the import";
      EXPECT_EQ(photo, LayerPixel(s.imageLayer, 0, 0)) << "undo " << i + 1 << " changed the photo";
    }
    EXPECT_EQ(c.undone, undone);
    // What the undos left: both marks, or none.
    const bool marksLeft = c.undone == 0;
    EXPECT_EQ(marksLeft, LayerPixel(s.scribbleLayer, 0, -40)[3] > 128);
    EXPECT_EQ(marksLeft, LayerPixel(s.scribbleLayer, 0, 40)[3] > 128);
    plugintest::serveUntil([&] { return session->processor().isEndThreadStatus(); });
    if (c.undone > 0) {
      // Back as written for the next case: the marks come back.
      for (int i = 0; i < c.undone; ++i) session->marking().redo();
    }
  }
}

// The child of the test below: changes the session on the document it is given, says so, and waits to be
// killed.
TEST_F(ResumeSessionTest, DISABLED_ChildChangesTheSessionAndWaitsForTheKill) {
  const char* document = std::getenv(kChildDocumentVariable);
  const char* done = std::getenv(kChildDoneVariable);
  if (!document || !done) GTEST_SKIP() << "run by KilledAndSaved";
  Reopen(document);
  ASSERT_EQ(0, ImportAndSettle(WriteGradient("photo.png", 300, 200, imageio::EncodeFormat::Png)));
  const plugin::ViewRect moved = ChangeTheSession();
  ASSERT_EQ(1, DWD_WaitFinishSaving(h));
  {
    std::ofstream out(std::string(done) + ".part");
    out.precision(9);
    out << moved.left << " " << moved.top << " " << moved.width << " " << moved.height << "\n";
  }
  std::rename((std::string(done) + ".part").c_str(), done);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// A stored rectangle is judged as the view holds it, in floats: a width or height that is no float, or too
// small to move a float edge, is no rectangle.
TEST_F(ResumeSessionTest, AStoredMarkerIsTakenOnlyWhenItIsARectangleInFloats) {
  struct Case {
    double rect[4];
    bool taken;
  };
  const Case cases[] = {
      {{10, 20, 200, 100}, true},      {{10, 20, 1e-300, 100}, false}, {{10, 20, 100, 4.9e-324}, false},
      {{10, 20, 1e-46, 100}, false},   {{1000, 20, 1e-5, 100}, false}, {{10, 20, 0.5, 0.25}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rect[2]) + " x " + std::to_string(c.rect[3]));
    ASSERT_EQ(0, DWD_SetSetting(h, "backgroundBlur.markerRect", c.rect, 4));
    const plugin::StoredSession s = plugin::StoredSession::read(h);
    ASSERT_EQ(c.taken, s.marker.has_value());
    if (c.taken) {
      EXPECT_EQ(float(c.rect[2]), s.marker->width);
    }
  }
}

TEST_F(ResumeSessionTest, TheMovedRectangleTheBlurTypeAndTheStrengthComeBackSavedAndAfterAKill) {
  StartSession();
  ASSERT_EQ(0, ImportAndSettle(WriteGradient("photo.png", 300, 200, imageio::EncodeFormat::Png)));
  const long long events = Events();
  const plugin::ViewRect moved = ChangeTheSession();
  session->marking().setBlurMode(1);
  Stroke({{-60, -10}, {0, 0}, {60, 10}});
  const long long marked = Events();
  EXPECT_GT(marked, events);
  session->blurStrengthChanged(5);
  session->marking().setMarkerRectInWindow({400, 240, 150, 100}, kDisplayWidth, kDisplayHeight);
  const plugin::ViewRect last = session->state().markerInImage;
  EXPECT_EQ(marked, Events()) << "moving the rectangle and the slider records no event";
  // Undo takes back the mark, never the choices: they are no entries of the history.
  session->marking().undo();
  const plugin::StoredSession kept = plugin::StoredSession::read(h);
  ASSERT_TRUE(kept.marker && kept.blurStrength && kept.blurType);
  EXPECT_EQ(std::vector<float>({last.left, last.top, last.width, last.height, 5, 3}),
            std::vector<float>({kept.marker->left, kept.marker->top, kept.marker->width, kept.marker->height,
                                float(*kept.blurStrength), float(*kept.blurType)}));

  // Saved as a document and opened again.
  const std::string saved = dir.File("saved.qvdb");
  char why[512] = "";
  ASSERT_EQ(1, DWD_WaitFinishSaving(h));
  ASSERT_EQ(0, DWD_SaveCopyTo(h, saved.c_str(), why, sizeof why)) << why;
  Reopen(saved);
  {
    SCOPED_TRACE("saved");
    ExpectTakenUpWith(last, 5, saved);
  }

  // A document saved before the choices were kept: the import's rectangle and strength, the blur type the
  // level layer shows.
  session.reset();
  DWD_CloseDatabase(h);
  h = nullptr;
  ASSERT_TRUE(doctest::RawDb(saved).Exec("DROP TABLE DocumentSetting"));
  Reopen(saved);
  views.strength = 0;
  ASSERT_EQ(0, session->resumeFromDocument());
  EXPECT_NEAR(50.0f, session->state().markerInImage.left, 0.01f);
  EXPECT_NEAR(133.33f, session->state().markerInImage.height, 0.01f);
  EXPECT_EQ(2, views.strength);
  EXPECT_EQ(3, session->state().blurType);

  // The working copy of a run killed right after its changes reached it.
  const std::string child = dir.File("child.qvdb"), done = dir.File("child.done"), out = dir.File("child.log");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kChildDocumentVariable) + "=" + child);
  env.push_back(std::string(kChildDoneVariable) + "=" + done);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=ResumeSessionTest.DISABLED_ChildChangesTheSessionAndWaitsForTheKill";
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  ASSERT_EQ(0, posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()));
  posix_spawn_file_actions_destroy(&actions);
  plugin::ViewRect childMarker;
  int status = 0;
  const bool changed = plugintest::serveUntil([&] {
    std::ifstream in(done);
    if (in >> childMarker.left >> childMarker.top >> childMarker.width >> childMarker.height) return true;
    return waitpid(pid, &status, WNOHANG) == pid;  // it ended on its own: a failure
  });
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  std::ifstream log(out);
  ASSERT_TRUE(changed && std::ifstream(done).good())
      << "the child never finished its changes:\n" << std::string(std::istreambuf_iterator<char>(log), {});
  EXPECT_FLOAT_EQ(moved.left, childMarker.left) << "the child moved the rectangle as this test did";
  Reopen(child);
  SCOPED_TRACE("killed");
  ExpectTakenUpWith(childMarker, 7, child);
}

}  // namespace

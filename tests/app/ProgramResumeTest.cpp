// The real program as child processes, worked with the mouse and the keyboard on the X server: a photo is
// marked, then the program is killed as soon as the mark reaches the working copy, or the work is saved as a
// document and the program quit. The next start (with that document) must show the work again, as the user
// left it: the photo, the mark and the preview with its background blurred. Killed anywhere in a run of marks,
// undos, redos and Clear marks, the next start shows what the screen showed, redoes what was undone and undoes
// the marks one at a time, down to the photo. What the program shows is read
// from the screen; its screenshots are kept beside the test program.
#include <gtest/gtest.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kits/appkit/Application.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ChildProcess.h"
#include "tests/app/ProgramOnScreen.h"
#include "tests/app/ProgramProcessTest.h"
#include "tests/support/PrivateSessionBus.h"

namespace {

using apptest::chord;
using apptest::dragOnScreen;
using apptest::key;
using apptest::focusWindowOf;
using apptest::pollFor;
using apptest::queryInt;
using apptest::shownDialogOf;
using apptest::shownWindowTitled;

constexpr int kPhotoWidth = 480, kPhotoHeight = 360;
// The plug-in's layout of the program's window (its main view): the tool column on the left, the status bar at
// the bottom and the bars of the two panes above it.
constexpr int kToolColumnWidth = 56, kStatusHeight = 24, kBarHeight = 72;

// Bluish-green ground and a yellow disc in the middle, both in 12-pixel grains of random brightness: the grains
// survive the window's scale and a blur takes them away. Nothing in it is red, the subject marks' colour.
bool writeGrainyPhoto(const std::string& path) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kPhotoWidth, kPhotoHeight);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> grain(0, 60);
  const int stride = gdk_pixbuf_get_rowstride(pb);
  guchar* pixels = gdk_pixbuf_get_pixels(pb);
  for (int y0 = 0; y0 < kPhotoHeight; y0 += 12)
    for (int x0 = 0; x0 < kPhotoWidth; x0 += 12) {
      const int g = grain(random);
      const double d = std::hypot(x0 + 6 - kPhotoWidth / 2, y0 + 6 - kPhotoHeight / 2);
      const bool disc = d < kPhotoHeight * 0.3;
      const guchar c[3] = {guchar(disc ? 180 + g : 20 + g / 2), guchar(disc ? 160 + g : 100 + g),
                           guchar(disc ? 30 + g / 2 : 140 + g)};
      for (int y = y0; y < std::min(y0 + 12, kPhotoHeight); ++y)
        for (int x = x0; x < std::min(x0 + 12, kPhotoWidth); ++x) std::copy(c, c + 3, pixels + y * stride + x * 3);
    }
  const bool ok = gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
  return ok;
}

bool isGround(const guchar* p) { return p[2] > p[0] + 60 && p[1] > p[0] + 40; }
bool isMark(const guchar* p) { return p[0] > 170 && p[1] < 90 && p[2] < 90; }

// The first and last of the counts that reach a quarter of the largest; false when all are zero.
bool longRuns(const std::vector<int>& counts, int* first, int* last) {
  const int most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
  if (most == 0) return false;
  *first = -1;
  for (size_t i = 0; i < counts.size(); ++i)
    if (4 * counts[i] >= most) {
      if (*first < 0) *first = static_cast<int>(i);
      *last = static_cast<int>(i);
    }
  return true;
}

// The screen as the user sees it.
class Screen {
 public:
  Screen() {
    GdkWindow* root = gdk_get_default_root_window();
    shot_ = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  }
  ~Screen() {
    if (shot_) g_object_unref(shot_);
  }
  int width() const { return shot_ ? gdk_pixbuf_get_width(shot_) : 0; }
  int height() const { return shot_ ? gdk_pixbuf_get_height(shot_) : 0; }
  const guchar* at(int x, int y) const {
    return gdk_pixbuf_get_pixels(shot_) + y * gdk_pixbuf_get_rowstride(shot_) + x * gdk_pixbuf_get_n_channels(shot_);
  }
  // The box of the photo's ground between the columns x0 and x1; empty when none shows. Only the columns and
  // rows where the ground runs long count: a highlighted button is as blue as the ground, but small.
  GdkRectangle groundBox(int x0, int x1) const {
    std::vector<int> columns((x1 - x0) / 2 + 1, 0), rows(height() / 2 + 1, 0);
    for (int y = 0; y < height(); y += 2)
      for (int x = x0; x < x1; x += 2)
        if (isGround(at(x, y))) ++columns[(x - x0) / 2], ++rows[y / 2];
    int l = 0, r = -1, t = 0, b = -1;
    if (!longRuns(columns, &l, &r) || !longRuns(rows, &t, &b)) return GdkRectangle{0, 0, 0, 0};
    l = x0 + 2 * l, r = x0 + 2 * r, t *= 2, b *= 2;
    if (r < l + 100 || b < t + 100) return GdkRectangle{0, 0, 0, 0};
    return GdkRectangle{l, t, r - l, b - t};
  }
  int marks(const GdkRectangle& box) const {
    int n = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
      for (int x = box.x; x < box.x + box.width; ++x) n += isMark(at(x, y));
    return n;
  }
  // The spread of the brightness in a part of a box (fractions of its size): the grains' detail, which a blur
  // takes away.
  double detail(const GdkRectangle& box, double fx, double fy, double fw, double fh) const {
    const int x0 = box.x + int(box.width * fx), y0 = box.y + int(box.height * fy);
    const int x1 = x0 + int(box.width * fw), y1 = y0 + int(box.height * fh);
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const guchar* a = at(x, y);
        const double v = (a[0] + a[1] + a[2]) / 3.0;
        sum += v;
        squares += v * v;
        ++n;
      }
    if (!n) return 0;
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
  }
  void save(const std::string& path) const {
    if (shot_) gdk_pixbuf_save(shot_, path.c_str(), "png", nullptr, nullptr);
  }

 private:
  GdkPixbuf* shot_ = nullptr;
};

ino_t inodeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

using apptest::kMarkLayerCells;
using apptest::kPaintLayerCells;

// ---- the user's hands on the X server ----

Display* display() { return apptest::xDisplay(); }

// Printable ASCII typed as on a US keyboard (Shift where the key's plain symbol is another).
void typeText(const std::string& text) {
  Display* d = display();
  for (char ch : text) {
    const KeySym sym = static_cast<unsigned char>(ch);
    const KeyCode code = XKeysymToKeycode(d, sym);
    const bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
    if (shift) key(XK_Shift_L, true);
    XTestFakeKeyEvent(d, code, True, 10);
    XTestFakeKeyEvent(d, code, False, 10);
    if (shift) key(XK_Shift_L, false);
  }
  XFlush(d);
}

class ProgramResumeTest : public apptest::ProgramProcessTest {
 protected:
  void SetUp() override {
    makeProgramRoot("program-resume-XXXXXX");
    photo = root + "/grains.png";
    ASSERT_TRUE(writeGrainyPhoto(photo));
  }
  void TearDown() override {
    for (auto& c : children)
      if (c->running()) {
        c->signal(SIGKILL);
        c->waitForEnd(testsupport::kProgramSeconds);
      }
    testsupport::removeTree(root);
  }

  apptest::ChildProcess& launch(const std::vector<std::string>& args, const std::string& tag) {
    children.push_back(std::make_unique<apptest::ChildProcess>());
    EXPECT_TRUE(children.back()->start(QUELLANE_PROGRAM, args, env, root + "/" + tag));
    return *children.back();
  }

  // Starts the program with the photo, waits until the photo and the marking tools show, and draws subject
  // marks across the photo, one below the other from its middle down; true once the last mark shows and its
  // rows are in the working copy. The photo's box on the screen is left in shownAt.
  bool startAndMark(apptest::ChildProcess*& program, int marks = 1, GdkRectangle* shownAt = nullptr) {
    program = &launch({photo}, "first");
    // The import presets a blur type a moment later: its line goes into the level layer and the marking layer
    // is made active again. Marked before, the mark could go to the level layer. Its rows in the file tell that
    // it is done.
    const bool preset =
        pollFor([&] { return queryInt(workingCopy, kPaintLayerCells) > 0 || !program->running(); }, 180);
    EXPECT_TRUE(preset && program->running())
        << "the import's preset never reached the file; exit code " << program->exitCode() << ", signal "
        << program->termSignal() << "\n" << program->out() << program->err();
    if (!preset || !program->running()) return false;
    // The user marks once the photo has its place in the window (it first shows while the window still takes
    // its size) and the marking tools show: the subject brush, red, in the tool bar left of the photo. A press
    // before the tools finds none.
    GdkRectangle box{0, 0, 0, 0};
    apptest::SettledPlace place;
    const bool ready = pollFor(
        [&] {
          Screen screen;
          box = screen.groundBox(0, screen.width() / 2);
          return place.settled(box) && screen.marks(GdkRectangle{0, box.y, box.x, box.height}) > 50;
        },
        testsupport::kProgramSeconds);
    if (!ready) Screen().save(std::string(QUELLANE_TEST_OUTPUT_DIR) + "/program-resume-no-tools.png");
    EXPECT_TRUE(ready) << "the photo and the marking tools never showed\n" << program->err();
    if (!ready) return false;
    if (shownAt) *shownAt = box;
    for (int i = 0; i < marks; ++i) {
      const long long before = queryInt(workingCopy, kMarkLayerCells);
      const int y = markRow(box, i);
      dragOnScreen(box.x + box.width / 4, y, box.x + box.width * 3 / 4, y);
      // The user sees the mark where it was drawn, and its rows are in the marks' layer of the file.
      int seen = 0;
      const bool written = pollFor(
          [&] {
            seen = Screen().marks(markBand(box, i));
            return seen > 50 && queryInt(workingCopy, kMarkLayerCells) > before;
          },
          testsupport::kProgramSeconds);
      if (!written) Screen().save(std::string(QUELLANE_TEST_OUTPUT_DIR) + "/program-resume-no-mark.png");
      EXPECT_TRUE(written) << "mark " << i + 1 << " did not show (" << seen << " mark pixels in its band) or its "
                           << "rows never reached the marks' layer (" << queryInt(workingCopy, kMarkLayerCells)
                           << " rows, " << before << " before)";
      if (!written) return false;
    }
    return true;
  }

  // The screen row of the i-th mark in the photo's box, and the band of the box around it.
  static int markRow(const GdkRectangle& box, int i) { return box.y + box.height * (2 + i) / 4; }
  static GdkRectangle markBand(const GdkRectangle& box, int i) {
    return GdkRectangle{box.x, markRow(box, i) - box.height / 16, box.width, box.height / 8};
  }

  // The next start shows the work: the photo on the left with the mark, the preview on the right with the
  // ground's detail blurred away. The screen is kept under the name.
  void expectTheWorkShown(apptest::ChildProcess& program, const std::string& keptAs) {
    std::string last;
    std::unique_ptr<Screen> seen;
    const bool shown = pollFor(
        [&] {
          seen = std::make_unique<Screen>();
          const Screen& screen = *seen;
          const int half = screen.width() / 2;
          const GdkRectangle left = screen.groundBox(0, half), right = screen.groundBox(half, screen.width());
          if (left.width == 0 || right.width == 0) {
            last = "the photo does not show on both halves";
            return false;
          }
          // The mark on its row of the photo; the ground's detail in a corner of each half, away from the disc
          // (the right box starts with the last columns of the left view).
          const int marks = screen.marks(markBand(left, 0));
          const double canvas = screen.detail(left, 0.03, 0.03, 0.2, 0.2);
          const double preview = screen.detail(right, 0.77, 0.03, 0.2, 0.2);
          last = "mark pixels " + std::to_string(marks) + ", ground detail: canvas " + std::to_string(canvas) +
                 " preview " + std::to_string(preview);
          return marks > 50 && canvas > 4 && preview < 0.5 * canvas;
        },
        180);
    seen->save(std::string(QUELLANE_TEST_OUTPUT_DIR) + "/" + keptAs);
    EXPECT_TRUE(shown) << "the work does not show again: " << last << " (screen: " << QUELLANE_TEST_OUTPUT_DIR
                       << "/" << keptAs << ")\n"
                       << program.err();
  }

  // Document > Save As… by its keys; the panel takes a whole path typed into its name field. True once the
  // document holds the marks and the window carries its name.
  bool saveAs(apptest::ChildProcess& program, const std::string& path, const std::string& title) {
    const bool saved = pollFor([&] {
      focusWindowOf(program.pid());
      chord({XK_Control_L, XK_Shift_L}, XK_s);
      if (!pollFor([&] { return shownWindowTitled(program.pid(), "Save"); }, 30)) return false;
      focusWindowOf(program.pid());
      chord({XK_Control_L}, XK_a);
      typeText(path);
      chord({}, XK_Return);
      return pollFor([&] { return queryInt(path, kMarkLayerCells) > 0; }, 30);
    }, 120);
    EXPECT_TRUE(saved) << "the document was never saved\n" << program.err();
    const bool named = saved && pollFor([&] { return shownWindowTitled(program.pid(), title); }, 30);
    EXPECT_TRUE(!saved || named) << "the window does not carry the saved document's name";
    return named;
  }

  // Presses Clear marks, the button in the bar below the marks' pane, where the plug-in's layout puts it in the
  // program's window. False when the window is not found.
  bool clickClearMarks(apptest::ChildProcess& program) {
    const std::vector<Window> windows = apptest::shownWindowsOf(program.pid());
    if (windows.empty()) return false;
    Display* d = display();
    XWindowAttributes attrs;
    Window child;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(d, windows.front(), &attrs) ||
        !XTranslateCoordinates(d, windows.front(), DefaultRootWindow(d), 0, 0, &x, &y, &child))
      return false;
    // The bar lies above the status bar, right of the tool column; the button 284 points into it, 36 below its
    // top, 96 x 26.
    const int cx = x + kToolColumnWidth + 284 + 48, cy = y + attrs.height - kStatusHeight - kBarHeight + 36 - 13;
    XTestFakeMotionEvent(d, -1, cx, cy, 0);
    XTestFakeButtonEvent(d, 1, True, 30);
    XTestFakeButtonEvent(d, 1, False, 30);
    XFlush(d);
    return true;
  }

  std::string photo;
  std::vector<std::unique_ptr<apptest::ChildProcess>> children;
};

TEST_F(ProgramResumeTest, AMarkKilledAsItsRowsReachTheFileIsShownAgainByTheNextStart) {
  apptest::ChildProcess* first = nullptr;
  ASSERT_TRUE(startAndMark(first));
  first->signal(SIGKILL);
  ASSERT_TRUE(first->waitForEnd(testsupport::kProgramSeconds));
  apptest::ChildProcess& again = launch({}, "again");
  expectTheWorkShown(again, "program-resume-after-kill.png");
  again.signal(SIGTERM);
  EXPECT_TRUE(again.waitForEnd(testsupport::kProgramSeconds));
  EXPECT_EQ(again.exitCode(), 0) << again.err();
}

TEST_F(ProgramResumeTest, AMarkSavedAsADocumentIsShownAgainWhenTheProgramStartsWithIt) {
  // A second mark is taken back before the save: the work saved is the first mark, with a redo step left
  // behind that the quit drops from the working copy.
  apptest::ChildProcess* first = nullptr;
  GdkRectangle box{};
  ASSERT_TRUE(startAndMark(first, 2, &box));
  focusWindowOf(first->pid());
  chord({XK_Control_L}, XK_z);
  ASSERT_TRUE(pollFor([&] { return Screen().marks(markBand(box, 1)) == 0; }, testsupport::kProgramSeconds))
      << "Undo did not take the second mark back\n" << first->err();
  const std::string saved = root + "/marked.qvdb";
  ASSERT_TRUE(saveAs(*first, saved, "marked"));
  // Quit by its keys; the saved work holds nothing that would be lost.
  ASSERT_TRUE(pollFor([&] {
    focusWindowOf(first->pid());
    chord({XK_Control_L}, XK_q);
    return first->waitForEnd(5);
  }, testsupport::kProgramSeconds)) << "Quit did not end the program";
  EXPECT_EQ(first->exitCode(), 0) << first->err();

  // The work the next start takes up is all in the document it is started with: the document replaces the
  // working copy at once, with no question about saving the work it replaces (the question would come first,
  // and nobody answers it).
  const ino_t left = inodeOf(workingCopy);
  apptest::ChildProcess& again = launch({saved}, "again");
  ASSERT_TRUE(pollFor([&] { return inodeOf(workingCopy) != left || shownDialogOf(again.pid()); }, 120))
      << "the saved document was never opened\n" << again.err();
  EXPECT_FALSE(shownDialogOf(again.pid())) << "a question was asked about the work just saved";
  expectTheWorkShown(again, "program-resume-saved-document.png");
  Screen screen;
  const GdkRectangle shown = screen.groundBox(0, screen.width() / 2);
  EXPECT_TRUE(shown.width > 0 && screen.marks(markBand(shown, 1)) == 0)
      << "the mark taken back before the save shows again";
  EXPECT_TRUE(pollFor([&] { return shownWindowTitled(again.pid(), "marked"); }, 30))
      << "the saved document was not opened as it was asked for\n" << again.err();
  again.signal(SIGTERM);
  EXPECT_TRUE(again.waitForEnd(testsupport::kProgramSeconds));
  EXPECT_EQ(again.exitCode(), 0) << again.err();
}

TEST_F(ProgramResumeTest, WorkSavedAsADocumentAndKilledComesBackUnderTheDocumentsName) {
  apptest::ChildProcess* first = nullptr;
  ASSERT_TRUE(startAndMark(first));
  const std::string saved = root + "/marked.qvdb";
  ASSERT_TRUE(saveAs(*first, saved, "marked"));
  first->signal(SIGKILL);
  ASSERT_TRUE(first->waitForEnd(testsupport::kProgramSeconds));
  apptest::ChildProcess& again = launch({}, "again");
  expectTheWorkShown(again, "program-resume-saved-then-killed.png");
  EXPECT_TRUE(pollFor([&] { return shownWindowTitled(again.pid(), "marked"); }, 30))
      << "the recovered work lost its document's name\n" << again.err();
  again.signal(SIGTERM);
  EXPECT_TRUE(again.waitForEnd(testsupport::kProgramSeconds));
  EXPECT_EQ(again.exitCode(), 0) << again.err();
}

// The marks' history as the user made it: each entry a mark on a row or a Clear marks, the first `done` of them
// in effect; the rows shown are the marks in effect since the last Clear.
struct MarkingModel {
  std::vector<int> entries;  // a row, or -1 for Clear marks
  size_t done = 0;
  std::vector<int> shown() const {
    std::vector<int> rows;
    for (size_t i = 0; i < done; ++i) {
      if (entries[i] < 0) rows.clear();
      else rows.push_back(entries[i]);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  void add(int entry) {
    entries.resize(done);
    entries.push_back(entry);
    ++done;
  }
  bool operator==(const MarkingModel& o) const { return entries == o.entries && done == o.done; }
};

std::string rowsText(const std::vector<int>& rows) {
  std::string text = "{";
  for (int r : rows) text += " " + std::to_string(r);
  return text + " }";
}

// Killed at a random moment of marking (during a drag, between marks, after an undo, a redo or Clear marks),
// the program started again shows what the screen showed at a step before the kill: an undo or a redo the screen
// showed is never lost (it shows once it is in the file), only marks after it that had not reached the file yet
// may be. What was undone is undone and Redo (Ctrl+Shift+Z) brings it back, one step at a time;
// then each Ctrl+Z takes back exactly one mark (or Clear marks) until the photo alone is left, and further
// undos leave the photo. Every other round the kill comes a random moment after an undo showed.
// QUELLANE_MARK_KILLS asks for more rounds (and QUELLANE_MARK_KILL_SEED for other moments) than an ordinary
// run's few.
TEST_F(ProgramResumeTest, AfterAKillAnywhereInMarkingTheScreenIsAsBeforeAndUndoAndRedoGoOnFromIt) {
  const char* asked = std::getenv("QUELLANE_MARK_KILLS");
  const int rounds = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 4;
  const char* seed = std::getenv("QUELLANE_MARK_KILL_SEED");
  std::mt19937 random(seed ? unsigned(std::atoi(seed)) : 1u);
  constexpr int kRows = 5;
  auto row = [](const GdkRectangle& box, int i) { return box.y + box.height * (1 + i) / (kRows + 2); };
  auto band = [&](const GdkRectangle& box, int i) {
    return GdkRectangle{box.x, row(box, i) - box.height / 20, box.width, box.height / 10};
  };
  // The rows whose marks show, in the photo's box as it shows now (the window may still take its size).
  auto shownRows = [&](GdkRectangle* box = nullptr) {
    const Screen screen;
    const GdkRectangle at = screen.groundBox(0, screen.width() / 2);
    if (box) *box = at;
    std::vector<int> rows;
    for (int i = 0; i < kRows && at.width > 0; ++i)
      if (screen.marks(band(at, i)) > 50) rows.push_back(i);
    return rows;
  };
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    testsupport::removeTree(root + "/cache");
    apptest::ChildProcess* first = nullptr;
    GdkRectangle box{0, 0, 0, 0};
    ASSERT_TRUE(startAndMark(first, 0, &box));
    // Marks on free rows, top down, undos, redos and Clear marks, while the kill comes at its moment; every other
    // round it comes a random moment after an undo showed.
    const bool killAfterAnUndo = round % 2 == 1;
    const int killAfterMs = killAfterAnUndo ? 60000 : int(random() % 4000);
    // The killer thread signals the process id itself (the child object is this thread's); it is called off
    // once the round's marking is over.
    std::mutex killMutex;
    std::condition_variable killCancel;
    bool cancelled = false;
    const pid_t pid = first->pid();
    std::thread killer([&, pid, killAfterMs] {
      std::unique_lock<std::mutex> lock(killMutex);
      if (!killCancel.wait_for(lock, std::chrono::milliseconds(killAfterMs), [&] { return cancelled; }))
        kill(pid, SIGKILL);
    });
    // The history after each step; every step up to the last undo or redo the screen showed is in the file (they
    // show once written), the marks and Clear marks after it may not be yet.
    MarkingModel model;
    std::vector<MarkingModel> steps{model};
    size_t written = 0;
    int nextRow = 0;
    std::string done;
    for (int step = 0; step < 9 && first->running(); ++step) {
      const std::vector<int> shown = model.shown();
      const unsigned pick = random() % 6;
      const MarkingModel before = model;
      bool undoOrRedo = false;
      if (model.done < model.entries.size() && pick == 0) {
        focusWindowOf(first->pid());
        chord({XK_Control_L, XK_Shift_L}, XK_z);
        ++model.done;
        undoOrRedo = true;
        done += "redo ";
      } else if (!shown.empty() && pick == 1 && killAfterAnUndo) {
        if (!clickClearMarks(*first)) continue;
        model.add(-1);
        done += "clear ";
      } else if (nextRow < kRows && (model.done == 0 || pick >= 3)) {
        dragOnScreen(box.x + box.width / 4, row(box, nextRow), box.x + box.width * 3 / 4, row(box, nextRow));
        model.add(nextRow++);
        done += "mark ";
      } else if (model.done > 0) {
        focusWindowOf(first->pid());
        chord({XK_Control_L}, XK_z);
        --model.done;
        undoOrRedo = true;
        done += "undo ";
      } else {
        continue;
      }
      // A mark or Clear marks cuts the redo off as it begins: killed before its own work reached the file, the
      // file holds the state before it without the redo.
      if (!undoOrRedo && before.done < before.entries.size()) {
        MarkingModel cut = before;
        cut.entries.resize(cut.done);
        steps.push_back(cut);
      }
      steps.push_back(model);
      const std::vector<int> expected = model.shown();
      const bool shownWhileRunning =
          pollFor([&] { return !first->running() || shownRows() == expected; }, 30) && first->running();
      if (shownWhileRunning && undoOrRedo) written = steps.size() - 1;
      // (No assertion returns while the killer thread runs.)
      EXPECT_TRUE(shownWhileRunning || !first->running())
          << "after " << done << "the screen shows " << rowsText(shownRows()) << ", not " << rowsText(expected);
      if (HasFailure()) break;
      if (killAfterAnUndo && undoOrRedo && model.done < before.done && shownWhileRunning && random() % 2 == 0) {
        // The screen as the user sees it, a random moment, then the kill.
        EXPECT_EQ(expected, shownRows());
        g_usleep(gulong(random() % 3000) * 1000);
        first->signal(SIGKILL);
      }
    }
    {
      std::lock_guard<std::mutex> lock(killMutex);
      cancelled = true;
    }
    killCancel.notify_all();
    killer.join();
    // A round whose moment never came ends with the kill here.
    first->signal(SIGKILL);
    ASSERT_TRUE(first->waitForEnd(testsupport::kProgramSeconds));
    ASSERT_FALSE(HasFailure());
    SCOPED_TRACE("killed after " + std::to_string(killAfterMs) + " ms of " + done);

    apptest::ChildProcess& again = launch({}, "again");
    // The photo in its place and the marks it shows settled.
    GdkRectangle shownAt{0, 0, 0, 0};
    std::vector<int> rows, last;
    GdkRectangle lastAt{0, 0, 0, 0};
    gint64 sameSince = 0;
    ASSERT_TRUE(pollFor([&] {
      rows = shownRows(&shownAt);
      if (rows != last || shownAt.x != lastAt.x || shownAt.width != lastAt.width || shownAt.height != lastAt.height)
        last = rows, lastAt = shownAt, sameSince = g_get_monotonic_time();
      return shownAt.width > 0 && g_get_monotonic_time() - sameSince > 1500000;
    }, testsupport::kProgramSeconds)) << "the photo never showed again\n" << again.err();
    // What the screen showed before the kill: the result of a step from the last undo or redo it showed on (the
    // kill may have come before the newest marks reached the file).
    std::vector<MarkingModel> candidates;  // newest first
    for (size_t k = steps.size(); k-- > written;)
      if (steps[k].shown() == rows) candidates.push_back(steps[k]);
    EXPECT_FALSE(candidates.empty()) << "shown " << rowsText(rows) << ", but the screen showed "
                                     << rowsText(steps[written].shown()) << " and then " << rowsText(model.shown());
    MarkingModel now = candidates.empty() ? model : candidates.front();
    // Alike on the screen, a state with a redo and one without (its marks never reached the file): redo tells.
    auto redoable = [](const MarkingModel& m) { return m.done < m.entries.size(); };
    if (candidates.size() > 1 && redoable(now) != redoable(candidates.back())) {
      focusWindowOf(again.pid());
      chord({XK_Control_L, XK_Shift_L}, XK_z);
      MarkingModel next = redoable(now) ? now : candidates.back();
      ++next.done;
      if (pollFor([&] { return (rows = shownRows()) == next.shown(); }, 10)) {
        now = next;
      } else {
        now = redoable(now) ? candidates.back() : now;
        EXPECT_EQ(now.shown(), rows) << "a redo with nothing to redo changed the marks";
      }
    }
    if (HasFailure()) {
      Screen().save(std::string(QUELLANE_TEST_OUTPUT_DIR) + "/program-resume-after-kill-shown.png");
      return;
    }
    const size_t shownAgain = rows.size(), redos = now.entries.size() - now.done;
    // Redo brings back what was undone, one step at a time, up to the newest marks.
    while (now.done < now.entries.size()) {
      focusWindowOf(again.pid());
      chord({XK_Control_L, XK_Shift_L}, XK_z);
      ++now.done;
      const std::vector<int> expected = now.shown();
      ASSERT_TRUE(pollFor([&] { return (rows = shownRows()) == expected; }, 60))
          << "redo " << now.done << " shows " << rowsText(rows) << ", not " << rowsText(expected);
    }
    // Each undo takes back the newest step in effect, and only that one.
    while (now.done > 0) {
      focusWindowOf(again.pid());
      chord({XK_Control_L}, XK_z);
      --now.done;
      const std::vector<int> expected = now.shown();
      ASSERT_TRUE(pollFor([&] { return (rows = shownRows()) == expected; }, 60))
          << "undo down to " << now.done << " steps shows " << rowsText(rows) << ", not " << rowsText(expected);
    }
    // Down at the photo, further undos leave it; a mark drawn after them is the only one shown (the keys went
    // before it).
    focusWindowOf(again.pid());
    chord({XK_Control_L}, XK_z);
    chord({XK_Control_L}, XK_z);
    dragOnScreen(shownAt.x + shownAt.width / 4, row(shownAt, 2), shownAt.x + shownAt.width * 3 / 4, row(shownAt, 2));
    EXPECT_TRUE(pollFor([&] { return shownRows() == std::vector<int>{2}; }, 60))
        << "the mark after the undos does not show alone";
    std::printf("round %d: killed after %d ms of %s- %zu marks shown again, %zu steps redone, undone one by one\n",
                round + 1, killAfterMs, done.c_str(), shownAgain, redos);
    const Screen screen;
    const GdkRectangle photoNow = screen.groundBox(0, screen.width() / 2);
    EXPECT_EQ(shownAt.width, photoNow.width) << "the photo went with the undos";
    if (HasFailure()) screen.save(std::string(QUELLANE_TEST_OUTPUT_DIR) + "/program-resume-undo-after-kill.png");
    again.signal(SIGKILL);
    ASSERT_TRUE(again.waitForEnd(testsupport::kProgramSeconds));
    if (HasFailure()) return;
  }
}

// Quit keeps the marked work in the working copy without a question, for the next start to take up. A start
// with another photo would replace it: the work shows first and the program asks, as New Image does; Cancel
// keeps it. A second start handing the photo over asks the same.
TEST_F(ProgramResumeTest, AStartWithAnotherPhotoOverUnsavedWorkAsksFirstAndCancelKeepsTheWork) {
  apptest::ChildProcess* first = nullptr;
  ASSERT_TRUE(startAndMark(first));
  ASSERT_TRUE(pollFor([&] {
    focusWindowOf(first->pid());
    chord({XK_Control_L}, XK_q);
    return first->waitForEnd(5);
  }, testsupport::kProgramSeconds)) << "Quit did not end the program";
  // Purple: neither the ground nor the marks' colour.
  const std::string other = root + "/other.png";
  ASSERT_TRUE(apptest::writePicture(other, 300, 200, {150, 40, 170}));
  const char* photoWidth = "SELECT nWidth FROM Layer WHERE layerType = 2 AND bDelete = 0";

  apptest::ChildProcess& again = launch({other}, "again");
  for (const char* start : {"the start with the photo", "a second start with the photo"}) {
    if (std::string(start) != "the start with the photo") {
      apptest::ChildProcess& second = launch({other}, "second");
      EXPECT_TRUE(second.waitForEnd(testsupport::kProgramSeconds)) << "the second start stays";
    }
    ASSERT_TRUE(pollFor([&] { return shownDialogOf(again.pid()) || !again.running(); }, 120))
        << start << " asked nothing\n" << again.err();
    ASSERT_TRUE(again.running()) << again.err();
    EXPECT_EQ(queryInt(workingCopy, photoWidth), kPhotoWidth) << start << ": the photo came before the answer";
    // Cancel: the question closed by Escape.
    EXPECT_TRUE(pollFor([&] {
      focusWindowOf(again.pid());
      chord({}, XK_Escape);
      return pollFor([&] { return !shownDialogOf(again.pid()); }, 2);
    }, 60)) << "the question stays up";
    expectTheWorkShown(again, std::string("program-resume-photo-cancelled-") + (start[0] == 't' ? "1" : "2") + ".png");
    EXPECT_EQ(queryInt(workingCopy, photoWidth), kPhotoWidth) << start << ": Cancel let the photo in";
  }
  again.signal(SIGTERM);
  EXPECT_TRUE(again.waitForEnd(testsupport::kProgramSeconds));
  EXPECT_EQ(again.exitCode(), 0) << again.err();
}

}  // namespace

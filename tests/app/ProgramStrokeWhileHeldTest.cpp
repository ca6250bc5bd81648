// The program started in this process as main starts it, a wide brush chosen on the plug-in's slider, and two
// subject marks drawn on the scribble view through the toolkit, the button held after the last motion: a
// leftward stroke of small motions, then a flick (the press and one long motion). While the button is still
// down, every column the mark covers shows it on screen: the frames draw every part of the view the dabs
// changed, wherever it lies, not only where the pointer went last.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/Trace.h"
#include "tests/app/ChainAtRest.h"
#include "tests/app/InProcessProgram.h"
#include "tests/app/ProgramWidgets.h"
#include "tests/app/TwoColourPhoto.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/TraceMarks.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace programtest;
using testsupport::kProgramSeconds;

// How far the brush's dabs reach on each side of the pointer, in photo pixels: dabs 96 wide, more than a cell of
// the document (64), so that every point's dabs change cells behind the pointer as well as under it.
constexpr double kReachInPhotoPixels = 48;

using RGB = std::array<guchar, 3>;

// The photo's blue half as the screen shows it, and a subject mark over it (red, at the marks' opacity).
bool photoBlue(const RGB& p) { return p[2] > p[0] + 60 && p[2] > p[1] + 60; }
bool markRed(const RGB& p) { return p[0] > p[2] + 60 && p[0] > p[1] + 60; }

class HeldStrokeSession {
 public:
  explicit HeldStrokeSession(const std::string& root)
      : root_(root), workingCopy_(root + "/cache/quellane/123123.001200.qvdb") {}

  void run() {
    work();
    if (!chooseMenuItem("Quellane", "Quit Quellane")) appkit::Application::shared().terminate();
  }

 private:
  void work() {
    GtkWidget* window = nullptr;
    ASSERT_TRUE(waitForScribbleView(&window, &scribble_));
    cv::Rect last;
    ASSERT_TRUE(testsupport::waitFor("the photo in its place", [&](std::string& seen) {
      photo_ = photoRectIn(pixelsOf(scribble_));
      seen = std::to_string(photo_.width) + "x" + std::to_string(photo_.height) + " at (" +
             std::to_string(photo_.x) + ", " + std::to_string(photo_.y) + ")";
      const bool same = photo_ == last;
      last = photo_;
      // The whole photo: a part of it can be missing on a busy machine until the layers' refresh ends.
      return same && photo_.width > 200 &&
             std::abs(double(photo_.height) / photo_.width - double(kPhotoHeight) / kPhotoWidth) <= 0.02;
    }, kProgramSeconds));
    ASSERT_TRUE(apptest::chainAtRest(workingCopy_, "after the import"));
    chooseWideBrush(window);
    if (::testing::Test::HasFatalFailure()) return;
    g_signal_connect(scribble_, "event", G_CALLBACK(+[](GtkWidget*, GdkEvent* e, guint32* received) -> gboolean {
                       if (e->type == GDK_BUTTON_PRESS || e->type == GDK_MOTION_NOTIFY || e->type == GDK_BUTTON_RELEASE)
                         *received = gdk_event_get_time(e);
                       return FALSE;  // not handled: the view takes it as ever
                     }), &received_);

    // Both across the photo's blue half, inside the marker rectangle (a sixth of the photo in from its sides)
    // and clear of its edges, which a press would move.
    const int from = photo_.x + photo_.width * 76 / 100, to = photo_.x + photo_.width * 56 / 100;
    drawAndHold("a leftward stroke", photo_.y + photo_.height * 35 / 100, from, to, 4);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(apptest::chainAtRest(workingCopy_, "after the stroke"));
    drawAndHold("a flick", photo_.y + photo_.height * 65 / 100, from, to, from - to);
    g_signal_handlers_disconnect_by_data(scribble_, &received_);
  }

  // The brush-size slider moved as a user moves it, to the size whose dabs reach kReachInPhotoPixels.
  void chooseWideBrush(GtkWidget* window) {
    GtkWidget* slider = find(window, [](GtkWidget* w) {
      if (!GTK_IS_RANGE(w) || !gtk_widget_get_mapped(w)) return false;
      GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(w));
      return gtk_adjustment_get_lower(a) == 1 && gtk_adjustment_get_upper(a) == 5;
    });
    ASSERT_NE(slider, nullptr) << "the brush-size slider";
    // The slider's value v gives dabs reaching e^v pixels of the screen.
    const double photoScale = double(photo_.width) / kPhotoWidth;
    gtk_range_set_value(GTK_RANGE(slider), std::log(kReachInPhotoPixels * photoScale));
    reach_ = std::exp(gtk_range_get_value(GTK_RANGE(slider)));
    ASSERT_GT(reach_, kReachInPhotoPixels * photoScale * 0.95);
  }

  // Until the scribble view has received the pointer event put last: one motion at a time, each a point of
  // the stroke of its own.
  ::testing::AssertionResult delivered() {
    return testsupport::waitFor("the event handed to the view", [&](std::string& seen) {
      seen = "the view's last event at " + std::to_string(received_) + ", the last one put at " + std::to_string(time_);
      return received_ == time_;
    });
  }

  std::vector<RGB> screenRow(int y) const {
    const synth::ScreenShot shot(scribble_);
    std::vector<RGB> row;
    if (!shot.valid()) return row;
    for (int x = 0; x < shot.width(); ++x) row.push_back(shot.at(x, y));
    return row;
  }

  // A press at (from, y), motions leftward `step` pixels apart to (to, y), and then, the button still held,
  // the mark on screen along the pointer's row from half the brush's reach beyond one end to as far beyond
  // the other. The frames drawn meanwhile drew parts of the view, not all of it.
  void drawAndHold(const std::string& what, int y, int from, int to, int step) {
    const int left = to - int(reach_ / 2), right = from + int(reach_ / 2);
    // Where the first column of the row that does not show `shows` lies, and how many there are.
    const auto columnsNot = [&](const std::vector<RGB>& row, bool (*shows)(const RGB&), std::string& seen) {
      int count = 0, first = -1, last = -1;
      for (int x = left; x <= right; ++x) {
        if (x >= 0 && x < int(row.size()) && shows(row[x])) continue;
        if (count++ == 0) first = x;
        last = x;
      }
      seen = std::to_string(count) + " of the columns " + std::to_string(left) + " to " + std::to_string(right);
      if (count) seen += ", from " + std::to_string(first) + " to " + std::to_string(last);
      return count;
    };
    std::string seen;
    ASSERT_EQ(columnsNot(screenRow(y), photoBlue, seen), 0) << seen << " do not show the photo's blue";
    const std::string trace = root_ + "/frames-" + std::to_string(++marks_) + ".log";
    appkit::traceTo(trace.c_str());

    synth::button(scribble_, GDK_BUTTON_PRESS, 1, from, y, ++time_);
    ASSERT_TRUE(delivered());
    for (int x = from; x > to;) {
      x = std::max(to, x - step);
      synth::motion(scribble_, x, y, ++time_, GDK_BUTTON1_MASK);
      ASSERT_TRUE(delivered());
    }
    EXPECT_TRUE(testsupport::waitFor(what + " on screen in every column while the button is held",
                                     [&](std::string& seen) {
      const bool marked = columnsNot(screenRow(y), markRed, seen) == 0;
      seen += " without the mark";
      return marked;
    }));
    appkit::traceTo(nullptr);
    synth::button(scribble_, GDK_BUTTON_RELEASE, 1, to, y, ++time_, GDK_BUTTON1_MASK);
    ASSERT_TRUE(delivered());
    const size_t whole = testsupport::traceMarks(trace, "frame-whole").size();
    const size_t parts = testsupport::traceMarks(trace, "frame-part").size();
    EXPECT_GT(parts, 0u) << what;
    EXPECT_EQ(whole, 0u) << what << ": " << whole << " of " << whole + parts << " frames drew the whole view";
  }

  std::string root_;
  std::string workingCopy_;
  GtkWidget* scribble_ = nullptr;
  cv::Rect photo_;
  double reach_ = 0;  // screen pixels
  guint32 time_ = 1000;  // the time of the last pointer event put into the toolkit's queue
  guint32 received_ = 0;  // the time of the last one the scribble view received
  int marks_ = 0;
};

TEST(ProgramStrokeWhileHeldTest, EveryColumnOfAStrokeAndOfAFlickIsOnScreenWhileTheButtonIsHeld) {
  InProcessProgram program("program-held-stroke-XXXXXX");
  ASSERT_EQ(program.busError(), "");
  ASSERT_TRUE(writeTwoColourPhoto(program.root() + "/photo.png", imageio::EncodeFormat::Png));
  HeldStrokeSession session(program.root());
  EXPECT_EQ(program.run(session, {program.root() + "/photo.png"}), 0);
}

}  // namespace

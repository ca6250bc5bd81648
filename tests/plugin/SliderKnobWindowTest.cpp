// The plug-in's sliders in the real window: a click on a slider's trough moves its knob there in the next
// frame, and the bar under it is the plug-in's thin bar, blue up to the knob and grey after it. Read from the
// window's pixels.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "kits/appkit/Slider.h"
#include "plugin/ImageMattingView.h"
#include "plugin/PluginOverlay.h"
#include "plugin/ShowImageView.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/plugin/PluginHostWindow.h"
#include "tests/support/WaitFor.h"

namespace {

constexpr int kBlue[3] = {73, 148, 253};

bool near(const std::array<guchar, 3>& p, const int (&c)[3], int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(p[i] - c[i]) > tolerance) return false;
  return true;
}

bool differs(const std::array<guchar, 3>& a, const std::array<guchar, 3>& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
}

// Where the knob stands in a slider's shot: the knob is the only part of the slider taller than its bar, so
// it is found on a row above the bar, against the panel's colour at the slider's left edge.
struct Knob {
  int left = -1, right = -1;
  double centre() const { return (left + right) / 2.0; }
  bool found() const { return left >= 0; }
};

Knob knobIn(const synth::ScreenShot& shot, int middle) {
  Knob k;
  const int row = middle - 6;
  const auto panel = shot.at(0, row);
  for (int x = 0; x < shot.width(); ++x) {
    if (!differs(shot.at(x, row), panel)) continue;
    if (k.left < 0) k.left = x;
    k.right = x;
  }
  return k;
}

class SliderKnobWindowTest : public plugin_test::PluginHostWindow {};

}  // namespace

// Strength (under the preview) and Brush size (in the main view's bar): a click at three quarters of the trough
// brings the knob there at once, with the blue bar filled up to it.
TEST_F(SliderKnobWindowTest, AClickOnTheTroughMovesTheKnobThereOverTheBlueBar) {
  ASSERT_NO_FATAL_FAILURE(runPlugin());
  plugin::ShowImageView* preview = overlay().mattingView().showImageView();
  ASSERT_NE(preview, nullptr);
  const struct {
    const char* name;
    appkit::Slider* slider;
  } sliders[] = {{"Strength", &preview->blurMetricsSlider()}, {"Brush size", &mainView().radiusSlider()}};
  for (const auto& c : sliders) {
    SCOPED_TRACE(c.name);
    GtkWidget* w = c.slider->widget();
    ASSERT_TRUE(testsupport::waitFor("the slider on screen", [&] { return gtk_widget_get_mapped(w); }));
    GdkRectangle range;
    gtk_range_get_range_rect(GTK_RANGE(w), &range);
    const int middle = range.y + range.height / 2;
    const double before = c.slider->doubleValue();
    Knob was;
    ASSERT_TRUE(testsupport::waitFor("the knob drawn", [&] {
      synth::ScreenShot shot(w);
      was = knobIn(shot, middle);
      return shot.valid() && was.found() && was.right - was.left > 8;
    }));
    const int x = gtk_widget_get_allocated_width(w) * 3 / 4;
    ASSERT_GT(x - was.centre(), 30) << "the click lands well right of the knob";

    synth::button(w, GDK_BUTTON_PRESS, 1, x, middle, ++time);
    synth::button(w, GDK_BUTTON_RELEASE, 1, x, middle, ++time, GDK_BUTTON1_MASK);
    ASSERT_TRUE(testsupport::waitFor("the value follows the click", [&] { return c.slider->doubleValue() > before; }));
    // Half a step of the coarsest slider (nine steps over the trough) and the knob's own rounding.
    const double tolerance = range.width / 18.0 + 3;
    Knob now;
    const bool moved = testsupport::waitFor("the knob at the click", [&](std::string& seen) {
      synth::ScreenShot shot(w);
      now = knobIn(shot, middle);
      seen = "knob " + std::to_string(now.left) + ".." + std::to_string(now.right) + ", click at " + std::to_string(x);
      return now.found() && std::abs(now.centre() - x) <= tolerance;
    });
    synth::ScreenShot shot(w);
    EXPECT_TRUE(moved);
    // The bar: blue from its start up to the knob, grey after the knob.
    const int blueFrom = range.x + 4, blueTo = now.left - 3;
    ASSERT_GT(blueTo, blueFrom);
    for (int bx = blueFrom; bx <= blueTo; bx += 4) {
      EXPECT_TRUE(near(shot.at(bx, middle), kBlue, 2)) << "at " << bx << ": " << synth::rgbText(shot.at(bx, middle));
    }
    const int greyAt = (now.right + range.x + range.width) / 2;
    const auto grey = shot.at(greyAt, middle);
    EXPECT_TRUE(std::abs(grey[0] - 128) <= 2 && grey[0] == grey[1] && grey[1] == grey[2])
        << "at " << greyAt << ": " << synth::rgbText(grey);
    // Above and below the bar (2 and 3 rows from its middle) the panel shows: the bar is 5 high.
    const auto panel = shot.at(0, middle - 6);
    EXPECT_FALSE(differs(shot.at(blueFrom + 2, middle - 3), panel)) << synth::rgbText(shot.at(blueFrom + 2, middle - 3));
    EXPECT_FALSE(differs(shot.at(blueFrom + 2, middle + 3), panel)) << synth::rgbText(shot.at(blueFrom + 2, middle + 3));
    if (HasFailure()) shot.save((dir + "/slider-" + std::to_string(&c - sliders) + ".png").c_str());
  }
}

/*
 * Checks pop-up buttons, sliders and other controls by calling them directly, without synthetic
 * clicks. Two tests compare values set by the program with picks made through the perform methods,
 * which stand for the user and run the action. The last one builds a tree of nested views in a
 * plain GTK window and compares the positions GTK reports with frames measured from the bottom
 * left. Layout happens in the main loop, so positions are read only after a wait.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/Button.h"
#include "kits/appkit/Label.h"
#include "kits/appkit/PopUpButton.h"
#include "kits/appkit/ProgressIndicator.h"
#include "kits/appkit/Slider.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/support/WaitFor.h"

using namespace appkit;

namespace {

class ControlsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Application::shared().initialize()) << "needs a display"; }
};

TEST_F(ControlsTest, PopUpRunsItsActionOnlyForTheUsersPick) {
  PopUpButton popup(Rect(0, 0, 120, 24));
  std::vector<std::string> picks;
  popup.setAction([&](PopUpButton& p) { picks.push_back(p.titleOfSelectedItem()); });
  popup.addItemsWithTitles({"PNG", "JPEG", "BMP"});
  EXPECT_EQ(popup.indexOfSelectedItem(), 0) << "a pop-up selects its first item";
  popup.selectItemAtIndex(2);
  EXPECT_EQ(popup.titleOfSelectedItem(), "BMP");
  // There are only three items, so index 7 is out of range. It clears the selection instead of
  // keeping item 2 or picking the nearest.
  popup.selectItemAtIndex(7);
  EXPECT_EQ(popup.indexOfSelectedItem(), -1);
  EXPECT_EQ(popup.titleOfSelectedItem(), "");
  EXPECT_TRUE(picks.empty()) << "the program's selections send no action";
  popup.performSelectItem(1);
  popup.performSelectItem(1);  // the same item again still reaches the action, as in AppKit
  EXPECT_EQ(picks, (std::vector<std::string>{"JPEG", "JPEG"}));
  popup.setEnabled(false);
  // A disabled pop-up ignores the pick, so the list keeps its two entries.
  popup.performSelectItem(2);
  EXPECT_EQ(picks.size(), 2u);
  popup.removeAllItems();
  EXPECT_EQ(popup.numberOfItems(), 0);
  EXPECT_EQ(popup.indexOfSelectedItem(), -1);
}

TEST_F(ControlsTest, SliderKeepsItsRangeAndIncrement) {
  Slider slider(Rect(0, 0, 150, 20));
  int actions = 0;
  slider.setAction([&](Slider&) { ++actions; });
  slider.setMinValue(1);
  slider.setMaxValue(10);
  slider.setIncrement(1);
  // Values snap to whole steps and are held between 1 and 10: 4.4 goes down to 4, 4.6 up to 5, -3
  // is raised to 1 and 12 lowered to 10.
  struct Case { double set; double expected; } cases[] = {{4.4, 4}, {4.6, 5}, {0, 1}, {-3, 1}, {12, 10}, {10, 10}};
  for (const auto& c : cases) {
    slider.setDoubleValue(c.set);
    EXPECT_EQ(slider.doubleValue(), c.expected) << c.set;
  }
  EXPECT_EQ(actions, 0);
  // The user's path follows the same rounding, 6.7 to 7, and is the only one here that runs the
  // action.
  slider.performSetValue(6.7);
  EXPECT_EQ(slider.intValue(), 7);
  EXPECT_EQ(actions, 1);

  Slider free(Rect(0, 0, 150, 20));
  free.setMinValue(0);
  free.setMaxValue(5);
  free.setDoubleValue(2.25);
  EXPECT_DOUBLE_EQ(free.doubleValue(), 2.25) << "no increment: any value";
}

// Controls are views: a plain view holds them beside other views, at AppKit's frames (origin at its
// bottom-left), and finds them by tag. What the toolkit shows must match.
TEST_F(ControlsTest, PlainViewsHoldControlsAtBottomLeftFramesAndFindTheirTags) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  View host(Rect(0, 0, 423, 120));
  View box(Rect(0, 0, 423, 58));
  Label label(Rect(90, 20, 68, 19), "Format:");
  PopUpButton popup(Rect(167, 18, 173, 21));
  popup.setTag(100);
  Button button(Rect(350, 10, 60, 30));
  button.setTag(5);
  View inner(Rect(0, 0, 30, 30));
  ProgressIndicator spinner(Rect(2, 2, 16, 16));
  spinner.setTag(7);
  // The spinner goes into a nested view, so the search by tag from the box has to go down more
  // than one level.
  inner.addSubview(&spinner);
  box.addSubview(&label);
  box.addSubview(&popup);
  box.addSubview(&button);
  box.addSubview(&inner);
  EXPECT_EQ(box.viewWithTag(100), &popup);
  EXPECT_EQ(box.viewWithTag(5), &button);
  EXPECT_EQ(box.viewWithTag(7), &spinner) << "tags are found in nested views";
  EXPECT_EQ(box.viewWithTag(55), nullptr);
  EXPECT_EQ(spinner.superview(), &inner);

  host.addSubview(&box);
  gtk_container_add(GTK_CONTAINER(window), host.widget());
  gtk_widget_show_all(window);
  synth::flush();
  // GTK reports a width of 1 for a widget that has not been laid out, so anything larger means the
  // positions below are real.
  ASSERT_TRUE(testsupport::waitFor("the label laid out", [&] { return gtk_widget_get_allocated_width(label.widget()) > 1; }));
  int x = -1, y = -1;
  gtk_widget_translate_coordinates(label.widget(), box.widget(), 0, 0, &x, &y);
  EXPECT_EQ(x, 90);
  // GTK measures y from the top. The label's top edge is 20 + 19 = 39 above the bottom of a 58
  // high box, which makes y 19.
  EXPECT_EQ(y, 58 - (20 + 19));
  gtk_widget_translate_coordinates(spinner.widget(), box.widget(), 0, 0, &x, &y);
  EXPECT_EQ(x, 2);
  // The nested view's top is at 58 - 30 = 28 and the spinner lies 30 - 18 = 12 below that,
  // together 40.
  EXPECT_EQ(y, 58 - (2 + 16)) << "inside the nested view, which sits at the bottom";
  // A hidden control takes no room and stays hidden when the window is shown again.
  popup.setHidden(true);
  gtk_widget_show_all(window);
  EXPECT_FALSE(gtk_widget_get_visible(popup.widget()));
  popup.setHidden(false);
  EXPECT_EQ(label.stringValue(), "Format:");

  // A taller view keeps its children at their distance from the bottom.
  box.setFrame(Rect(0, 0, 423, 100));
  EXPECT_TRUE(testsupport::waitFor("the label 39 above the new bottom", [&](std::string& seen) {
    gtk_widget_translate_coordinates(label.widget(), box.widget(), 0, 0, &x, &y);
    seen = "y " + std::to_string(y);
    // The label keeps its 39 above the bottom, so in the 100 high box its y grows from 19 to 61.
    return y == 100 - (20 + 19);
  }));

  spinner.setInverted(true);
  spinner.startAnimation();
  EXPECT_TRUE(spinner.isAnimating());
  spinner.stopAnimation();
  EXPECT_FALSE(spinner.isAnimating());

  // The byte 0xff never occurs in valid UTF-8. It is replaced by the three bytes of U+FFFD, and
  // the text around it is kept.
  label.setStringValue(std::string("bad \xff byte"));
  EXPECT_EQ(label.stringValue(), "bad \xef\xbf\xbd byte") << "text from outside is repaired, not refused";
  // Takes the spinner away along with its parent, so its tag is no longer found from the box.
  inner.removeFromSuperview();
  EXPECT_EQ(box.viewWithTag(7), nullptr);
  // Destroying a GTK container destroys its children too, so the views' widgets are taken out
  // first; the C++ views still refer to them until the test returns.
  gtk_container_remove(GTK_CONTAINER(window), host.widget());
  gtk_widget_destroy(window);
}

}  // namespace

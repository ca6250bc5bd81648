#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gdk/gdkx.h>

#include <memory>
#include <string>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/Menu.h"
#include "kits/appkit/MenuItem.h"
#include "kits/appkit/OpenGLView.h"
#include "kits/appkit/Window.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/WaitFor.h"

using namespace appkit;

namespace {

std::vector<std::string> titlesOf(const Menu& menu) {
  std::vector<std::string> t;
  for (int i = 0; i < menu.numberOfItems(); ++i) {
    auto item = menu.itemAtIndex(i);
    t.push_back(item->isSeparatorItem() ? "-" : item->title());
  }
  return t;
}

// The toolkit's own order of the menu's widgets, which is what the user sees.
std::vector<std::string> shownTitlesOf(const Menu& menu) {
  std::vector<std::string> t;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu.widget()));
  for (GList* l = children; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    t.push_back(GTK_IS_SEPARATOR_MENU_ITEM(w) ? "-" : gtk_menu_item_get_label(GTK_MENU_ITEM(w)));
  }
  g_list_free(children);
  return t;
}

struct KeyCountingView : OpenGLView {
  KeyCountingView() : OpenGLView(300, 200) {}
  std::vector<unsigned> keys;
  void keyDown(const Event& e) override { keys.push_back(e.keyval); }
};

class MenuTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Application::shared().initialize()) << "needs a display"; }
};

TEST_F(MenuTest, ItemsGoInByIndexAndBadInsertsChangeNothing) {
  Menu menu("Edit");
  menu.addItem("A", {});
  menu.addItem("B", {});
  EXPECT_TRUE(menu.insertItem(std::make_shared<MenuItem>("first"), 0));
  EXPECT_TRUE(menu.insertItem(MenuItem::separatorItem(), 2));
  EXPECT_TRUE(menu.insertItem(std::make_shared<MenuItem>("last"), menu.numberOfItems()));
  EXPECT_FALSE(menu.insertItem(std::make_shared<MenuItem>("far"), menu.numberOfItems() + 1));
  EXPECT_FALSE(menu.insertItem(std::make_shared<MenuItem>("neg"), -1));
  EXPECT_FALSE(menu.insertItem(menu.itemAtIndex(1), 0)) << "an item lives in one menu";
  const std::vector<std::string> expected{"first", "A", "-", "B", "last"};
  EXPECT_EQ(titlesOf(menu), expected);
  EXPECT_EQ(shownTitlesOf(menu), expected);
  menu.removeItemAtIndex(2);
  EXPECT_EQ(shownTitlesOf(menu), (std::vector<std::string>{"first", "A", "B", "last"}));
  EXPECT_EQ(menu.itemAtIndex(9), nullptr);
}

// Key equivalents through the toolkit's own event delivery, into a window whose GL view has the focus (the
// view takes every key it gets, so the menus must see Ctrl keys first).
TEST_F(MenuTest, KeyEquivalentsUseCtrlAndUpperCaseAddsShift) {
  std::vector<std::string> ran;
  auto bar = std::make_shared<Menu>("", Menu::Kind::MenuBar);
  auto edit = std::make_shared<Menu>("Edit");
  edit->addItem("Undo", [&] { ran.push_back("undo"); }, "z");
  edit->addItem("Redo", [&] { ran.push_back("redo"); }, "Z");
  auto zoomIn = edit->addItem("Zoom In", [&] { ran.push_back("zoomIn"); }, "+");
  auto off = edit->addItem("Off", [&] { ran.push_back("off"); }, "k");
  off->setEnabled(false);
  auto editItem = std::make_shared<MenuItem>("Edit");
  editItem->setSubmenu(edit);
  bar->addItem(editItem);

  KeyCountingView view;
  appkit::Window window(Rect(100, 100, 300, 240), kWindowTitled, "menus");
  window.setContentView(&view);
  window.setMenuBar(bar.get());
  window.makeKeyAndOrderFront();
  ASSERT_TRUE(Application::shared().runUntil([&] { return view.hasContext(); }, 30 * testsupport::waitScale()));
  view.makeFirstResponder();
  synth::flush();
  GtkWidget* top = GTK_WIDGET(window.gtkWindow());

  synth::key(top, GDK_KEY_PRESS, GDK_KEY_z, 10, GDK_CONTROL_MASK);
  synth::key(top, GDK_KEY_PRESS, GDK_KEY_Z, 20, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  synth::key(top, GDK_KEY_PRESS, GDK_KEY_z, 30, 0);  // no Ctrl: the view's key, no command
  synth::key(top, GDK_KEY_PRESS, GDK_KEY_plus, 40, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  synth::key(top, GDK_KEY_PRESS, GDK_KEY_k, 50, GDK_CONTROL_MASK);  // disabled
  synth::flush();
  EXPECT_EQ(ran, (std::vector<std::string>{"undo", "redo", "zoomIn"}));
  // The view has the focus: it gets the plain key and the disabled command's, never a key a menu took.
  EXPECT_EQ(view.keys, (std::vector<unsigned>{GDK_KEY_z, GDK_KEY_k}));
  EXPECT_EQ(zoomIn->acceleratorKey(), static_cast<unsigned>(GDK_KEY_plus));

  // Without the menu bar its keys are gone.
  window.setMenuBar(nullptr);
  ran.clear();
  synth::key(top, GDK_KEY_PRESS, GDK_KEY_z, 60, GDK_CONTROL_MASK);
  synth::flush();
  EXPECT_TRUE(ran.empty());
}

// A key does what its item would do now, whatever its menu showed when it was last open: each key is pressed after
// the menu showed its item grey and the item's state then turned, and again after the menu showed it enabled and
// the state turned back, when the key runs nothing and goes on to the focused view.
TEST_F(MenuTest, AKeyFollowsItsItemsStateNowNotWhatItsMenuLastShowed) {
  const struct {
    const char* menu;
    const char* equivalent;
    guint keyval, mods;
  } keys[] = {
      {"Quellane", "h", GDK_KEY_h, GDK_CONTROL_MASK},
      {"Quellane", "q", GDK_KEY_q, GDK_CONTROL_MASK},
      {"Edit", "i", GDK_KEY_i, GDK_CONTROL_MASK},
      {"Edit", "z", GDK_KEY_z, GDK_CONTROL_MASK},
      {"Edit", "Z", GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
      {"Edit", "c", GDK_KEY_c, GDK_CONTROL_MASK},
      {"Edit", "v", GDK_KEY_v, GDK_CONTROL_MASK},
      {"File", "o", GDK_KEY_o, GDK_CONTROL_MASK},
      {"File", "s", GDK_KEY_s, GDK_CONTROL_MASK},
      {"Document", "n", GDK_KEY_n, GDK_CONTROL_MASK},
      {"Document", "S", GDK_KEY_S, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
      {"View", "-", GDK_KEY_minus, GDK_CONTROL_MASK},
      {"View", "+", GDK_KEY_plus, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
      {"View", "0", GDK_KEY_0, GDK_CONTROL_MASK},
      {"View", "1", GDK_KEY_1, GDK_CONTROL_MASK},
      {"Window", "f", GDK_KEY_f, GDK_CONTROL_MASK},
  };
  bool enabledNow = false;
  std::vector<std::string> ran;
  auto bar = std::make_shared<Menu>("", Menu::Kind::MenuBar);
  std::vector<std::shared_ptr<MenuItem>> titles, items;
  for (const auto& k : keys) {
    if (titles.empty() || titles.back()->title() != k.menu) {
      titles.push_back(std::make_shared<MenuItem>(k.menu));
      auto menu = std::make_shared<Menu>(k.menu);
      menu->setUpdateHandler([&enabledNow](Menu& m) {
        for (int i = 0; i < m.numberOfItems(); ++i) m.itemAtIndex(i)->setEnabled(enabledNow);
      });
      titles.back()->setSubmenu(menu);
      bar->addItem(titles.back());
    }
    const std::string equivalent = k.equivalent;
    items.push_back(titles.back()->submenu()->addItem(equivalent, [&ran, equivalent] { ran.push_back(equivalent); },
                                                      equivalent));
  }

  KeyCountingView view;
  appkit::Window window(Rect(100, 100, 300, 240), kWindowTitled, "menus");
  window.setContentView(&view);
  window.setMenuBar(bar.get());
  window.makeKeyAndOrderFront();
  ASSERT_TRUE(Application::shared().runUntil([&] { return view.hasContext(); }, 30 * testsupport::waitScale()));
  view.makeFirstResponder();
  synth::flush();
  GtkWidget* top = GTK_WIDGET(window.gtkWindow());
  guint32 time = 10;
  const auto pressAll = [&] {
    for (const auto& k : keys) synth::key(top, GDK_KEY_PRESS, k.keyval, ++time, k.mods);
    synth::flush();
  };
  std::vector<std::string> all;
  std::vector<unsigned> allKeys;
  for (const auto& k : keys) all.push_back(k.equivalent), allKeys.push_back(k.keyval);

  for (const auto& title : titles) ASSERT_TRUE(synth::openAndCloseMenu(bar->widget(), title->widget()));
  for (const auto& item : items) ASSERT_FALSE(gtk_widget_is_sensitive(item->widget())) << item->title() << " shown grey";
  enabledNow = true;
  pressAll();
  EXPECT_EQ(ran, all) << "keys of items enabled now, last shown grey";
  EXPECT_TRUE(view.keys.empty());

  for (const auto& title : titles) ASSERT_TRUE(synth::openAndCloseMenu(bar->widget(), title->widget()));
  for (const auto& item : items) ASSERT_TRUE(gtk_widget_is_sensitive(item->widget())) << item->title() << " shown enabled";
  enabledNow = false;
  ran.clear();
  pressAll();
  EXPECT_TRUE(ran.empty()) << "keys of items disabled now, last shown enabled";
  EXPECT_EQ(view.keys, allKeys);
  window.setMenuBar(nullptr);
}

// Another program (xdotool, a script) makes the window smaller than its content where no window manager keeps
// it to its size: the window takes its size back, and the content never lies over the menu bar, whose labels
// stay whole on screen.
TEST_F(MenuTest, AWindowForcedBelowItsMinimumKeepsItsMenuBarWhole) {
  auto bar = std::make_shared<Menu>("", Menu::Kind::MenuBar);
  for (const char* title : {"File", "Edit", "Window"}) {
    auto item = std::make_shared<MenuItem>(title);
    item->setSubmenu(std::make_shared<Menu>(title));
    bar->addItem(item);
  }
  OpenGLView view(600, 400);
  view.setBackgroundColor(1, 0, 0);
  appkit::Window window(Rect(0, 0, 1, 1), kWindowTitled, "menus");
  window.setMenuBar(bar.get());
  window.setContentView(&view);
  window.makeKeyAndOrderFront();
  ASSERT_TRUE(Application::shared().runUntil([&] { return view.hasContext(); }, 30 * testsupport::waitScale()));
  GtkWidget* top = GTK_WIDGET(window.gtkWindow());
  GtkWidget* menuBar = bar->widget();
  ASSERT_TRUE(
      testsupport::waitFor("the window at its size", [&] { return gtk_widget_get_allocated_height(top) > 400; }));
  const int width = gtk_widget_get_allocated_width(top), height = gtk_widget_get_allocated_height(top);

  Display* x = gdk_x11_display_get_xdisplay(gtk_widget_get_display(top));
  XResizeWindow(x, gdk_x11_window_get_xid(gtk_widget_get_window(top)), 300, 200);
  XFlush(x);
  const char* what = "the window back at its size, its content below the menu bar";
  EXPECT_TRUE(testsupport::waitFor(what, [&](std::string& seen) {
    ::Window root;
    int wx = 0, wy = 0;
    unsigned xw = 0, xh = 0, border = 0, depth = 0;
    XGetGeometry(x, gdk_x11_window_get_xid(gtk_widget_get_window(top)), &root, &wx, &wy, &xw, &xh, &border, &depth);
    GtkAllocation barBox, contentBox;
    gtk_widget_get_allocation(menuBar, &barBox);
    gtk_widget_get_allocation(view.widget(), &contentBox);
    // The bar's pixels on screen: none of them the view's red.
    synth::ScreenShot shot(menuBar);
    int red = 0;
    for (int py = 0; py < shot.height(); ++py)
      for (int px = 0; px < shot.width(); ++px) {
        const auto p = shot.at(px, py);
        if (p[0] > 200 && p[1] < 40 && p[2] < 40) ++red;
      }
    seen = "X window " + std::to_string(xw) + "x" + std::to_string(xh) + ", bar at y " + std::to_string(barBox.y) +
           " height " + std::to_string(barBox.height) + ", content at y " + std::to_string(contentBox.y) + ", " +
           std::to_string(red) + " red pixels in the bar";
    return int(xw) >= width && int(xh) >= height && shot.valid() && barBox.height > 0 &&
           contentBox.y >= barBox.y + barBox.height && red == 0;
  }));
}

}  // namespace

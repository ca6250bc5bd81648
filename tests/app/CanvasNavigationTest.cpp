// The canvas under the main view (800 x 600) as the user moves it: the zoom bar's value, the right-button
// drag that the GL view posts, the canvas-drag tool's touches and the pan steps; and the pictures brought in
// as a background, with undo giving the layer panel the background back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "editor/ManageFile.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCSet.h"
#include "engine/foundation/CCString.h"
#include "engine/scene/CCTouch.h"
#include "tests/app/MainViewTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using apptest::MainViewTest;
using stage2d::CCPoint;

// The part of the document that the view shows, in document units as DWD_GetPos reports it: l and
// t are the corner, often negative, and a smaller w means a closer zoom. The fields are whole
// numbers, so the tests compare them exactly.
struct ViewRect {
  int l, t, w, h;
  bool operator==(const ViewRect& o) const { return l == o.l && t == o.t && w == o.w && h == o.h; }
};
// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ViewRect; without it a failed comparison prints raw bytes.
std::ostream& operator<<(std::ostream& os, const ViewRect& r) {
  return os << "(" << r.l << ", " << r.t << ", " << r.w << ", " << r.h << ")";
}

// The tests read the position straight after a post, so they count on the observers having run
// before this returns.
void Post(const char* name, stage2d::CCObject* object = nullptr) {
  stage2d::CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

// The set the GL view posts with a right-button event: one touch at a window point (top-left origin).
stage2d::CCSet* RightMouse(float x, float y) {
  stage2d::CCSet* set = stage2d::CCSet::create();
  auto* touch = new stage2d::CCTouch();
  touch->setTouchInfo(1, x, y);
  set->addObject(touch);
  // Gives up the reference from new, which leaves the touch to the set that holds it.
  touch->release();
  return set;
}

// A P6 picture of one colour.
void WritePpm(const std::string& path, int w, int h, std::array<unsigned char, 3> rgb) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  // With a maximum of 255 each channel takes one byte, so an 8 x 8 picture is 192 bytes after the
  // header.
  for (int i = 0; i < w * h; ++i) out.write(reinterpret_cast<const char*>(rgb.data()), 3);
}

// Only the number of names is compared: g_dir_read_name gives them in no fixed order, and a folder
// that cannot be opened counts as empty.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
    while (const char* n = g_dir_read_name(dir)) names.push_back(n);
    g_dir_close(dir);
  }
  return names;
}

// Positions are read from and set on the document directly, while zooming goes through the
// notification, so that the main view's own handling is what gets tested.
class CanvasNavigationTest : public MainViewTest {
 protected:
  ViewRect pos() {
    ViewRect r{};
    DWD_GetPos(doc(), &r.l, &r.t, &r.w, &r.h);
    return r;
  }
  void moveTo(ViewRect r) { DWD_MoivingToPos(doc(), r.l, r.t, r.w, r.h); }
  void zoomTo(int percent) { Post("notificationZoomValue", stage2d::CCInteger::create(percent)); }
};

// Percentages count from the size at open, not from the current one: after 200, a zoom to 50 gives
// 2048 * 100 / 50 = 4096. The corner follows from the centre kept: 24 - 1024 / 2 = -488 at 200,
// and 24 - 4096 / 2 = -2024 at 50.
TEST_F(CanvasNavigationTest, ZoomScalesTheViewAboutItsCentreAndBackToWhereItWas) {
  ASSERT_EQ(pos(), (ViewRect{-1024, -1024, 2048, 2048})) << "the size read at open";
  moveTo({-1000, -900, 2048, 2048});  // centre (24, 124)
  zoomTo(200);
  EXPECT_EQ(pos(), (ViewRect{-488, -388, 1024, 1024})) << "half the size, same centre";
  zoomTo(50);
  EXPECT_EQ(pos(), (ViewRect{-2024, -1924, 4096, 4096}));
  zoomTo(100);
  EXPECT_EQ(pos(), (ViewRect{-1000, -900, 2048, 2048})) << "not back where it was";
}

// The GL view posts the right button's press, moves and release; the content follows the pointer at the
// view's scale (1024 document units across 2048 view units: half a unit per view unit).
TEST_F(CanvasNavigationTest, TheRightButtonDragsTheCanvasWithThePointer) {
  const ViewRect start{-512, -512, 1024, 1024};
  moveTo(start);
  Post("notificationRightMouseDown", RightMouse(400, 300));
  Post("notificationRightMouseMove", RightMouse(500, 240));
  // The pointer went 100 right and 60 up, which is 50 and 30 document units: l = -512 - 50 = -562,
  // t = -512 + 30 = -482.
  EXPECT_EQ(pos(), (ViewRect{-562, -482, 1024, 1024})) << "right and up on screen shows what lies left and below";
  Post("notificationRightMouseMove", RightMouse(300, 400));
  // From the press the pointer is 100 left and 100 down, so l = -512 + 50 and t = -512 - 50.
  // Adding that offset to the position already moved would give (-512, -532) instead.
  EXPECT_EQ(pos(), (ViewRect{-462, -562, 1024, 1024})) << "each move counts from the press";
  // The release's own point counts too; if it were ignored, the view would stay where the last
  // move put it.
  Post("notificationRightMouseUp", RightMouse(400, 300));
  EXPECT_EQ(pos(), start) << "a drag back to its start moved the view";
}

// The view is 2048 units wide here, so one view unit is one document unit: 100 right and 60 up
// turn -1024, -1024 into -1124, -964.
TEST_F(CanvasNavigationTest, TheCanvasDragToolMovesTheViewAsTheRightButtonDoes) {
  main->drawView()->setDauberyState(app::kDauberyStateCanvasZoom);
  const ViewRect start{-1024, -1024, 2048, 2048};
  // GL points: y grows upwards, so (500, 360) is right of and above (400, 300).
  touchBegin(1, CCPoint(400, 300));
  touchMove(1, CCPoint(500, 360));
  EXPECT_EQ(pos(), (ViewRect{-1124, -964, 2048, 2048}));
  touchEnd(1, CCPoint(400, 300));
  EXPECT_EQ(pos(), start) << "a drag back to its start moved the view";

  // No move comes between press and release, so the release alone must carry the drag: 20 left
  // gives l = -1024 + 20, and 10 up gives t = -1024 + 10.
  touchBegin(1, CCPoint(400, 300));
  touchEnd(1, CCPoint(380, 310));
  EXPECT_EQ(pos(), (ViewRect{-1004, -1014, 2048, 2048}));
}

TEST_F(CanvasNavigationTest, TheEndOfADragShowsATextLayersPathAtItsNewPlace) {
  // The count as the order puts the new layer on top; the panel is told only when the active layer
  // is a text layer, hence the check below that this one became active.
  const int text = DWD_Layer_Add2(doc(), DWD_Layer_GetCount(doc()), QV_LAYER_TEXT);
  DWD_LayerText_SetText(doc(), text, "path");
  ASSERT_EQ(DWD_Layer_GetActive(doc()), text);
  editortest::EngineRecorder panel({"notificationSetPointBezierPathPanel"});
  auto firstPointX = [&] {
    auto* dict = panel.heard.empty() ? nullptr : dynamic_cast<stage2d::CCDictionary*>(panel.heard.back().object);
    auto* x = dict ? dynamic_cast<stage2d::CCFloat*>(dict->objectForKey("pointBezierPath_0_x")) : nullptr;
    return x ? x->getValue() : -12345.f;
  };
  // A press and release in place: the panel hears where the path lies now.
  Post("notificationRightMouseDown", RightMouse(400, 300));
  Post("notificationRightMouseUp", RightMouse(400, 300));
  ASSERT_EQ(panel.heard.size(), 1u) << "the path panel was not told";
  // Should the dictionary lack the point, both readings are -12345 and their difference is 0, so
  // the comparison with before + 60 still fails.
  const float before = firstPointX();

  Post("notificationRightMouseDown", RightMouse(400, 300));
  Post("notificationRightMouseMove", RightMouse(450, 300));
  EXPECT_EQ(panel.heard.size(), 1u) << "the panel follows at the end of the drag";
  Post("notificationRightMouseUp", RightMouse(460, 300));
  ASSERT_EQ(panel.heard.size(), 2u) << "the path panel was not told";
  // The distance is taken from the release at 460, not from the last move at 450: 460 - 400 = 60,
  // at one document unit per view unit.
  EXPECT_NEAR(firstPointX(), before + 60, 1.0f) << "the path's first point where the moved view shows it";

  // Over a paint layer the panel hears nothing.
  DWD_Layer_SetActive(doc(), DWD_Layer_GetIDWithOrder(doc(), 0));
  panel.clear();
  Post("notificationRightMouseDown", RightMouse(400, 300));
  Post("notificationRightMouseUp", RightMouse(420, 300));
  EXPECT_TRUE(panel.names().empty());
}

TEST_F(CanvasNavigationTest, PanStepsMoveTenDocumentUnits) {
  struct Step {
    const char* name;
    void (*pan)(app::MainView*);
    int dl, dt;
  };
  // The signs match a drag of the canvas in the named direction: left raises l and up raises t.
  // The lambdas capture nothing, which lets them convert to plain function pointers.
  const Step steps[] = {{"left", [](app::MainView* m) { m->canvasZoomLeft(); }, 10, 0},
                        {"right", [](app::MainView* m) { m->canvasZoomRight(); }, -10, 0},
                        {"up", [](app::MainView* m) { m->canvasZoomUp(); }, 0, 10},
                        {"down", [](app::MainView* m) { m->canvasZoomDown(); }, 0, -10}};
  for (const Step& s : steps) {
    // Read anew for each step, because the steps add up and none is undone.
    const ViewRect before = pos();
    s.pan(main);
    EXPECT_EQ(pos(), (ViewRect{before.l + s.dl, before.t + s.dt, before.w, before.h})) << s.name;
  }
}

TEST(PictureCopyNaming, TheExtensionIsKeptOnlyWhenTheLastDotIsInTheFileName) {
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {{"/tmp/a.b/photo", "/docs/12.500000"},
                        {"/tmp/photo.JPG", "/docs/12.500000.JPG"},
                        {"/tmp/a.b/photo.tar.png", "/docs/12.500000.png"},
                        {"photo", "/docs/12.500000"}};
  for (const Case& c : cases) EXPECT_EQ(app::MainView::pictureCopyPath("/docs", c.path, 12.5), c.want) << c.path;
}

TEST_F(CanvasNavigationTest, ABackgroundPictureIsTakenOnlyWhenItCanBeReadAndUndoAnnouncesTheOneBack) {
  const std::string documents = ManageFile::getDocumentPath();
  g_mkdir_with_parents(documents.c_str(), 0700);
  const std::string folder = testsupport::makeTempFolder("background-XXXXXX");
  const std::string sand = folder + "/sand.ppm", sea = folder + "/sea.ppm", broken = folder + "/broken.png";
  WritePpm(sand, 8, 8, {200, 180, 120});
  WritePpm(sea, 8, 8, {20, 60, 200});
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // import reads it.
  std::ofstream(broken) << "not a picture";
  editortest::EngineRecorder cell({"notificationSetBackgroundCell"});
  // Empties the record as it reads, so each check sees just the announcements since the one
  // before.
  auto announced = [&] {
    std::vector<std::string> names;
    for (const auto& h : cell.heard)
      names.push_back(static_cast<stage2d::CCString*>(h.object)->getCString());
    cell.clear();
    return names;
  };

  ASSERT_TRUE(main->importBackgroundImage(sand.c_str()).ok);
  const std::string sandCopy = main->drawView()->backgroundName();
  ASSERT_TRUE(main->importBackgroundImage(sea.c_str()).ok);
  const std::string seaCopy = main->drawView()->backgroundName();
  EXPECT_EQ(announced(), (std::vector<std::string>{sandCopy, seaCopy}));
  // Counted after both good imports, so that a copy left behind by the refused one shows up as a
  // difference.
  const size_t copies = FilesIn(documents).size();

  const app::OpenResult refused = main->importBackgroundImage(broken.c_str());
  EXPECT_FALSE(refused.ok) << "an unreadable picture reported as taken";
  EXPECT_FALSE(refused.error.empty());
  EXPECT_EQ(main->drawView()->backgroundName(), seaCopy);
  char name[512] = "";
  DWD_GetBackground(doc(), name);
  EXPECT_EQ(name, seaCopy) << "the document's background changed";
  EXPECT_EQ(FilesIn(documents).size(), copies) << "a copy of the refused picture stayed in Documents";
  EXPECT_TRUE(announced().empty());

  // The refused import must not have left an undo step: this first undo has to go from the sea
  // picture straight to the sand one.
  main->onUndo(nullptr);
  EXPECT_EQ(announced(), std::vector<std::string>{sandCopy}) << "undo brings the earlier background back once";
  main->onRedo(nullptr);
  EXPECT_EQ(announced(), std::vector<std::string>{seaCopy});
  // An undo that leaves the background as it is announces nothing.
  DWD_SetBackgroundRatio(doc(), 0.5f, true);
  // The ratio change has to be the newest undo step; otherwise this would take back the sea
  // picture and announce the sand one.
  main->onUndo(nullptr);
  EXPECT_TRUE(announced().empty());
  testsupport::removeTree(folder);
}

}  // namespace

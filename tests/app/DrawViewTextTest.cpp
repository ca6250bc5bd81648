// The Text tool on a real document under the main view (800 x 600): picking text layers by touch, dragging a
// text's path at the view's scale, typing a new text at the caret, and the dictionaries that tell the text
// bar and panels about the active text layer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/CCBool.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCString.h"
#include "engine/render/CCSprite.h"
#include "kits/imageio/FontResolver.h"
#include "tests/app/MainViewTestSupport.h"

namespace {

using apptest::MainViewTest;
using stage2d::CCDictionary;
using stage2d::CCPoint;

const char* const kEditBox = "notificationSetTextBarEditbox";
const char* const kGeneral = "notificationSetTextBarGeneralDrawingFormat";
const char* const kAdvanced = "notificationSetEdgePanelAdvanceDrawingFormat";
const char* const kPath = "notificationSetPointBezierPathPanel";

struct PathPoint {
  float x, y;
};

class TextTest : public MainViewTest {
 protected:
  void SetUp() override {
    MainViewTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    view = main->drawView();
    view->setDauberyState(app::kDauberyStateText);
    paintLayer = DWD_Layer_GetActive(doc());
    ASSERT_EQ(DWD_Layer_GetType(doc(), paintLayer), QV_LAYER_PAINT);
  }

  // A text layer on top of the others whose path starts at (x, y), placed as one recorded change.
  int addText(const char* text, float x, float y) {
    const int id = DWD_Layer_Add2(doc(), DWD_Layer_GetCount(doc()), QV_LAYER_TEXT);
    DWD_LayerText_SetText(doc(), id, text);
    DRAWING_TEXT_FORMAT f = DWD_LayerText_GetDrawingTextFormat(doc(), id);
    const float dx = x - f.BPx0, dy = y - f.BPy0;
    f.BPx0 += dx, f.BPx1 += dx, f.BPx2 += dx, f.BPx3 += dx;
    f.BPy0 += dy, f.BPy1 += dy, f.BPy2 += dy, f.BPy3 += dy;
    DWD_LayerText_SetDrawingTextFormat(doc(), id, &f, true);
    return id;
  }
  DW_RECT bounds(int id) {
    DW_RECT r{};
    DWD_GetBoundRect(doc(), id, &r.left, &r.top, &r.width, &r.height);
    return r;
  }
  PathPoint pathStart(int id) {
    const DRAWING_TEXT_FORMAT f = DWD_LayerText_GetDrawingTextFormat(doc(), id);
    return {f.BPx0, f.BPy0};
  }
  std::string text(int id) {
    char buffer[256] = "";
    DWD_LayerText_GetText(doc(), id, buffer, sizeof buffer - 1);
    return buffer;
  }
  // The GL point of the view that shows a document point: the view's centre shows the centre of the view
  // rectangle, one view unit per width / 2048 document units.
  CCPoint glPointOf(float x, float y) {
    int l = 0, t = 0, w = 0, h = 0;
    DWD_GetPos(doc(), &l, &t, &w, &h);
    const float cx = std::trunc(l + w / 2.0f), cy = std::trunc(t + h / 2.0f);
    return CCPoint((x - cx) * 2048 / w + 400, 600 - ((y - cy) * 2048 / h + 300));
  }
  void setView(int width) { DWD_MoivingToPos(doc(), -width / 2, -width / 2, width, width); }

  app::DrawView* view = nullptr;
  int paintLayer = -1;
};

std::string StringOf(stage2d::CCObject* o) {
  auto* s = dynamic_cast<stage2d::CCString*>(o);
  return s ? s->getCString() : "<not a string>";
}
int IntOf(CCDictionary* d, const char* key) {
  auto* i = dynamic_cast<stage2d::CCInteger*>(d->objectForKey(key));
  return i ? i->getValue() : -12345;
}
float FloatOf(CCDictionary* d, const char* key) {
  auto* f = dynamic_cast<stage2d::CCFloat*>(d->objectForKey(key));
  return f ? f->getValue() : -12345.f;
}
int BoolOf(CCDictionary* d, const char* key) {
  auto* b = dynamic_cast<stage2d::CCBool*>(d->objectForKey(key));
  return b ? b->getValue() : -1;
}
CCDictionary* Last(const editortest::EngineRecorder& heard, const char* name) {
  for (auto it = heard.heard.rbegin(); it != heard.heard.rend(); ++it)
    if (it->name == name) return dynamic_cast<CCDictionary*>(it->object);
  return nullptr;
}

TEST_F(TextTest, ATouchPicksTheUpperTextLayerStrictlyInsideItsBounds) {
  const int lower = addText("Overlap", 0, 100);
  const DW_RECT a = bounds(lower);
  ASSERT_GT(a.width, 4);
  ASSERT_GT(a.height, 4);
  // The upper text is the lower one shifted by half its size: they overlap, and the upper reaches further.
  const int upper = addText("Overlap", a.width / 2.0f, 100 + a.height / 2.0f);
  const DW_RECT b = bounds(upper);
  ASSERT_TRUE(a.left < b.left && b.left < a.left + a.width && a.top < b.top && b.top < a.top + a.height);
  ASSERT_GT(b.left + b.width, a.left + a.width);

  struct Case {
    const char* what;
    int x, y;
    int hit;  // -1: no text is hit and a new text starts at the caret
  };
  const Case cases[] = {
      {"inside both", b.left + 2, b.top + 2, upper},
      {"on the upper's left border, inside the lower", b.left, b.top + 2, lower},
      {"on the upper's top border, inside the lower", b.left + 2, b.top, lower},
      {"inside the lower alone", a.left + 2, a.top + 2, lower},
      {"on the upper's right border, outside the lower", b.left + b.width, b.top + b.height - 2, -1},
      {"above both", b.left + 2, a.top - 5, -1},
  };
  for (const Case& c : cases) {
    DWD_Layer_SetActive(doc(), paintLayer);
    main->removeFocusOnCanvas();
    editortest::EngineRecorder heard({kEditBox, kGeneral});
    tap(glPointOf(c.x, c.y));
    if (c.hit >= 0) {
      EXPECT_EQ(DWD_Layer_GetActive(doc()), c.hit) << c.what;
      EXPECT_EQ(main->textCaret(), nullptr) << c.what << ": editing a text shows no caret";
      ASSERT_FALSE(heard.heard.empty()) << c.what;
      EXPECT_EQ(StringOf(heard.heard.front().object), "Overlap") << c.what << ": the bar shows the picked text";
    } else {
      EXPECT_EQ(DWD_Layer_GetActive(doc()), paintLayer) << c.what;
      ASSERT_NE(main->textCaret(), nullptr) << c.what;
      EXPECT_TRUE(main->textCaret()->getPosition().equals(glPointOf(c.x, c.y))) << c.what;
      EXPECT_EQ(heard.names(), (std::vector<std::string>{kEditBox, kGeneral})) << c.what;
      ASSERT_FALSE(heard.heard.empty()) << c.what;
      EXPECT_EQ(StringOf(heard.heard.front().object), "") << c.what << ": a new text starts empty";
    }
  }
}

TEST_F(TextTest, ADragMovesThePathAtTheViewScaleAsOneUndoStep) {
  struct Case {
    int viewWidth;
    float moved;  // document units for a drag of 10 view units
  };
  for (const Case& c : {Case{2048, 10}, Case{1024, 5}}) {
    setView(c.viewWidth);
    const int id = addText("Drag", 20, 100);
    const DW_RECT r = bounds(id);
    const CCPoint from = glPointOf(r.left + r.width / 2.0f, r.top + r.height / 2.0f);
    editortest::EngineRecorder heard({kPath});
    // Two steps: each adds what the touch moved since the last one. Down the screen is down the document.
    touchBegin(1, from);
    touchMove(1, CCPoint(from.x + 4, from.y - 4));
    touchMove(1, CCPoint(from.x + 10, from.y - 10));
    touchEnd(1, CCPoint(from.x + 10, from.y - 10));
    EXPECT_EQ(DWD_Layer_GetActive(doc()), id);
    const DRAWING_TEXT_FORMAT f = DWD_LayerText_GetDrawingTextFormat(doc(), id);
    EXPECT_FLOAT_EQ(f.BPx0, 20 + c.moved) << c.viewWidth;
    EXPECT_FLOAT_EQ(f.BPy0, 100 + c.moved) << c.viewWidth;
    EXPECT_FLOAT_EQ(f.BPx3 - f.BPx0, 800) << c.viewWidth << ": the whole path moves";
    EXPECT_FLOAT_EQ(f.BPy3, 100 + c.moved) << c.viewWidth;
    // The path panel learns where the path ended.
    ASSERT_EQ(heard.heard.size(), 1u) << c.viewWidth;
    CCDictionary* path = Last(heard, kPath);
    ASSERT_NE(path, nullptr);
    EXPECT_FLOAT_EQ(FloatOf(path, "pointBezierPath_0_x"), std::trunc(glPointOf(f.BPx0, f.BPy0).x));

    DWD_UndoStroke(doc());
    EXPECT_FLOAT_EQ(pathStart(id).x, 20) << c.viewWidth << ": one undo takes the whole drag back";
    EXPECT_FLOAT_EQ(pathStart(id).y, 100) << c.viewWidth;
  }
}

TEST_F(TextTest, ATapMovesNothingAndRecordsNothing) {
  const int id = addText("Tap", 30, 150);
  const DW_RECT r = bounds(id);
  tap(glPointOf(r.left + 3, r.top + 3));
  ASSERT_EQ(DWD_Layer_GetActive(doc()), id);
  EXPECT_FLOAT_EQ(pathStart(id).x, 30);

  // While a new text waits at the caret, a drag leaves the active text where it is.
  const CCPoint empty = glPointOf(r.left - 40, r.top - 40);
  touchBegin(1, empty);
  ASSERT_NE(main->textCaret(), nullptr);
  touchMove(1, CCPoint(empty.x + 30, empty.y - 30));
  touchEnd(1, CCPoint(empty.x + 30, empty.y - 30));
  EXPECT_FLOAT_EQ(pathStart(id).x, 30);
  EXPECT_FLOAT_EQ(pathStart(id).y, 150);

  // The last undo step is still the text's placement, not an empty step the tap left.
  DWD_UndoStroke(doc());
  EXPECT_FLOAT_EQ(pathStart(id).x, 0);
  EXPECT_FLOAT_EQ(pathStart(id).y, 100);
}

TEST_F(TextTest, TheBarAndPanelsHearTheActiveTextInScreenUnits) {
  const int id = addText("Hi", 0, 0);
  DRAWING_TEXT_FORMAT f = DWD_LayerText_GetDrawingTextFormat(doc(), id);
  f.FontColor = 0x00332211;
  f.EdgeColor = 0x00665544;
  f.Align = 2;
  f.Spacing = 1.5f;
  f.TextStyleIndex = 11;
  f.bEdge = 1;
  f.bEFilled = 0;
  f.EScale = 1.25f;
  f.EWidth = 3;
  f.TxtMode = 1;
  f.LineS = 2.5f;
  f.LineW = 300;
  f.BPx1 = 100, f.BPy1 = -50;
  f.BPx2 = -200.7f, f.BPy2 = 30.2f;
  f.BPx3 = 1000, f.BPy3 = 0;
  ASSERT_EQ(DWD_LayerText_SetDrawingTextFormat(doc(), id, &f, true), 0);

  editortest::EngineRecorder heard({kEditBox, kGeneral, kAdvanced, kPath});
  view->getAndSetTextUIInfo(id);
  ASSERT_EQ(heard.names(), (std::vector<std::string>{kEditBox, kGeneral, kAdvanced, kPath}));
  EXPECT_EQ(StringOf(heard.heard[0].object), "Hi");
  CCDictionary* general = Last(heard, kGeneral);
  EXPECT_EQ(IntOf(general, "fontRed"), 0x11);
  EXPECT_EQ(IntOf(general, "fontGreen"), 0x22);
  EXPECT_EQ(IntOf(general, "fontBlue"), 0x33);
  EXPECT_EQ(IntOf(general, "edgeRed"), 0x44);
  EXPECT_EQ(IntOf(general, "edgeGreen"), 0x55);
  EXPECT_EQ(IntOf(general, "edgeBlue"), 0x66);
  EXPECT_EQ(IntOf(general, "aglinment"), 2);
  EXPECT_FLOAT_EQ(FloatOf(general, "spacing"), 1.5f);
  EXPECT_EQ(IntOf(general, "textStyleIndex"), 11);
  CCDictionary* advanced = Last(heard, kAdvanced);
  EXPECT_FLOAT_EQ(FloatOf(advanced, "edgeScale"), 1.25f);
  EXPECT_FLOAT_EQ(FloatOf(advanced, "edgeLineWidth"), 3);
  EXPECT_EQ(BoolOf(advanced, "edgeEnabled"), 1);
  EXPECT_EQ(BoolOf(advanced, "edgeFilled"), 0);
  EXPECT_EQ(IntOf(advanced, "textMode"), 1);
  EXPECT_FLOAT_EQ(FloatOf(advanced, "lineSpacing"), 2.5f);
  EXPECT_EQ(IntOf(advanced, "lineWidth"), 300);

  // Path points in top-down screen units, whole numbers: the document's (0, 0) is the view's centre.
  struct Case {
    int viewWidth;
    float want[8];
  };
  const Case cases[] = {
      {2048, {400, 300, 500, 250, 199, 330, 1400, 300}},
      {1024, {400, 300, 600, 200, -1, 360, 2400, 300}},
  };
  for (const Case& c : cases) {
    setView(c.viewWidth);
    heard.clear();
    view->getAndSetTextBPathUI(id);
    ASSERT_EQ(heard.names(), std::vector<std::string>{kPath});
    CCDictionary* path = Last(heard, kPath);
    for (int i = 0; i < 4; ++i) {
      const std::string x = "pointBezierPath_" + std::to_string(i) + "_x";
      const std::string y = "pointBezierPath_" + std::to_string(i) + "_y";
      EXPECT_FLOAT_EQ(FloatOf(path, x.c_str()), c.want[2 * i]) << c.viewWidth << " " << x;
      EXPECT_FLOAT_EQ(FloatOf(path, y.c_str()), c.want[2 * i + 1]) << c.viewWidth << " " << y;
    }
  }

  // A new text starts from nothing: every integer 0, "spacing" 1.
  heard.clear();
  view->setTextBarInitialDrawingFormat();
  ASSERT_EQ(heard.names(), (std::vector<std::string>{kEditBox, kGeneral}));
  EXPECT_EQ(StringOf(heard.heard[0].object), "");
  general = Last(heard, kGeneral);
  for (const char* key : {"fontBlue", "fontGreen", "fontRed", "edgeRed", "edgeGreen", "edgeBlue", "aglinment",
                          "textStyleIndex"})
    EXPECT_EQ(IntOf(general, key), 0) << key;
  EXPECT_FLOAT_EQ(FloatOf(general, "spacing"), 1.0f);
}

TEST_F(TextTest, TypingWithTheCaretShownAddsATextLayerAtTheCaret) {
  const CCPoint at(500, 200);  // document (100, 100)
  tap(at);
  ASSERT_NE(main->textCaret(), nullptr);
  const int count = DWD_Layer_GetCount(doc());

  editortest::EngineRecorder heard({kEditBox});
  view->setLayerText(stage2d::CCString::create("Hello"));
  ASSERT_EQ(DWD_Layer_GetCount(doc()), count + 1);
  const int id = DWD_Layer_GetActive(doc());
  EXPECT_EQ(DWD_Layer_GetType(doc(), id), QV_LAYER_TEXT);
  EXPECT_EQ(DWD_Layer_GetOrder(doc(), id), DWD_Layer_GetOrder(doc(), paintLayer) + 1);
  EXPECT_EQ(text(id), "Hello");
  EXPECT_EQ(main->textCaret(), nullptr);
  const DRAWING_TEXT_FORMAT f = DWD_LayerText_GetDrawingTextFormat(doc(), id);
  EXPECT_FLOAT_EQ(f.BPx0, 100);
  EXPECT_FLOAT_EQ(f.BPy0, 100);
  EXPECT_FLOAT_EQ(f.BPx3 - f.BPx0, 800) << "the path keeps its shape";
  EXPECT_EQ(heard.values(kEditBox).size(), 1u);

  // Further keys edit the new text.
  view->setLayerText(stage2d::CCString::create("Hello!"));
  EXPECT_EQ(DWD_Layer_GetCount(doc()), count + 1);
  EXPECT_EQ(text(id), "Hello!");

  // The edit box losing focus takes the caret of a text not begun, and the bar shows the active text again.
  tap(CCPoint(150, 500));
  ASSERT_NE(main->textCaret(), nullptr);
  heard.clear();
  view->editBoxLostFocus();
  EXPECT_EQ(main->textCaret(), nullptr);
  ASSERT_EQ(heard.heard.size(), 1u);
  EXPECT_EQ(StringOf(heard.heard[0].object), "Hello!");
}

TEST_F(TextTest, FontAndFormatRequestsReachOnlyATextLayer) {
  const int id = addText("Font", 0, 100);
  const std::string font = imageio::defaultFontPath();
  ASSERT_FALSE(font.empty());
  auto request = [](const char* name, stage2d::CCObject* size) {
    CCDictionary* d = CCDictionary::create();
    if (name) d->setObject(stage2d::CCString::create(name), "fontName");
    if (size) d->setObject(size, "fontSize");
    return d;
  };
  view->setLayerTextFont(request(font.c_str(), stage2d::CCFloat::create(31.8f)));
  char name[1024] = "";
  int size = 0, second = -1;
  DWD_LayerText_GetFont(doc(), id, name, size, second);
  EXPECT_EQ(size, 31) << "the size is truncated";
  // A request without a size or a name changes nothing.
  view->setLayerTextFont(request(font.c_str(), nullptr));
  view->setLayerTextFont(request(nullptr, stage2d::CCFloat::create(12)));
  DWD_LayerText_GetFont(doc(), id, name, size, second);
  EXPECT_EQ(size, 31);

  // Another kind of layer reads as a zeroed format and refuses one.
  DWD_Layer_SetActive(doc(), paintLayer);
  const DRAWING_TEXT_FORMAT none = view->getLayerTextDrawingFormat(-1);
  EXPECT_EQ(none.FontColor, 0u);
  EXPECT_EQ(none.Spacing, 0.0f);
  EXPECT_EQ(none.BPx3, 0.0f);
  EXPECT_EQ(none.LineW, 0);
  DRAWING_TEXT_FORMAT moved = view->getLayerTextDrawingFormat(id);
  EXPECT_FLOAT_EQ(moved.BPy0, 100);
  moved.BPy0 = 444;
  view->setLayerTextDrawingFormat(&moved, true);
  EXPECT_FLOAT_EQ(pathStart(id).y, 100);
}

}  // namespace

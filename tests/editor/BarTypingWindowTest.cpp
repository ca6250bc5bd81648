// Typing into the text and transform bars' edit boxes in a real window: every change of the text bar's box
// reaches the drawing view whole, and the transform bar's typed angle moves its slider.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/TextBar.h"
#include "editor/TransformBar.h"
#include "engine/gui/CCControlSlider.h"
#include "engine/gui/CCEditBox.h"
#include "engine/gui/CCEditBoxImplMac.h"
#include "engine/platform/CCEGLView.h"
#include "engine/platform/CCWindow.h"
#include "engine/platform/EAGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "kits/appkit/Application.h"
#include "tests/editor/FakeDrawView.h"
#include "tests/kits/appkit/GdkEventSynth.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// A 1000 x 300 engine window with the text bar at y 200 and the transform bar at y 50, both 40 high.
class BarTypingWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
        ASSERT_TRUE(appkit::Application::shared().initialize()) << "needs a display";
    }
    void SetUp() override {
        window = std::make_unique<CCWindow>(appkit::Rect(50, 50, 1000, 300), false);
        view = std::make_unique<EAGLView>(appkit::Rect(0, 0, 1000, 300));
        window->setContentView(view.get());
        window->makeKeyAndOrderFront();
        ASSERT_TRUE(appkit::Application::shared().runUntil([&] { return view->hasContext(); }, 10));
        synth::flush();
        director = CCDirector::sharedDirector();
        view->lockOpenGLContext();
        director->setOpenGLView(CCEGLView::sharedOpenGLView());
        director->setProjection(kCCDirectorProjection2D);
        CCScene* scene = CCScene::create();
        textBar = TextBar::create();
        textBar->SetView(&drawView);
        textBar->setPosition(CCPoint(0, 200));
        textBar->setContentSize(CCSize(1000, 40));
        scene->addChild(textBar);
        transformBar = TransformBar::create();
        transformBar->SetView(&drawView);
        transformBar->setPosition(CCPoint(0, 50));
        transformBar->setContentSize(CCSize(1000, 40));
        scene->addChild(transformBar);
        director->runWithScene(scene);
        director->mainLoop();
        view->unlockOpenGLContext();
        synth::flush();
        top = GTK_WIDGET(window->gtkWindow());
    }
    void TearDown() override {
        view->lockOpenGLContext();
        director->end();
        director->mainLoop();
        view->unlockOpenGLContext();
        window->setContentView(nullptr);
        view.reset();
        window.reset();
    }
    void clickView(int x, int y, guint32 time) {
        int wx = 0, wy = 0;
        gtk_widget_translate_coordinates(view->widget(), top, x, 300 - y, &wx, &wy);
        synth::clickAt(top, wx, wy, time);
    }
    static appkit::TextField* field(CCEditBox* box) {
        return static_cast<CCEditBoxImplMac*>(box->getImpl())->getEditBoxImplMac()->textField();
    }

    std::unique_ptr<CCWindow> window;
    std::unique_ptr<EAGLView> view;
    CCDirector* director = nullptr;
    TextBar* textBar = nullptr;
    TransformBar* transformBar = nullptr;
    editortest::FakeDrawView drawView;
    GtkWidget* top = nullptr;
};

TEST_F(BarTypingWindowTest, KeysTypedInTheTextBarReachTheLayerWholeEachTime) {
    // The box starts 11 right of the first separator (60) and is 230 wide, on the bar's centre line.
    clickView(150, 221, 100);
    ASSERT_TRUE(field(textBar->getEditBox())->isFirstResponder());
    synth::typeKey(top, GDK_KEY_H, 200);
    synth::typeKey(top, GDK_KEY_i, 210);
    synth::typeKey(top, GDK_KEY_exclam, 220);
    std::vector<std::string> texts;
    for (const auto& call : drawView.callsNamed("setLayerText")) texts.push_back(call.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"H", "Hi", "Hi!"}));
}

TEST_F(BarTypingWindowTest, AnAngleTypedInTheTransformBarMovesItsSlider) {
    appkit::TextField* box = field(transformBar->getAngleEditBox());
    clickView(200, 71, 100);
    ASSERT_TRUE(box->isFirstResponder());
    box->setStringValue("");
    synth::typeKey(top, GDK_KEY_n, 200);
    synth::typeKey(top, GDK_KEY_a, 210);
    synth::typeKey(top, GDK_KEY_n, 220);
    auto rotations = drawView.callsNamed("Transform_Rotate");
    ASSERT_FALSE(rotations.empty());
    EXPECT_EQ(rotations.back().args[0], 0) << "\"nan\" is no angle";
    EXPECT_FLOAT_EQ(transformBar->getAngleSlider()->getValue(), 0);

    box->setStringValue("");
    drawView.clear();
    synth::typeKey(top, GDK_KEY_4, 300);
    synth::typeKey(top, GDK_KEY_0, 310);
    synth::typeKey(top, GDK_KEY_0, 320);
    synth::typeKey(top, GDK_KEY_Return, 330);
    rotations = drawView.callsNamed("Transform_Rotate");
    ASSERT_FALSE(rotations.empty());
    EXPECT_EQ(rotations.back().args[0], 400) << "the typed angle is previewed last";
    EXPECT_FLOAT_EQ(transformBar->getAngleSlider()->getValue(), 360);
    EXPECT_EQ(box->stringValue(), "360.0") << "shown clamped once editing ends";
}

}  // namespace

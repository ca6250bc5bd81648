/*
 * Sends a synthetic mouse press through a real GTK window and checks that it arrives at a scene
 * layer as one touch, with its position turned into GL coordinates. The director is given the view
 * and a scene, runs one frame by hand, and only then is the event sent. It needs a display.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "engine/foundation/CCSet.h"
#include "engine/platform/CCDirectorCaller.h"
#include "engine/platform/CCEGLView.h"
#include "engine/platform/CCWindow.h"
#include "engine/platform/EAGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCTouch.h"
#include "kits/appkit/Application.h"
#include "tests/engine/scene/EngineWindow.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/support/WaitFor.h"

using namespace stage2d;

namespace {

// An all-at-once layer that records where the touches it is given lie in GL coordinates.
class RecordingLayer : public CCLayer {
public:
    // Returned autoreleased: it must be added to a parent before the pool is drained, or it is
    // destroyed.
    static RecordingLayer* make() {
        auto* layer = new RecordingLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    void ccTouchesBegan(CCSet* touches, CCEvent*) override {
        for (auto it = touches->begin(); it != touches->end(); ++it) {
            began.push_back(static_cast<CCTouch*>(*it)->getLocation());
        }
    }
    std::vector<CCPoint> began;
};

TEST(WindowTouch, ALeftPressInTheWindowReachesALayerInGLCoordinates) {
    scenetest::EngineWindow engineWindow;
    ASSERT_TRUE(engineWindow.open(400, 300)) << "needs a display";
    EAGLView* view = engineWindow.view.get();

    CCDirector* director = CCDirector::sharedDirector();
    // The context is held for the setup and the first frame, and given back before the events are
    // sent.
    view->lockOpenGLContext();
    director->setOpenGLView(CCEGLView::sharedOpenGLView());
    director->setProjection(kCCDirectorProjection2D);
    CCScene* scene = CCScene::create();
    RecordingLayer* layer = RecordingLayer::make();
    // Touch is switched on before the scene runs, so the layer can register as it enters.
    layer->setTouchEnabled(true);
    scene->addChild(layer);
    director->runWithScene(scene);
    director->mainLoop();  // the scene enters and the layer registers
    view->unlockOpenGLContext();

    GtkWidget* area = view->canvas();
    synth::button(area, GDK_BUTTON_PRESS, 1, 40, 30, 100);
    synth::button(area, GDK_BUTTON_RELEASE, 1, 40, 30, 110, GDK_BUTTON1_MASK);
    synth::flush();
    // Delivery is not immediate, so the test waits until the layer has recorded something and then
    // checks that the press gave exactly one touch.
    ASSERT_TRUE(testsupport::waitFor("the press at the layer", [&] { return !layer->began.empty(); }));
    ASSERT_EQ(layer->began.size(), 1u);
    EXPECT_NEAR(layer->began[0].x, 40, 1e-3);
    // GTK counts y downwards from the top, so 30 in a window 300 high becomes 270.
    EXPECT_NEAR(layer->began[0].y, 300 - 30, 1e-3) << "GL's y axis points up from the bottom edge";

    engineWindow.closeWithDirector(director);
}

}  // namespace

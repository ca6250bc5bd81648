/*
 * Runs engine scenes in a real toolkit window, so that tests can send clicks through the widget
 * tree. openWindow has to come before any click, as it fills in the view, the top widget and the
 * view height that clickView converts with. Work on GL objects is done between locking and
 * unlocking the view's context.
 */
#include "tests/engine/gui/EngineWindowTest.h"

#include <cstdlib>

#include "engine/gui/CCEditBox.h"
#include "engine/gui/CCEditBoxImplMac.h"
#include "engine/platform/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/TextField.h"
#include "tests/kits/appkit/GdkEventSynth.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace guitest {

void EngineWindowTest::SetUpTestSuite() {
    // Set before the toolkit starts, so that it is in place whenever an input method is chosen;
    // the 1 replaces a value from the user's environment.
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    ASSERT_TRUE(appkit::Application::shared().initialize()) << "needs a display";
}

void EngineWindowTest::openWindow(int w, int h, const std::function<void(CCScene*)>& fill) {
    viewHeight_ = h;
    ASSERT_TRUE(window_.open(static_cast<float>(w), static_cast<float>(h))) << "no GL context";
    view = window_.view.get();
    director = CCDirector::sharedDirector();
    view->lockOpenGLContext();
    director->setOpenGLView(CCEGLView::sharedOpenGLView());
    director->setProjection(kCCDirectorProjection2D);
    CCScene* scene = CCScene::create();
    fill(scene);
    director->runWithScene(scene);
    director->mainLoop();  // the scene enters, and with it edit boxes place their fields
    view->unlockOpenGLContext();
    synth::flush();
    top = GTK_WIDGET(window_.window->gtkWindow());
}

void EngineWindowTest::TearDown() {
    // view is still null when no window was opened or opening failed, and then there is no context
    // to lock.
    if (view && !glObjects.empty()) {
        view->lockOpenGLContext();
        for (CCObject* object : glObjects) object->release();
        view->unlockOpenGLContext();
    }
    glObjects.clear();
    window_.closeWithDirector(director);
    view = nullptr;
}

void EngineWindowTest::clickView(int x, int y, guint32 time) {
    int wx = 0, wy = 0;
    // Widget coordinates run down from the top: in a view 240 high, y = 10 becomes 230.
    gtk_widget_translate_coordinates(view->widget(), top, x, viewHeight_ - y, &wx, &wy);
    synth::clickAt(top, wx, wy, time);
}

appkit::TextField* EngineWindowTest::textFieldOf(CCEditBox* box) {
    return static_cast<CCEditBoxImplMac*>(box->getImpl())->getEditBoxImplMac()->textField();
}

}  // namespace guitest

// The engine's real window for display tests: a CCWindow whose content is an EAGLView, shown, with its GL
// context made; and its closing after a director ran in it.
#ifndef QUELLANE_TESTS_ENGINE_SCENE_ENGINEWINDOW_H
#define QUELLANE_TESTS_ENGINE_SCENE_ENGINEWINDOW_H

#include <memory>

#include "engine/platform/CCWindow.h"
#include "engine/platform/EAGLView.h"
#include "engine/scene/CCDirector.h"
#include "kits/appkit/Application.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/support/WaitFor.h"

namespace scenetest {

struct EngineWindow {
    // Shows a window whose view is width x height points; false when no GL context came.
    bool open(float width, float height) {
        if (!appkit::Application::shared().initialize()) return false;
        window = std::make_unique<stage2d::CCWindow>(appkit::Rect(100, 100, width, height), false);
        view = std::make_unique<stage2d::EAGLView>(appkit::Rect(0, 0, width, height));
        window->setContentView(view.get());
        window->makeKeyAndOrderFront();
        const bool ready = appkit::Application::shared().runUntil([&] { return view->hasContext(); },
            30 * testsupport::waitScale());
        synth::flush();
        return ready;
    }
    // Ends the director (its purge ends the GL view and the frame timer) and drops the window and the view.
    void closeWithDirector(stage2d::CCDirector* director) {
        if (director && view) {
            view->lockOpenGLContext();
            director->end();
            director->mainLoop();
            view->unlockOpenGLContext();
        }
        if (window) window->setContentView(nullptr);
        view.reset();
        window.reset();
    }

    std::unique_ptr<stage2d::CCWindow> window;
    std::unique_ptr<stage2d::EAGLView> view;
};

}  // namespace scenetest

#endif

/*
 * Sets up and tears down the off-screen stage the engine benchmarks draw on: the constructor makes
 * the context current, leaves a texture-backed framebuffer bound as the draw target and then
 * points the shared director at it, and the destructor undoes this while the context still exists.
 */
#include "EngineBenchSupport.h"

#include <cstdio>
#include <cstdlib>

#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/platform/CCEGLView.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"

namespace enginebench {

GLStage::GLStage(int width, int height) {
    if (!context_.create() || !context_.makeCurrent()) {
        std::fprintf(stderr, "headless GL: %s\n", context_.error().c_str());
        std::abort();
    }
    // State remembered from an earlier stage's context would make the engine skip binds that this
    // new context needs.
    stage2d::ccGLInvalidateStateCache();
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    // The raw glBindTexture above bypassed the engine's cache, so it must forget its state again.
    stage2d::ccGLInvalidateStateCache();
    stage2d::CCEGLView* view = stage2d::CCEGLView::sharedOpenGLView();
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    stage2d::CCDirector* director = stage2d::CCDirector::sharedDirector();
    director->setOpenGLView(view);
    view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height), kResolutionExactFit);
    director->setProjection(stage2d::kCCDirectorProjection2D);
}

GLStage::~GLStage() {
    stage2d::CCDirector::sharedDirector()->end();
    // end() only requests the shutdown; the next loop carries it out, so one is run by hand.
    stage2d::CCDirector::sharedDirector()->mainLoop();
    stage2d::CCPoolManager::sharedPoolManager()->pop();
    stage2d::CCShaderCache::purgeSharedShaderCache();
    stage2d::ccGLUseProgram(0);
    // GL names must be deleted before destroy() takes their context away.
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &colour_);
    context_.destroy();
}

}  // namespace enginebench

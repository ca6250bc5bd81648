/*
 * Draws small known pictures in headless OpenGL contexts and reads them back to check colours, row
 * order, profile and independence between contexts. The HeadlessDraw tests take their context and
 * 8 x 4 target from the shared fixture, while the HeadlessContext tests create and destroy their
 * own. In those, an offscreen target has to live and die while its context is current, which is
 * why targets sit in inner scopes.
 */
#include "kits/gl/HeadlessContext.h"
#include "tests/support/GLTestFixture.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

class HeadlessDraw : public testgl::GLTestFixture {
protected:
    int targetWidth() const override { return 8; }
    int targetHeight() const override { return 4; }
};

TEST_F(HeadlessDraw, ClearAndReadBack)
{
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<std::uint8_t> px = readPixels();
    ASSERT_EQ(px.size(), 8u * 4u * 4u);
    for (size_t i = 0; i < px.size(); i += 4) {
        EXPECT_EQ(px[i], 255);
        // 0.5 x 255 is 127.5, which may be stored as 127 or 128, so this channel alone gets a
        // tolerance.
        EXPECT_NEAR(px[i + 1], 128, 1);
        EXPECT_EQ(px[i + 2], 0);
        EXPECT_EQ(px[i + 3], 255);
    }
}

TEST_F(HeadlessDraw, ReadBackStartsWithTheBottomRow)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Paint only the bottom row (window y = 0) white.
    glEnable(GL_SCISSOR_TEST);
    // glClear obeys the scissor box, so the second clear changes one row of 8 pixels and leaves
    // the three above it black.
    glScissor(0, 0, 8, 1);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::vector<std::uint8_t> px = readPixels();
    EXPECT_EQ(px[0], 255);                // first row returned: the bottom
    // Three full rows of 8 pixels at 4 bytes each come first, so the last row starts at byte 96.
    EXPECT_EQ(px[(3 * 8) * 4], 0);        // last row returned: the top
    EXPECT_EQ(pixel(3, 0)[0], 255);
    EXPECT_EQ(pixel(3, 3)[0], 0);
}

TEST_F(HeadlessDraw, CompatibilityProfileDesktopGL)
{
    EXPECT_FALSE(epoxy_is_desktop_gl() == 0);
    // epoxy gives the version as 10 x major + minor, so 30 stands for OpenGL 3.0.
    EXPECT_GE(epoxy_gl_version(), 30);
    // Starts at 0 because a context too old to know this query leaves the variable alone, and such
    // a context has no core profile bit to report.
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    EXPECT_FALSE(mask & GL_CONTEXT_CORE_PROFILE_BIT) << "a core profile lacks client-side arrays";
}

TEST(HeadlessContext, WorkerThreadOwnsItsOwnContext)
{
    // The main test thread holds one context while a worker draws in another.
    glkit::HeadlessContext mainContext;
    ASSERT_TRUE(mainContext.create()) << mainContext.error();
    ASSERT_TRUE(mainContext.makeCurrent());

    // The worker fills these two and the main thread reads them after join(), so they need no
    // lock.
    std::uint8_t workerPixel[4] = {};
    std::string workerError;
    std::thread worker([&] {
        glkit::HeadlessContext ctx;
        if (!ctx.create() || !ctx.makeCurrent()) {
            // An ASSERT in here would merely return from the lambda and let the test go on, so the
            // failure is carried out as text and asserted after the join.
            workerError = ctx.error();
            return;
        }
        {
            // The scope ends before ctx.destroy(), so the target is deleted while the context that
            // holds its objects is still current.
            testgl::OffscreenTarget target(2, 2);
            target.bind();
            glClearColor(0, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            std::vector<std::uint8_t> p = target.pixel(1, 1);
            std::memcpy(workerPixel, p.data(), 4);
        }
        ctx.destroy();
        glkit::HeadlessContext::releaseThread();
    });
    worker.join();
    ASSERT_TRUE(workerError.empty()) << workerError;
    EXPECT_EQ(workerPixel[2], 255);
    EXPECT_EQ(workerPixel[0], 0);

    EXPECT_TRUE(mainContext.isCurrent()) << "the worker's context must not disturb this thread's";
    mainContext.destroy();
    EXPECT_FALSE(mainContext.isCurrent());
    mainContext.destroy();  // twice is harmless
}

TEST(HeadlessContext, OutlivesAnotherLibrarysSurfacelessDisplay)
{
    // Another library in the process (the web view's) opens the surfaceless display as anyone would and
    // terminates it when done: the contexts made here, and those made afterwards, keep working.
    glkit::HeadlessContext before;
    ASSERT_TRUE(before.create()) << before.error();
    // EGL returns the same display handle for the same platform and native display, so the
    // eglTerminate below can reach any context in the process made on that handle.
    EGLDisplay theirs = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    ASSERT_NE(theirs, EGL_NO_DISPLAY);
    ASSERT_TRUE(eglInitialize(theirs, nullptr, nullptr));
    ASSERT_TRUE(eglTerminate(theirs));

    glkit::HeadlessContext after;
    ASSERT_TRUE(after.create()) << after.error();
    // One context was made before the display was terminated and one after it. Each turn's target
    // is gone before the next context becomes current.
    for (glkit::HeadlessContext* ctx : {&before, &after}) {
        ASSERT_TRUE(ctx->makeCurrent()) << ctx->error();
        testgl::OffscreenTarget target(2, 2);
        target.bind();
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(target.pixel(0, 0)[1], 255);
    }
    after.destroy();
    before.destroy();
}

}  // namespace

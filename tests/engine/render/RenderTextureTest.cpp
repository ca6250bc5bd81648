/*
 * Draws into offscreen textures and reads the result back from GL, both from a texture's own
 * framebuffer and from the 64 x 64 test target a texture is shown on. The fixture gives every test
 * the same window size, 2D projection and a blend function that replaces what is there, so a pixel
 * read back equals the colour drawn. A typical test creates a texture, draws between begin() and
 * end(), and compares pixels or GL state afterwards. Framebuffer binding, matrices and clear
 * values are state shared with the engine, so code that binds a framebuffer directly also binds
 * the earlier one or the target again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "RenderTestSupport.h"
#include "engine/platform/CCEGLView.h"
#include "engine/platform/CCImage.h"
#include "engine/render/CCDrawingPrimitives.h"
#include "engine/render/CCRenderTexture.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCConfiguration.h"
#include "engine/scene/CCDirector.h"
#include "kits/km/km.h"

using namespace stage2d;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kClear;

namespace {


class RenderTextureTest : public rendertest::RenderTest {
protected:
    // A 64 x 64 GL view given to the director while alive, as in the program: applying the window projection
    // then also sets the window viewport.
    struct WindowView {
        // The projection is set once the view and its sizes are in place, because setting it is
        // what applies the viewport. The blend function comes last, so drawing replaces pixels
        // whatever the calls before it left set.
        WindowView() {
            CCEGLView* view = CCEGLView::sharedOpenGLView();
            view->setFrameSize(64, 64);
            CCDirector* director = CCDirector::sharedDirector();
            director->setOpenGLView(view);
            view->setDesignResolutionSize(64, 64, kResolutionExactFit);
            director->setProjection(kCCDirectorProjection2D);
            ccGLBlendFunc(GL_ONE, GL_ZERO);
        }
        ~WindowView() {
            CCDirector* director = CCDirector::sharedDirector();
            director->setOpenGLView(nullptr);  // deletes the view
            // Puts back the size SetUp() chose, now that no view stands behind the director.
            director->setWinSize(CCSize(64, 64));
        }
    };

    void SetUp() override {
        RenderTest::SetUp();
        CCDirector* director = CCDirector::sharedDirector();
        director->setWinSize(CCSize(64, 64));
        director->setProjection(kCCDirectorProjection2D);
        // Result = source * 1 + target * 0: the drawn colour arrives unchanged, alpha included, so
        // tests can compare exact bytes.
        ccGLBlendFunc(GL_ONE, GL_ZERO);
    }

    // Asks GL itself and not an engine object, so tests see the binding that drawing would really
    // use.
    static GLint boundFramebuffer() {
        GLint fbo = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        return fbo;
    }
    static void expectViewport(int width, int height) {
        // Starts at -1 so that a query that writes nothing cannot pass for an origin of 0, 0.
        GLint viewport[4] = {-1, -1, -1, -1};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], width);
        EXPECT_EQ(viewport[3], height);
    }
    // Compares byte for byte, with no tolerance: matrices that were saved and put back are
    // identical, while ones worked out again could differ in the last bits.
    static void expectMatrices(const kmMat4& projection, const kmMat4& modelView) {
        kmMat4 p, mv;
        kmGLGetMatrix(KM_GL_PROJECTION, &p);
        kmGLGetMatrix(KM_GL_MODELVIEW, &mv);
        EXPECT_EQ(0, std::memcmp(&p, &projection, sizeof p));
        EXPECT_EQ(0, std::memcmp(&mv, &modelView, sizeof mv));
    }
    // The render texture's own pixel at (x, y) from the top of its content.
    static RGBA texturePixelFromTop(CCRenderTexture* rt, int x, int y, int height) {
        // The binding is saved and put back, so a test can read a pixel at any point without
        // disturbing what is bound.
        const GLint previous = boundFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, rt->getFramebuffer());
        RGBA pixel{};
        // GL counts rows from the bottom. With height 64, y = 10 from the top is row 64 - 1 - 10 =
        // 53. The height is in pixels, not points, which matters once the content scale is not 1.
        glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        return pixel;
    }
};

// The window, outer and inner sizes all differ (64 x 64, 32 x 16, 8 x 8), so a viewport left over
// from the wrong level shows up at once.
TEST_F(RenderTextureTest, NestedBeginEndRestoresFramebufferViewportAndMatrices) {
    WindowView window;
    CCRenderTexture* outer = CCRenderTexture::create(32, 16);
    CCRenderTexture* inner = CCRenderTexture::create(8, 8);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    // Creating the textures must already leave the target bound; otherwise the checks after the
    // last end() would compare with the wrong starting point.
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(target().framebuffer()));

    // Moves the model view away from identity, so an end() that merely loaded identity would fail
    // the last check.
    kmGLTranslatef(3, 4, 0);
    kmMat4 windowProjection, windowModelView;
    kmGLGetMatrix(KM_GL_PROJECTION, &windowProjection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &windowModelView);

    outer->begin();
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(outer->getFramebuffer()));
    expectViewport(32, 16);
    // Taken after outer's begin(): these are the matrices inner's end() has to return to, not the
    // window's.
    kmMat4 outerProjection, outerModelView;
    kmGLGetMatrix(KM_GL_PROJECTION, &outerProjection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &outerModelView);

    inner->begin();
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(inner->getFramebuffer()));
    expectViewport(8, 8);
    inner->end();

    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(outer->getFramebuffer()));
    expectViewport(32, 16);
    expectMatrices(outerProjection, outerModelView);

    outer->end();
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(target().framebuffer()));
    // Holds because of the WindowView: with a view set, applying the window projection also sets
    // the 64 x 64 viewport.
    expectViewport(64, 64);
    expectMatrices(windowProjection, windowModelView);
}

// Clears a second texture while the first is still open, then draws. If the smaller texture's
// viewport or matrices stayed in force, the rectangle would be scaled or land elsewhere.
TEST_F(RenderTextureTest, DrawingAfterANestedPairStillFillsTheOuterTexture) {
    WindowView window;
    CCRenderTexture* outer = CCRenderTexture::create(32, 32);
    CCRenderTexture* inner = CCRenderTexture::create(8, 8);
    outer->begin();
    inner->clear(0, 0, 1, 1);
    // The top-right quarter in points lands on the top-right quarter of the texture, nowhere else.
    ccDrawSolidRect(CCPoint(16, 16), CCPoint(32, 32), ccColor4F{1, 0, 0, 1});
    outer->end();
    // Points 16 to 32 on both axes are columns 16 to 31 and, counted from the top, rows 0 to 15.
    // The first two pixels lie near opposite corners of that square; (14, 17) lies just outside
    // its inner corner.
    EXPECT_EQ(texturePixelFromTop(outer, 30, 1, 32), kRed);
    EXPECT_EQ(texturePixelFromTop(outer, 17, 14, 32), kRed);
    EXPECT_EQ(texturePixelFromTop(outer, 14, 17, 32), kClear);
    EXPECT_EQ(texturePixelFromTop(outer, 1, 30, 32), kClear);
}

TEST_F(RenderTextureTest, ClearFillsTheTextureAndKeepsTheGLClearColour) {
    CCRenderTexture* rt = CCRenderTexture::create(16, 16);
    // Three different values, none of them equal to the clear below, so a changed or swapped
    // channel is noticed. Alpha is 1 in both colours and would tell nothing apart.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    rt->clear(1, 0, 0, 1);
    GLfloat clearColor[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_FLOAT_EQ(clearColor[0], 0.25f);
    EXPECT_FLOAT_EQ(clearColor[1], 0.5f);
    EXPECT_FLOAT_EQ(clearColor[2], 0.75f);
    EXPECT_EQ(texturePixelFromTop(rt, 3, 3, 16), kRed);
    EXPECT_EQ(pixelFromTop(3, 3), kClear);  // the window target is untouched
}

// Follows the vertical direction through both stages: first in the texture itself, then on the
// window after the texture is drawn as a node.
TEST_F(RenderTextureTest, DrawsInNodePointsAndShowsTheTextureUpright) {
    CCRenderTexture* rt = CCRenderTexture::create(64, 64);
    rt->begin();
    // The top half in node coordinates (y grows upwards).
    ccDrawSolidRect(CCPoint(0, 32), CCPoint(64, 64), ccColor4F{1, 0, 0, 1});
    rt->end();
    EXPECT_EQ(texturePixelFromTop(rt, 10, 10, 64), kRed);
    EXPECT_EQ(texturePixelFromTop(rt, 10, 50, 64), kClear);

    // Shown through its vertically flipped sprite, the top stays on top.
    rt->setPosition(CCPoint(32, 32));
    // The node stands in the middle of the 64 x 64 window, so the 64 x 64 texture covers it pixel
    // for pixel. Without the flip, the red half would appear at row 50 and not at row 10.
    rt->visit();
    EXPECT_EQ(pixelFromTop(10, 10), kRed);
    EXPECT_EQ(pixelFromTop(10, 50), kClear);
}

TEST_F(RenderTextureTest, AutoDrawClearsThenDrawsTheOtherChildren) {
    CCRenderTexture* rt = CCRenderTexture::create(16, 16);
    // Starts out blue, so the red found later can only come from the clear that visit() does.
    rt->clear(0, 0, 1, 1);
    rt->setAutoDraw(true);
    rt->setClearFlags(GL_COLOR_BUFFER_BIT);
    rt->setClearColor(ccColor4F{1, 0, 0, 1});
    // A green 4 x 4 child in the texture's top-left corner.
    const unsigned char green[] = {0, 255, 0, 255};
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(green, kCCTexture2DPixelFormat_RGBA8888, 1, 1, CCSize(1, 1));
    CCSprite* child = CCSprite::createWithTexture(texture);
    // The sprite keeps its own reference; this gives up the one from new.
    texture->release();
    // The 1 x 1 texture becomes 4 x 4 points. Centred on (2, 14) it spans x 0 to 4 and y 12 to 16,
    // which is rows 0 to 3 from the top: (1, 1) is inside, (8, 8) is not.
    child->setScale(4);
    child->setPosition(CCPoint(2, 14));
    rt->addChild(child);

    rt->visit();
    EXPECT_EQ(texturePixelFromTop(rt, 1, 1, 16), (RGBA{0, 255, 0, 255})) << "the child is drawn after the clear";
    EXPECT_EQ(texturePixelFromTop(rt, 8, 8, 16), kRed) << "the rest is cleared";
    // Without auto-draw the children are left out and nothing is cleared.
    rt->setAutoDraw(false);
    // Repaints everything blue. Red after the visit would mean a clear, green would mean the child
    // was drawn.
    rt->clear(0, 0, 1, 1);
    rt->visit();
    EXPECT_EQ(texturePixelFromTop(rt, 1, 1, 16), (RGBA{0, 0, 255, 255}));
}

TEST_F(RenderTextureTest, NewImageIsNullWhenTheImageCannotBeMade) {
    // A texture without pixels makes no image: the caller gets null, not an image that holds nothing.
    CCRenderTexture* empty = CCRenderTexture::create(0, 4);
    // A width of 0 still gives an object, unlike the negative sizes that create() refuses, so the
    // null below comes from newCCImage() itself.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->newCCImage(true), nullptr);
    EXPECT_EQ(empty->newCCImage(false), nullptr);
}

// A packed depth and stencil format uses one renderbuffer for both attachment points, so both must
// report the same name. The depth-only format must leave the stencil point empty.
TEST_F(RenderTextureTest, DepthStencilFormatChoosesTheAttachments) {
    struct Case {
        GLuint format;
        bool stencil;
    };
    for (const Case& c : {Case{GL_DEPTH_COMPONENT24, false}, Case{GL_DEPTH24_STENCIL8, true}}) {
        CCRenderTexture* rt = CCRenderTexture::create(8, 8, kCCTexture2DPixelFormat_RGBA8888, c.format);
        glBindFramebuffer(GL_FRAMEBUFFER, rt->getFramebuffer());
        // Both start at 0, so a query GL refuses for an empty attachment point also reads as
        // nothing attached.
        GLint depth = 0, stencil = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &depth);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &stencil);
        EXPECT_EQ(depth, static_cast<GLint>(rt->getDepthRenderbuffer()));
        EXPECT_EQ(stencil, c.stencil ? static_cast<GLint>(rt->getDepthRenderbuffer()) : 0);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // Leaves the target bound again before the next texture is made.
        target().bind();
    }
}

TEST_F(RenderTextureTest, ClearStencilTruncatesAndKeepsGLValue) {
    CCRenderTexture* rt = CCRenderTexture::create(8, 8);
    // The conversion to an integer drops the fraction: 2.9 becomes 2, it is not rounded to 3.
    rt->setClearStencil(2.9f);
    EXPECT_EQ(rt->getClearStencil(), 2);
    // GL stores the bottom row first; the negative scale turns the picture upright when shown.
    EXPECT_EQ(rt->getSprite()->getScaleY(), -1);
    // With GL_ONE the texture's colour is added as it stands, not multiplied by its alpha at this
    // stage.
    EXPECT_EQ(rt->getSprite()->getBlendFunc().src, static_cast<unsigned int>(GL_ONE));
}

TEST_F(RenderTextureTest, NewImageHandsTheRowsInTheAskedOrder) {
    CCRenderTexture* rt = CCRenderTexture::create(8, 8);
    rt->begin();
    ccDrawSolidRect(CCPoint(0, 4), CCPoint(8, 8), ccColor4F{1, 0, 0, 1});  // the top half
    rt->end();

    struct Case {
        bool flip;
        RGBA firstRow;
        RGBA lastRow;
    };
    // Flipped, the image begins with the top row, which is red. Unflipped, it keeps GL's order and
    // begins with the empty bottom row.
    for (const Case& c : {Case{true, kRed, kClear}, Case{false, kClear, kRed}}) {
        SCOPED_TRACE(c.flip);
        CCImage* image = rt->newCCImage(c.flip);
        ASSERT_NE(image, nullptr);
        // The sizes are asserted, not just expected, because the copy from the last row relies on
        // them.
        ASSERT_EQ(image->getWidth(), 8);
        ASSERT_EQ(image->getHeight(), 8);
        RGBA first{}, last{};
        std::memcpy(&first, image->getData(), 4);
        // The last row starts after 7 rows of 8 pixels of 4 bytes each, at byte 224.
        std::memcpy(&last, image->getData() + 7 * 8 * 4, 4);
        EXPECT_EQ(first, c.firstRow);
        EXPECT_EQ(last, c.lastRow);
        image->release();
    }
}

TEST_F(RenderTextureTest, SizesGLCannotHoldAreRefused) {
    // The limit depends on the GPU and driver, so it is asked for and not written down as a
    // number.
    const int maxSize = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    const int sizes[][2] = {{maxSize + 1, 4}, {4, maxSize + 1}, {-1, 4}, {4, -8}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        EXPECT_EQ(CCRenderTexture::create(size[0], size[1]), nullptr);
    }
    // A size within the limit still works, which shows that the refusals come from the size alone.
    // Dividing keeps the texture small: a limit of 16384 gives 256 x 4.
    EXPECT_NE(CCRenderTexture::create(maxSize / 64, 4), nullptr);
}

TEST_F(RenderTextureTest, ClearFormsClearOnlyTheirBuffersAndKeepGLsClearValues) {
    CCRenderTexture* rt = CCRenderTexture::create(8, 8, kCCTexture2DPixelFormat_RGBA8888, GL_DEPTH24_STENCIL8);
    ASSERT_NE(rt, nullptr);
    // Depth and stencil of the texture's framebuffer at its first pixel.
    auto depthAndStencil = [&](float* depth, int* stencil) {
        const GLint previous = boundFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, rt->getFramebuffer());
        // The stencil index is read as one byte and then widened to the caller's int.
        GLubyte value = 0;
        glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
        glReadPixels(0, 0, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
        *stencil = value;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    };
    // Neither 0.125 nor 9 is used by a step below, so a clear value that a step leaves behind in
    // GL is recognised.
    glClearDepth(0.125);
    glClearStencil(9);

    struct Step {
        const char* name;
        std::function<void()> clear;
        RGBA colour;
        float depth;
        int stencil;
    };
    // The steps run in this order on one texture, and each expects what earlier steps left in the
    // buffers it does not clear. "colour only", for example, still finds depth 0.25 from the
    // second step and stencil 7 from the first.
    const Step steps[] = {
        {"all three", [&] { rt->beginWithClear(0, 1, 0, 1, 1.0f, 7); rt->end(); }, {0, 255, 0, 255}, 1.0f, 7},
        {"colour and depth", [&] { rt->beginWithClear(1, 0, 0, 1, 0.25f); rt->end(); }, kRed, 0.25f, 7},
        {"colour only", [&] { rt->beginWithClear(0, 0, 1, 1); rt->end(); }, {0, 0, 255, 255}, 0.25f, 7},
        {"depth", [&] { rt->clearDepth(0.5f); }, {0, 0, 255, 255}, 0.5f, 7},
        {"stencil, between begin and end", [&] { rt->begin(); rt->clearStencil(3); rt->end(); },
         {0, 0, 255, 255}, 0.5f, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.clear();
        float depth = -1;
        int stencil = -1;
        depthAndStencil(&depth, &stencil);
        EXPECT_EQ(texturePixelFromTop(rt, 4, 4, 8), step.colour);
        // A 24-bit depth buffer stores multiples of 1 / 16777215, so 0.25 and 0.5 come back
        // slightly off; the tolerance is far wider than one such step.
        EXPECT_NEAR(depth, step.depth, 1e-6);
        EXPECT_EQ(stencil, step.stencil);

        GLfloat clearDepth = 0;
        GLint clearStencil = 0;
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearStencil);
        EXPECT_FLOAT_EQ(clearDepth, 0.125f);
        EXPECT_EQ(clearStencil, 9);
    }
}

TEST_F(RenderTextureTest, ContentScaleMakesMorePixelsForTheSamePoints) {
    CCDirector* director = CCDirector::sharedDirector();
    // Set before create(), since the texture gets its pixel size there: 16 x 8 points at factor 2
    // make 32 x 16 pixels.
    director->setContentScaleFactor(2);
    CCRenderTexture* rt = CCRenderTexture::create(16, 8);
    ASSERT_NE(rt, nullptr);
    CCTexture2D* texture = rt->getSprite()->getTexture();
    EXPECT_EQ(texture->getPixelsWide(), 32u);
    EXPECT_EQ(texture->getPixelsHigh(), 16u);
    EXPECT_EQ(texture->getContentSize().width, 16);
    EXPECT_EQ(texture->getContentSize().height, 8);

    // The bottom-left 8 x 4 points are the bottom-left 16 x 8 pixels.
    rt->begin();
    ccDrawSolidRect(CCPoint(0, 0), CCPoint(8, 4), ccColor4F{1, 0, 0, 1});
    rt->end();
    // The factor belongs to the shared director, so it goes back to 1 as soon as the drawing is
    // done.
    director->setContentScaleFactor(1);
    // The filled pixels are columns 0 to 15 and rows 8 to 15 from the top. (15, 8) is their inner
    // corner; the next two checks step one pixel right and one pixel up, out of the area.
    EXPECT_EQ(texturePixelFromTop(rt, 15, 8, 16), kRed);
    EXPECT_EQ(texturePixelFromTop(rt, 16, 8, 16), kClear);
    EXPECT_EQ(texturePixelFromTop(rt, 15, 7, 16), kClear);
}

TEST_F(RenderTextureTest, WithATextureCopyDrawingStillReachesTheShownTexture) {
    // Tiled GPUs get a second texture that begin() clears first; the drawing must still land in the first.
    CCConfiguration::sharedConfiguration()->setExtensionsForTesting("GL_QCOM_tiled_rendering");
    CCRenderTexture* rt = CCRenderTexture::create(8, 8);
    CCConfiguration::purgeConfiguration();  // the next use asks GL again
    ASSERT_NE(rt, nullptr);
    rt->begin();
    ccDrawSolidRect(CCPoint(0, 0), CCPoint(8, 8), ccColor4F{1, 0, 0, 1});
    rt->end();
    EXPECT_EQ(texturePixelFromTop(rt, 4, 4, 8), kRed);
    // The pixel check reads whatever the framebuffer has attached. This one shows that the
    // attachment is also the texture the sprite displays, not the second one.
    glBindFramebuffer(GL_FRAMEBUFFER, rt->getFramebuffer());
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    EXPECT_EQ(attached, static_cast<GLint>(rt->getSprite()->getTexture()->getName()));
    target().bind();
}

}  // namespace

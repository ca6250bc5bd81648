/*
 * Exercises touch registration, corner colours and vertices, gradients, layer switching and the
 * scene's transform. The fixture sets the shared director's window size to 480 x 320, which the
 * expected sizes and corners rely on, and puts the old size back afterwards. Layers come from
 * create() and are left to the pool, which is drained while the GL context still exists.
 */
#include <gtest/gtest.h>

#include "engine/scene/CCLayer.h"
#include "engine/scene/CCLayerColor.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCTouchDispatcher.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/support/GLTestFixture.h"

using namespace stage2d;

namespace {

// Colour layers take their shader program at initialisation, so these tests run on a GL context.
class LayerTest : public testgl::GLTestFixture {
protected:
    void SetUp() override {
        // The base comes first, since it brings up the GL context the layers' programs need.
        GLTestFixture::SetUp();
        director = CCDirector::sharedDirector();
        saved = director->getWinSize();
        director->setWinSize(CCSize(480, 320));
    }
    void TearDown() override {
        director->setWinSize(saved);
        // The layers go before the programs and the context they were made with.
        scenetest::drainPool();
        // The shared programs belong to this test's context.
        CCShaderCache::purgeSharedShaderCache();
        // The cached GL state describes the context about to go; kept, it could make a later test
        // skip a call its own context needs.
        ccGLInvalidateStateCache();
        GLTestFixture::TearDown();
    }
    CCDirector* director = nullptr;
    CCSize saved;
};

TEST_F(LayerTest, ALayerRegistersForTouchesOnlyWhileRunning) {
    CCLayer* layer = CCLayer::create();
    EXPECT_TRUE(layer->getContentSize().equals(CCSize(480, 320)));
    EXPECT_TRUE(layer->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    CCTouchDispatcher* touches = director->getTouchDispatcher();

    // Enabling touches before onEnter only records the wish: no handler exists until the layer
    // runs.
    layer->setTouchEnabled(true);
    EXPECT_EQ(touches->findHandler(layer), nullptr);
    layer->onEnter();
    CCTouchHandler* handler = touches->findHandler(layer);
    ASSERT_NE(handler, nullptr);
    EXPECT_NE(dynamic_cast<CCStandardTouchHandler*>(handler), nullptr);

    // Both setters act on a running layer and may replace its handler, so the handler is looked up
    // again instead of reusing the earlier pointer.
    layer->setTouchMode(kCCTouchesOneByOne);
    layer->setTouchPriority(-3);
    auto* targeted = dynamic_cast<CCTargetedTouchHandler*>(touches->findHandler(layer));
    ASSERT_NE(targeted, nullptr);
    EXPECT_EQ(targeted->getPriority(), -3);
    EXPECT_TRUE(targeted->isSwallowsTouches());
    EXPECT_TRUE(layer->ccTouchBegan(nullptr, nullptr));

    layer->onExit();
    EXPECT_EQ(touches->findHandler(layer), nullptr);
}

TEST_F(LayerTest, ColourLayerCornersFollowColourAndSize) {
    CCLayerColor* layer = CCLayerColor::create(_ccColor4B{255, 0, 0, 128});
    const _ccColor4F* colors = layer->getSquareColors();
    for (int i = 0; i < 4; ++i) {
        // Byte channels become floats from 0 to 1: 255 gives 1, and alpha 128 gives about 0.502.
        EXPECT_FLOAT_EQ(colors[i].r, 1.0f);
        EXPECT_FLOAT_EQ(colors[i].g, 0.0f);
        EXPECT_FLOAT_EQ(colors[i].a, 128 / 255.0f);
    }
    EXPECT_EQ(layer->getBlendFunc().src, 770u);
    EXPECT_EQ(layer->getBlendFunc().dst, 771u);
    // Engine code reaches the blend settings by cross-casting the node.
    auto* blend = dynamic_cast<CCBlendProtocol*>(static_cast<CCObject*>(layer));
    ASSERT_NE(blend, nullptr);
    blend->setBlendFunc(ccBlendFunc{1, 0});
    EXPECT_EQ(layer->getBlendFunc().src, 1u);
    EXPECT_EQ(blend->getBlendFunc().dst, 0u);
    EXPECT_FLOAT_EQ(layer->getSquareVertices()[3].x, 480);
    layer->changeWidthAndHeight(10, 20);
    const _ccVertex2F* v = layer->getSquareVertices();
    // Corner 1 is bottom right, 2 top left and 3 top right, an order the gradient checks below
    // rely on too.
    EXPECT_EQ(v[1].x, 10);
    EXPECT_EQ(v[1].y, 0);
    EXPECT_EQ(v[2].x, 0);
    EXPECT_EQ(v[2].y, 20);
    EXPECT_EQ(v[3].x, 10);
    EXPECT_EQ(v[3].y, 20);
    layer->setOpacity(0);
    EXPECT_EQ(layer->getSquareColors()[0].a, 0.0f);
}

TEST_F(LayerTest, GradientRunsFromStartAgainstItsVectorToEnd) {
    const _ccColor4B white{255, 255, 255, 255};
    const _ccColor4B black{0, 0, 0, 255};
    CCLayerGradient* down = CCLayerGradient::create(white, black);
    const _ccColor4F* c = down->getSquareColors();
    EXPECT_NEAR(c[0].r, 0, 1e-6);  // bottom: end colour
    EXPECT_NEAR(c[1].r, 0, 1e-6);
    EXPECT_NEAR(c[2].r, 1, 1e-6);  // top: start colour
    EXPECT_NEAR(c[3].r, 1, 1e-6);

    CCLayerGradient* across = CCLayerGradient::create(white, black, CCPoint(1, 0));
    c = across->getSquareColors();
    EXPECT_NEAR(c[0].r, 1, 1e-6);
    EXPECT_NEAR(c[2].r, 1, 1e-6);
    EXPECT_NEAR(c[1].r, 0, 1e-6);
    EXPECT_NEAR(c[3].r, 0, 1e-6);

    across->setCompressedInterpolation(false);
    // Uncompressed, the corner falls short of the full start colour: (1.414 + 1) / (2 * 1.414) =
    // 0.854.
    EXPECT_NEAR(across->getSquareColors()[0].r, 0.854f, 1e-3);

    across->setVector(CCPoint(0, 0));
    across->setOpacity(51);
    // Corner 1 was black under the vector (1, 0), so white here shows that the start colour has
    // replaced the end colour. Opacity 51 gives 51 / 255 = 0.2.
    EXPECT_NEAR(across->getSquareColors()[1].r, 1, 1e-6) << "a zero vector gives a flat colour";
    EXPECT_NEAR(across->getSquareColors()[1].a, 0.2f, 1e-6);
}

TEST_F(LayerTest, MultiplexShowsOneLayerAndIgnoresSlotsItCannotShow) {
    CCLayer* first = CCLayer::create();
    CCLayer* second = CCLayer::create();
    CCLayerMultiplex* multiplex = CCLayerMultiplex::create(first, second, nullptr);
    ASSERT_NE(multiplex, nullptr);
    EXPECT_EQ(first->getParent(), multiplex);
    multiplex->switchTo(5);
    EXPECT_EQ(first->getParent(), multiplex) << "an index out of range changes nothing";

    // Slot 0 is emptied by this call, so the test does not touch first again.
    multiplex->switchToAndReleaseMe(1);
    EXPECT_EQ(second->getParent(), multiplex);
    EXPECT_EQ(multiplex->getChildrenCount(), 1u);
    EXPECT_EQ(multiplex->layerAt(0), nullptr);
    multiplex->switchTo(0);
    EXPECT_EQ(multiplex->getEnabledLayer(), 1u) << "a released slot cannot be shown again";
    EXPECT_EQ(second->getParent(), multiplex);
    multiplex->removeAllChildren();
}

TEST_F(LayerTest, SceneIsAWindowSizedRootAtTheOrigin) {
    CCScene* scene = CCScene::create();
    EXPECT_TRUE(scene->getContentSize().equals(CCSize(480, 320)));
    const CCAffineTransform t = scene->nodeToParentTransform();
    // A centred anchor applied to 480 x 320 would give -240 and -160 here.
    EXPECT_EQ(t.tx, 0);
    EXPECT_EQ(t.ty, 0);
}

}  // namespace

// A scene at rest draws no frame, so every setter that changes what is drawn must ask for the next one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/gui/CCScrollView.h"
#include "engine/render/CCProgressTimer.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCSpriteBatchNode.h"
#include "engine/scene/CCCamera.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayerColor.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

using FrameRequestTest = guitest::GuiTest;

// Each setter is checked alone: the scene is brought to rest, one value is changed, and the
// director must then report that it needs to redraw. The nodes are shared by the whole table, so
// the entries run in order and build on each other: the node is hidden first, which makes showing
// it a change again.
TEST_F(FrameRequestTest, EverySetterThatChangesWhatIsDrawnAsksForAFrame) {
    const ccColor4B grey = {128, 128, 128, 255};
    CCNode* node = CCNode::create();
    CCProgressTimer* timer = CCProgressTimer::create(solidSprite(20, 20, grey));
    CCLayerGradient* gradient = CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255));
    CCLayerColor* layer = CCLayerColor::create(grey, 30, 30);
    CCSprite* sprite = solidSprite(10, 10, grey);
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(solidTexture(4, 4, grey), 4);
    CCScrollView* scroll = CCScrollView::create(CCSize(50, 50), nullptr);
    // The casts give the braced list a single element type, which the range-for needs to deduce
    // it.
    for (CCNode* n : {node, static_cast<CCNode*>(timer), static_cast<CCNode*>(gradient),
                      static_cast<CCNode*>(layer), static_cast<CCNode*>(sprite), static_cast<CCNode*>(batch),
                      static_cast<CCNode*>(scroll)}) {
        // The nodes join the running scene, so that they are part of what the director draws when
        // a setter is called.
        scene->addChild(n);
    }
    // Keeps the destination at full weight and adds the source by its alpha.
    const ccBlendFunc additive = {GL_SRC_ALPHA, GL_ONE};
    // The lambdas capture the local pointers by reference, which holds because the table is used
    // up before this function returns. The premultiplied-opacity entry negates the current value,
    // so it is a change whatever the sprite starts with.
    const struct {
        const char* what;
        std::function<void()> change;
    } setters[] = {
        {"a node hidden", [&] { node->setVisible(false); }},
        {"a node shown", [&] { node->setVisible(true); }},
        {"the progress timer's percentage", [&] { timer->setPercentage(40); }},
        {"the progress timer's type", [&] { timer->setType(kCCProgressTimerTypeBar); }},
        {"the progress timer's direction", [&] { timer->setReverseProgress(true); }},
        {"the progress timer's midpoint", [&] { timer->setMidpoint(CCPoint(0.2f, 0.7f)); }},
        {"the progress timer's bar change rate", [&] { timer->setBarChangeRate(CCPoint(1, 0)); }},
        {"the gradient's end colour", [&] { gradient->setEndColor(ccc3(0, 255, 0)); }},
        {"the gradient's start opacity", [&] { gradient->setStartOpacity(100); }},
        {"the gradient's end opacity", [&] { gradient->setEndOpacity(100); }},
        {"the gradient's direction", [&] { gradient->setVector(CCPoint(1, 0)); }},
        {"the gradient's interpolation", [&] { gradient->setCompressedInterpolation(false); }},
        {"a layer's blend function", [&] { layer->setBlendFunc(additive); }},
        {"a sprite's blend function", [&] { sprite->setBlendFunc(additive); }},
        {"a sprite's opacity premultiplied", [&] { sprite->setOpacityModifyRGB(!sprite->isOpacityModifyRGB()); }},
        {"a batch's blend function", [&] { batch->setBlendFunc(additive); }},
        {"a camera's eye", [&] { node->getCamera()->setEyeXYZ(1, 2, 3); }},
        {"a camera's centre", [&] { node->getCamera()->setCenterXYZ(1, 2, 0); }},
        {"a camera's up", [&] { node->getCamera()->setUpXYZ(1, 0, 0); }},
        {"a scroll view's clipping", [&] { scroll->setClippingToBounds(false); }},
    };
    for (const auto& s : setters) {
        // These frames serve the request left by the previous entry, or by building the scene in
        // the case of the first.
        director->mainLoop();
        director->mainLoop();
        // Without this check a request still pending from earlier would let the expectation below
        // pass even if the setter asked for nothing.
        ASSERT_FALSE(director->needsRedraw()) << "at rest before " << s.what;
        s.change();
        EXPECT_TRUE(director->needsRedraw()) << s.what;
    }
}

}  // namespace

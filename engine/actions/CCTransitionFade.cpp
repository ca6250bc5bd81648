/*
 * Runs two blending transitions on top of CCTransitionScene, each through a layer added at z-order
 * 2. The base onEnter goes first, so the incoming scene has been entered before it is hidden or
 * snapshotted. One action sequence then does the fading, swaps which scene is visible and ends in
 * finishAction, which hands control back to the base class. onExit finds the layer by its tag and
 * takes it off.
 */
#include "engine/actions/CCTransitionFade.h"

#include <epoxy/gl.h>

#include "engine/actions/CCActionProperty.h"
#include "engine/render/CCRenderTexture.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayerColor.h"

namespace stage2d {

namespace {

// A snapshot of a scene as it looks now, centred in the window; null when no render texture can be made.
CCRenderTexture* snapshot(CCScene* scene, const CCSize& size) {
    CCRenderTexture* texture = CCRenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!texture) return nullptr;
    texture->getSprite()->setAnchorPoint(CCPoint(0.5f, 0.5f));
    texture->setPosition(CCPoint(size.width / 2, size.height / 2));
    texture->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // Between begin and end the scene's drawing goes into the texture instead of the window, so
    // visit has to stay inside the pair.
    texture->begin();
    scene->visit();
    texture->end();
    return texture;
}

}  // namespace

// ---- CCTransitionFade ----

CCTransitionFade::~CCTransitionFade() = default;

CCTransitionFade* CCTransitionFade::create(float t, CCScene* scene) {
    return create(t, scene, ccBLACK);
}

CCTransitionFade* CCTransitionFade::create(float t, CCScene* scene, const ccColor3B& color) {
    return createInitialised<CCTransitionFade>(
        [&](CCTransitionFade* transition) { return transition->initWithDuration(t, scene, color); });
}

bool CCTransitionFade::initWithDuration(float t, CCScene* scene) {
    return initWithDuration(t, scene, ccBLACK);
}

bool CCTransitionFade::initWithDuration(float t, CCScene* scene, const ccColor3B& color) {
    if (!CCTransitionScene::initWithDuration(t, scene)) return false;
    // Alpha 0 makes the layer start out clear whatever the colour; the fade-in raises it from
    // there.
    m_tColor = ccc4(color.r, color.g, color.b, 0);
    return true;
}

void CCTransitionFade::onEnter() {
    CCTransitionScene::onEnter();
    CCLayerColor* layer = CCLayerColor::create(m_tColor);
    // The incoming scene stays hidden until the swap in the middle of the sequence, when the
    // colour covers the window.
    m_pInScene->setVisible(false);
    addChild(layer, 2, kSceneFade);
    CCNode* fader = getChildByTag(kSceneFade);
    // A duration of 2 seconds gives 1 to cover the window and 1 to clear it, with the swap between
    // them.
    const float half = m_fDuration / 2;
    fader->runAction(CCSequence::create(CCFadeIn::create(half), hideOutShowInAction(), CCFadeOut::create(half),
                                        finishAction(), nullptr));
}

void CCTransitionFade::onExit() {
    CCTransitionScene::onExit();
    removeChildByTag(kSceneFade, false);
}

// ---- CCTransitionCrossFade ----

CCTransitionCrossFade::~CCTransitionCrossFade() = default;

void CCTransitionCrossFade::draw() {}

void CCTransitionCrossFade::onEnter() {
    CCTransitionScene::onEnter();
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 0, 0));
    CCRenderTexture* inTexture = snapshot(m_pInScene, size);
    // The second snapshot is tried only when the first one worked; a null from either leads to the
    // immediate switch.
    CCRenderTexture* outTexture = inTexture ? snapshot(m_pOutScene, size) : nullptr;
    if (!inTexture || !outTexture) {
        // Without snapshots there is nothing to blend; the director must still get the incoming scene.
        finishAtOnce();
        return;
    }
    inTexture->getSprite()->setBlendFunc(ccBlendFunc{GL_ONE, GL_ONE});
    // The outgoing picture is weighted by its own alpha: at opacity 127 about half of it shows and
    // half of the incoming one beneath.
    outTexture->getSprite()->setBlendFunc(ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->runAction(CCSequence::create(CCFadeTo::create(m_fDuration, 0), hideOutShowInAction(),
                                                          finishAction(), nullptr));
    addChild(layer, 2, kSceneFade);
}

void CCTransitionCrossFade::onExit() {
    removeChildByTag(kSceneFade, false);
    CCTransitionScene::onExit();
}

}  // namespace stage2d

/*
 * Builds a scene that fills the director's window, with a centred anchor that is ignored for
 * positioning; init fails when there is no director to ask for the size.
 */
#include "engine/scene/CCScene.h"

#include "engine/foundation/CreateInitialised.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {

CCScene::CCScene() {
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCScene::~CCScene() = default;

CCScene* CCScene::create() {
    return createInitialised<CCScene>([&](CCScene* scene) { return scene->init(); });
}

bool CCScene::init() {
    CCDirector* director = CCDirector::sharedDirector();
    if (!director) return false;
    setContentSize(director->getWinSize());
    return true;
}

}  // namespace stage2d

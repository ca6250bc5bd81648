/*
 * Carries colour and opacity between a node and its neighbours in the tree on behalf of RGBANode.
 * A setter on a cascading node fetches the parent's factor here, and updateDisplayedOpacity or
 * updateDisplayedColor then hands the result to the children, which do the same until a node has
 * cascading off.
 */
#include "engine/scene/CCNodeRGBA.h"

#include "engine/foundation/CreateInitialised.h"

namespace stage2d {

unsigned char RGBAState::parentOpacity(CCNode* parent) {
    auto* rgba = dynamic_cast<CCRGBAProtocol*>(parent);
    return rgba && rgba->isCascadeOpacityEnabled() ? rgba->getDisplayedOpacity() : 255;
}

_ccColor3B RGBAState::parentColor(CCNode* parent) {
    auto* rgba = dynamic_cast<CCRGBAProtocol*>(parent);
    return rgba && rgba->isCascadeColorEnabled() ? rgba->getDisplayedColor() : _ccColor3B{255, 255, 255};
}

void RGBAState::cascadeOpacityTo(CCNode* node, unsigned char opacity) {
    CCArray* children = node->getChildren();
    if (!children) return;
    for (unsigned int i = 0; i < children->count(); ++i) {
        // A child without the protocol is skipped, and the cascade does not reach anything below
        // it.
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(children->objectAtIndex(i))) {
            rgba->updateDisplayedOpacity(opacity);
        }
    }
}

void RGBAState::cascadeColorTo(CCNode* node, const _ccColor3B& color) {
    CCArray* children = node->getChildren();
    if (!children) return;
    for (unsigned int i = 0; i < children->count(); ++i) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(children->objectAtIndex(i))) {
            rgba->updateDisplayedColor(color);
        }
    }
}

CCNodeRGBA::~CCNodeRGBA() = default;

CCNodeRGBA* CCNodeRGBA::create() {
    return createInitialised<CCNodeRGBA>([&](CCNodeRGBA* node) { return node->init(); });
}

bool CCNodeRGBA::init() {
    if (!CCNode::init()) return false;
    // Returns the node to opaque white with both cascades off.
    m_rgba.reset();
    return true;
}

}  // namespace stage2d

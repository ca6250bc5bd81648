#include "engine/scene/CCNodeRGBA.h"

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
    CCNodeRGBA* node = new CCNodeRGBA();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool CCNodeRGBA::init() {
    if (!CCNode::init()) return false;
    m_rgba.reset();
    return true;
}

void CCNodeRGBA::setOpacity(unsigned char opacity) {
    m_rgba.displayedOpacity = m_rgba.realOpacity = opacity;
    if (m_rgba.cascadeOpacityEnabled) updateDisplayedOpacity(RGBAState::parentOpacity(m_pParent));
}

void CCNodeRGBA::updateDisplayedOpacity(unsigned char parentOpacity) {
    m_rgba.displayedOpacity = static_cast<unsigned char>(m_rgba.realOpacity * parentOpacity / 255.0);
    if (m_rgba.cascadeOpacityEnabled) RGBAState::cascadeOpacityTo(this, m_rgba.displayedOpacity);
}

void CCNodeRGBA::setColor(const _ccColor3B& color) {
    m_rgba.displayedColor = m_rgba.realColor = color;
    if (m_rgba.cascadeColorEnabled) updateDisplayedColor(RGBAState::parentColor(m_pParent));
}

void CCNodeRGBA::updateDisplayedColor(const _ccColor3B& parentColor) {
    m_rgba.displayedColor.r = static_cast<unsigned char>(m_rgba.realColor.r * parentColor.r / 255.0);
    m_rgba.displayedColor.g = static_cast<unsigned char>(m_rgba.realColor.g * parentColor.g / 255.0);
    m_rgba.displayedColor.b = static_cast<unsigned char>(m_rgba.realColor.b * parentColor.b / 255.0);
    if (m_rgba.cascadeColorEnabled) RGBAState::cascadeColorTo(this, m_rgba.displayedColor);
}

}  // namespace stage2d

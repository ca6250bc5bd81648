// Colour and opacity: the interface, and the node that implements it and can cascade its values down.
#ifndef QUELLANE_ENGINE_SCENE_CCNODERGBA_H
#define QUELLANE_ENGINE_SCENE_CCNODERGBA_H

#include "engine/render/ccTypes.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"

namespace stage2d {

class CCRGBAProtocol {
public:
    virtual void setColor(const _ccColor3B& color) = 0;
    virtual const _ccColor3B& getColor() = 0;
    virtual const _ccColor3B& getDisplayedColor() = 0;
    virtual unsigned char getDisplayedOpacity() = 0;
    virtual unsigned char getOpacity() = 0;
    virtual void setOpacity(unsigned char opacity) = 0;
    virtual void setOpacityModifyRGB(bool value) = 0;
    virtual bool isOpacityModifyRGB() = 0;
    virtual bool isCascadeColorEnabled() = 0;
    virtual void setCascadeColorEnabled(bool enabled) = 0;
    virtual void updateDisplayedColor(const _ccColor3B& parentColor) = 0;
    virtual bool isCascadeOpacityEnabled() = 0;
    virtual void setCascadeOpacityEnabled(bool enabled) = 0;
    virtual void updateDisplayedOpacity(unsigned char parentOpacity) = 0;

protected:
    ~CCRGBAProtocol() = default;
};

// Shared cascading rules of the colour nodes and layers; the real values are what the node was given,
// the displayed values what it draws with after the parent's displayed values are blended in.
struct RGBAState {
    unsigned char displayedOpacity = 255;
    unsigned char realOpacity = 255;
    _ccColor3B displayedColor = {255, 255, 255};
    _ccColor3B realColor = {255, 255, 255};
    bool cascadeColorEnabled = false;
    bool cascadeOpacityEnabled = false;

    void reset() { *this = RGBAState(); }
    // The parent's displayed opacity when it cascades, else 255.
    static unsigned char parentOpacity(CCNode* parent);
    static _ccColor3B parentColor(CCNode* parent);
    static void cascadeOpacityTo(CCNode* node, unsigned char opacity);
    static void cascadeColorTo(CCNode* node, const _ccColor3B& color);
};

// The colour and opacity operations over a node class; the colour node and the colour layer both take
// them from here.
template <class NodeBase>
class RGBANode : public NodeBase, public CCRGBAProtocol {
public:
    unsigned char getOpacity() override { return m_rgba.realOpacity; }
    unsigned char getDisplayedOpacity() override { return m_rgba.displayedOpacity; }
    void setOpacity(unsigned char opacity) override {
        m_rgba.displayedOpacity = m_rgba.realOpacity = opacity;
        CCDirector::requestRedraw();
        if (m_rgba.cascadeOpacityEnabled) updateDisplayedOpacity(RGBAState::parentOpacity(this->m_pParent));
    }
    void updateDisplayedOpacity(unsigned char parentOpacity) override {
        m_rgba.displayedOpacity = static_cast<unsigned char>(m_rgba.realOpacity * parentOpacity / 255.0);
        CCDirector::requestRedraw();
        if (m_rgba.cascadeOpacityEnabled) RGBAState::cascadeOpacityTo(this, m_rgba.displayedOpacity);
    }
    bool isCascadeOpacityEnabled() override { return m_rgba.cascadeOpacityEnabled; }
    void setCascadeOpacityEnabled(bool enabled) override { m_rgba.cascadeOpacityEnabled = enabled; }
    const _ccColor3B& getColor() override { return m_rgba.realColor; }
    const _ccColor3B& getDisplayedColor() override { return m_rgba.displayedColor; }
    void setColor(const _ccColor3B& color) override {
        m_rgba.displayedColor = m_rgba.realColor = color;
        CCDirector::requestRedraw();
        if (m_rgba.cascadeColorEnabled) updateDisplayedColor(RGBAState::parentColor(this->m_pParent));
    }
    void updateDisplayedColor(const _ccColor3B& parentColor) override {
        m_rgba.displayedColor.r = static_cast<unsigned char>(m_rgba.realColor.r * parentColor.r / 255.0);
        m_rgba.displayedColor.g = static_cast<unsigned char>(m_rgba.realColor.g * parentColor.g / 255.0);
        m_rgba.displayedColor.b = static_cast<unsigned char>(m_rgba.realColor.b * parentColor.b / 255.0);
        CCDirector::requestRedraw();
        if (m_rgba.cascadeColorEnabled) RGBAState::cascadeColorTo(this, m_rgba.displayedColor);
    }
    bool isCascadeColorEnabled() override { return m_rgba.cascadeColorEnabled; }
    void setCascadeColorEnabled(bool enabled) override { m_rgba.cascadeColorEnabled = enabled; }
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() override { return false; }

protected:
    RGBAState m_rgba;
};

class CCNodeRGBA : public RGBANode<CCNode> {
public:
    CCNodeRGBA() = default;
    ~CCNodeRGBA() override;

    static CCNodeRGBA* create();
    bool init() override;
};

}  // namespace stage2d

#endif

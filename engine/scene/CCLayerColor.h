// Layers with colour: the cascading colour layer, the single-colour fill and the two-colour gradient.
#ifndef QUELLANE_ENGINE_SCENE_CCLAYERCOLOR_H
#define QUELLANE_ENGINE_SCENE_CCLAYERCOLOR_H

#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCNodeRGBA.h"

namespace stage2d {

// Adds colour and opacity state to a layer but draws nothing itself.
class CCLayerRGBA : public RGBANode<CCLayer> {
public:
    CCLayerRGBA() = default;
    ~CCLayerRGBA() override;

    static CCLayerRGBA* create();
    bool init() override;
};

// Fills its content size with one colour. The corner arrays mirror the size and the displayed
// colour, so change those through the setters rather than by writing the fields.
class CCLayerColor : public CCLayerRGBA, public CCBlendProtocol {
public:
    CCLayerColor();
    ~CCLayerColor() override;

    static CCLayerColor* create();
    static CCLayerColor* create(const _ccColor4B& color, float width, float height);
    static CCLayerColor* create(const _ccColor4B& color);

    bool init() override;
    void setContentSize(const CCSize& size) override;
    void draw() override;
    void setOpacity(unsigned char opacity) override;
    void setColor(const _ccColor3B& color) override;
    // Ignored, since the corner colours are not multiplied by the opacity.
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() override { return false; }

    virtual bool initWithColor(const _ccColor4B& color, float width, float height);
    virtual bool initWithColor(const _ccColor4B& color);
    _ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(_ccBlendFunc blendFunc) override;

    void changeWidthAndHeight(float w, float h);
    void changeWidth(float w);
    void changeHeight(float h);

    // Points into the layer: valid while it lives, and changed by later resizing.
    const _ccVertex2F* getSquareVertices() const { return m_pSquareVertices; }
    const _ccColor4F* getSquareColors() const { return m_pSquareColors; }

protected:
    // Must be called after any change that affects the corner colours. It also asks for a redraw.
    virtual void updateColor();

    // Lower left, lower right, upper left, upper right, in the node's own space.
    _ccVertex2F m_pSquareVertices[4];
    // Same corner order as the vertices, with components from 0 to 1.
    _ccColor4F m_pSquareColors[4];
    _ccBlendFunc m_tBlendFunc;
};

// Uses the layer's own colour as the start colour and adds an end colour, an opacity for each end
// and a direction. The layer's opacity then fades the whole gradient.
class CCLayerGradient : public CCLayerColor {
public:
    CCLayerGradient() = default;
    ~CCLayerGradient() override;

    static CCLayerGradient* create();
    static CCLayerGradient* create(const _ccColor4B& start, const _ccColor4B& end);
    static CCLayerGradient* create(const _ccColor4B& start, const _ccColor4B& end, const CCPoint& v);

    bool init() override;
    using CCLayerColor::initWithColor;
    virtual bool initWithColor(const _ccColor4B& start, const _ccColor4B& end);
    virtual bool initWithColor(const _ccColor4B& start, const _ccColor4B& end, const CCPoint& v);

    // The real colour, before any influence from a parent's colour.
    const _ccColor3B& getStartColor() { return m_rgba.realColor; }
    void setStartColor(const _ccColor3B& color) { setColor(color); }
    const _ccColor3B& getEndColor() const { return m_endColor; }
    void setEndColor(const _ccColor3B& color);
    unsigned char getStartOpacity() const { return m_cStartOpacity; }
    void setStartOpacity(unsigned char opacity);
    unsigned char getEndOpacity() const { return m_cEndOpacity; }
    void setEndOpacity(unsigned char opacity);
    const CCPoint& getVector() const { return m_AlongVector; }
    void setVector(const CCPoint& vector);
    bool isCompressedInterpolation() const { return m_bCompressedInterpolation; }
    void setCompressedInterpolation(bool compressed);

protected:
    void updateColor() override;

    _ccColor3B m_endColor = {0, 0, 0};
    // Kept apart from the layer's opacity, which multiplies both ends.
    unsigned char m_cStartOpacity = 0;
    unsigned char m_cEndOpacity = 0;
    // Points from the start colour towards the end colour. Only the direction counts, as the
    // length is divided out, but a zero vector gives a solid fill.
    CCPoint m_AlongVector;
    // When set, the full range of colours fits within the rectangle whatever the direction.
    // Initialisation turns it on.
    bool m_bCompressedInterpolation = false;
};

}  // namespace stage2d

#endif

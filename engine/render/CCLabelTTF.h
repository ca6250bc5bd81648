// A sprite showing a text set in a system font. The text is rasterised once into a texture and drawn like
// any sprite of it; it is rasterised again only when text, font, size, box or alignment change.
#ifndef QUELLANE_ENGINE_RENDER_CCLABELTTF_H
#define QUELLANE_ENGINE_RENDER_CCLABELTTF_H

#include <string>

#include "engine/render/CCProtocols.h"
#include "engine/render/CCSprite.h"

namespace stage2d {

class CCLabelTTF : public CCSprite, public CCLabelProtocol {
public:
    static CCLabelTTF* create();
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);

    CCLabelTTF();
    ~CCLabelTTF() override;

    bool init() override;
    bool initWithString(const char* string, const char* fontName, float fontSize);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);

    const char* description();

    // A null text, like a null font name anywhere below, counts as empty.
    void setString(const char* label) override;
    const char* getString() override;

    const char* getFontName() const { return m_pFontName != nullptr ? m_pFontName->c_str() : nullptr; }
    void setFontName(const char* fontName);
    float getFontSize() const { return m_fFontSize; }
    void setFontSize(float fontSize);
    const CCSize& getDimensions() const { return m_tDimensions; }
    void setDimensions(const CCSize& dimensions);
    CCTextAlignment getHorizontalAlignment() const { return m_hAlignment; }
    void setHorizontalAlignment(CCTextAlignment alignment);
    CCVerticalTextAlignment getVerticalAlignment() const { return m_vAlignment; }
    void setVerticalAlignment(CCVerticalTextAlignment alignment);

protected:
    bool updateTexture();
    void renderIfShowingText();

    CCSize m_tDimensions;
    CCTextAlignment m_hAlignment = kCCTextAlignmentCenter;
    CCVerticalTextAlignment m_vAlignment = kCCVerticalTextAlignmentTop;
    std::string* m_pFontName = nullptr;
    float m_fFontSize = 0;
    std::string m_string;
};

}  // namespace stage2d

#endif

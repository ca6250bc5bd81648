// A text drawn with the glyphs of a bitmap font: a sprite batch node over the font's page image whose child
// sprites are the characters, laid out line by line with the font's line height, advances and kerning,
// optionally wrapped at a width and centred or right-aligned.
#ifndef QUELLANE_ENGINE_RENDER_CCLABELBMFONT_H
#define QUELLANE_ENGINE_RENDER_CCLABELBMFONT_H

#include <string>
#include <vector>

#include "engine/render/CCProtocols.h"
#include "engine/render/CCSpriteBatchNode.h"
#include "engine/scene/CCNodeRGBA.h"

namespace stage2d {

class CCBMFontConfiguration;
class CCSprite;

class CCLabelBMFont : public CCSpriteBatchNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    static CCLabelBMFont* create();
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width = -1,
                                 CCTextAlignment alignment = kCCTextAlignmentLeft, CCPoint imageOffset = CCPointZero);
    // Empties the cache of parsed descriptors.
    static void purgeCachedData();

    CCLabelBMFont();
    ~CCLabelBMFont() override;

    bool init() override;
    // False when the descriptor cannot be read.
    bool initWithString(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                        CCPoint imageOffset);

    void setString(const char* newString) override;
    virtual void setString(const char* newString, bool needUpdateLabel);
    virtual void setString(const unsigned short* newString, bool needUpdateLabel);
    const char* getString() override { return m_sInitialStringUTF8.c_str(); }
    virtual void setCString(const char* label) { setString(label); }
    virtual void updateLabel();
    virtual void setAlignment(CCTextAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setAnchorPoint(const CCPoint& point) override;

    // A descriptor that cannot be read keeps the current font.
    void setFntFile(const char* fntFile);
    const char* getFntFile() const { return m_sFntFile.c_str(); }
    CCBMFontConfiguration* getConfiguration() const { return m_pConfiguration; }
    // The display string: the text as laid out, after wrapping.
    const std::vector<unsigned short>& getDisplayString() const { return m_sString; }

    int kerningAmountForFirst(unsigned short first, unsigned short second);
    float getLetterPosXLeft(CCSprite* sprite);
    float getLetterPosXRight(CCSprite* sprite);
    void createFontChars();

    // CCRGBAProtocol
    void setColor(const ccColor3B& color) override;
    const ccColor3B& getColor() override { return m_tRealColor; }
    const ccColor3B& getDisplayedColor() override { return m_tDisplayedColor; }
    GLubyte getDisplayedOpacity() override { return m_cDisplayedOpacity; }
    GLubyte getOpacity() override { return m_cRealOpacity; }
    void setOpacity(GLubyte opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }
    // Always false, so a glyph sprite never takes the label's colour through its own cascade.
    bool isCascadeColorEnabled() override { return false; }
    void setCascadeColorEnabled(bool enabled) override { m_bCascadeColorEnabled = enabled; }
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    bool isCascadeOpacityEnabled() override { return false; }
    void setCascadeOpacityEnabled(bool enabled) override { m_bCascadeOpacityEnabled = enabled; }
    void updateDisplayedOpacity(GLubyte parentOpacity) override;

private:
    std::vector<unsigned short> wrappedText();
    void alignLines();
    CCSprite* glyphSprite(int tag);

    std::vector<unsigned short> m_sString;
    std::string m_sFntFile;
    std::vector<unsigned short> m_sInitialString;
    std::string m_sInitialStringUTF8;
    CCTextAlignment m_pAlignment = kCCTextAlignmentCenter;
    float m_fWidth = -1;
    CCBMFontConfiguration* m_pConfiguration = nullptr;
    bool m_bLineBreakWithoutSpaces = false;
    CCPoint m_tImageOffset;
    GLubyte m_cDisplayedOpacity = 255;
    GLubyte m_cRealOpacity = 255;
    ccColor3B m_tDisplayedColor = {255, 255, 255};
    ccColor3B m_tRealColor = {255, 255, 255};
    bool m_bCascadeColorEnabled = true;
    bool m_bCascadeOpacityEnabled = true;
    bool m_bIsOpacityModifyRGB = false;
};

}  // namespace stage2d

#endif

/*
 * Lays text out as a batch of sprites, one per glyph, tagged with the index of its character in
 * m_sString. m_sInitialString holds the text as given and m_sString the text as laid out, with the
 * added line breaks. New text passes through setString into updateLabel, which lays it out once to
 * measure it, wraps it by those sprite positions, lays out the result and then aligns the lines.
 * Changing width, alignment, scale or anchor starts that path again from m_sInitialString.
 */
#include "engine/render/CCLabelBMFont.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/CCPointExtension.h"
#include "engine/foundation/ccUTF8.h"
#include "engine/render/CCBMFontConfiguration.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {

namespace {

std::vector<unsigned short> zeroTerminatedCopy(const unsigned short* text) {
    std::vector<unsigned short> copy;
    for (const unsigned short* p = text; p != nullptr && *p != 0; ++p) {
        copy.push_back(*p);
    }
    return copy;
}

// The zero is what setString looks for to find the end, and it keeps data() usable for an empty
// text.
std::vector<unsigned short> terminated(std::vector<unsigned short> text) {
    text.push_back(0);
    return text;
}

}  // namespace

CCLabelBMFont* CCLabelBMFont::create() {
    CCLabelBMFont* label = new CCLabelBMFont();
    if (!label->init()) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                     CCPoint imageOffset) {
    CCLabelBMFont* label = new CCLabelBMFont();
    if (!label->initWithString(str, fntFile, width, alignment, imageOffset)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

void CCLabelBMFont::purgeCachedData() { FNTConfigRemoveCache(); }

CCLabelBMFont::CCLabelBMFont() = default;

CCLabelBMFont::~CCLabelBMFont() {
    if (m_pConfiguration != nullptr) {
        m_pConfiguration->release();
    }
}

// A width of -1 turns wrapping off, since updateLabel wraps for widths above zero.
bool CCLabelBMFont::init() { return initWithString(nullptr, nullptr, -1, kCCTextAlignmentLeft, CCPointZero); }

bool CCLabelBMFont::initWithString(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                   CCPoint imageOffset) {
    CCTexture2D* texture = nullptr;
    if (fntFile != nullptr) {
        // Loaded before the label changes, so a missing font fails and leaves it as it was.
        CCBMFontConfiguration* configuration = FNTConfigLoadFile(fntFile);
        if (configuration == nullptr) {
            return false;
        }
        configuration->retain();
        if (m_pConfiguration != nullptr) {
            m_pConfiguration->release();
        }
        m_pConfiguration = configuration;
        m_sFntFile = fntFile;
        texture = CCTextureCache::sharedTextureCache()->addImage(m_pConfiguration->getAtlasName());
    } else {
        texture = new CCTexture2D();
        texture->autorelease();
    }
    if (str == nullptr) {
        str = "";
    }
    // The capacity is the byte count, which is never below the number of 16-bit units: a euro sign
    // is 3 bytes but one unit.
    if (!CCSpriteBatchNode::initWithTexture(texture, static_cast<unsigned int>(strlen(str)))) {
        return false;
    }
    // These fields are written directly and before setString: the layout reads them, and setWidth,
    // setAlignment or setAnchorPoint would run it too early.
    m_fWidth = width;
    m_pAlignment = alignment;
    m_cDisplayedOpacity = m_cRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = ccColor3B{255, 255, 255};
    m_bCascadeOpacityEnabled = true;
    m_bCascadeColorEnabled = true;
    m_obContentSize = CCSizeZero;
    m_bIsOpacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
    m_obAnchorPoint = CCPoint(0.5f, 0.5f);
    m_tImageOffset = imageOffset;
    setString(str, true);
    return true;
}

// ---- text ----

void CCLabelBMFont::setString(const char* newString) { setString(newString, true); }

void CCLabelBMFont::setString(const char* newString, bool needUpdateLabel) {
    if (newString == nullptr) {
        newString = "";
    }
    if (needUpdateLabel) {
        m_sInitialStringUTF8 = newString;
    }
    unsigned short* utf16 = cc_utf8_to_utf16(newString, -1, nullptr);
    setString(utf16, needUpdateLabel);
    delete[] utf16;
}

void CCLabelBMFont::setString(const unsigned short* newString, bool needUpdateLabel) {
    // True means new source text, false the text to lay out. With true, updateLabel comes back
    // here with false, which fills m_sString and ends the recursion, as that case does not call
    // updateLabel.
    if (needUpdateLabel) {
        m_sInitialString = zeroTerminatedCopy(newString);
    } else {
        m_sString = zeroTerminatedCopy(newString);
    }
    if (m_pChildren != nullptr) {
        // Sprites are hidden, not removed: createFontChars finds those it needs by tag and shows
        // them again.
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->setVisible(false);
        }
    }
    createFontChars();
    if (needUpdateLabel) {
        updateLabel();
    }
}

CCSprite* CCLabelBMFont::glyphSprite(int tag) { return static_cast<CCSprite*>(getChildByTag(tag)); }

int CCLabelBMFont::kerningAmountForFirst(unsigned short first, unsigned short second) {
    return m_pConfiguration != nullptr ? m_pConfiguration->kerningAmount(first, second) : 0;
}

void CCLabelBMFont::createFontChars() {
    const unsigned int length = static_cast<unsigned int>(m_sString.size());
    // Without a font there is nothing to show.
    if (length == 0 || m_pConfiguration == nullptr) {
        return;
    }
    // The font's numbers and the pen are in pixels; sprites and the content size are in points,
    // hence the divisions by scale.
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const int commonHeight = m_pConfiguration->getCommonHeight();
    const std::set<unsigned int>* characterSet = m_pConfiguration->getCharacterSet();

    int lines = 1;
    // Stops before the last character, so a line feed at the very end adds no line: one letter and
    // a line feed count as 1.
    for (unsigned int i = 0; i + 1 < length; ++i) {
        if (m_sString[i] == '\n') {
            ++lines;
        }
    }
    const int totalHeight = commonHeight * lines;
    // y grows upwards, so the pen starts at the top line: 3 lines of height 20 start at 40, then
    // 20, then 0.
    int nextFontPositionY = commonHeight * (lines - 1);
    int nextFontPositionX = 0;
    unsigned short prev = 0xFFFF;
    int longestLine = 0;
    ccBMFontDef lastDefinition;

    for (unsigned int i = 0; i < length; ++i) {
        const unsigned short c = m_sString[i];
        if (c == '\n') {
            nextFontPositionX = 0;
            nextFontPositionY -= commonHeight;
            continue;
        }
        // A skipped character gets no sprite and no width, but i still advances, so tags stay
        // equal to text positions.
        if (characterSet->count(c) == 0) {
            continue;
        }
        const int kerning = kerningAmountForFirst(prev, c);
        const ccBMFontDef* definition = m_pConfiguration->fontDefFor(c);
        if (definition == nullptr) {
            continue;
        }
        lastDefinition = *definition;
        CCRect rect(definition->rect.origin.x / scale, definition->rect.origin.y / scale,
                    definition->rect.size.width / scale, definition->rect.size.height / scale);
        rect.origin.x += m_tImageOffset.x;
        rect.origin.y += m_tImageOffset.y;

        const int tag = static_cast<int>(i);
        CCSprite* sprite = glyphSprite(tag);
        if (sprite != nullptr) {
            sprite->setVisible(true);
        } else {
            sprite = new CCSprite();
            sprite->initWithTexture(getTexture(), rect);
            addChild(sprite, tag, tag);
            // Tested before release, because a sprite the batch refused has no other owner and is
            // destroyed there.
            const bool added = sprite->getParent() == this;
            sprite->release();
            if (!added) {
                continue;  // the batch is full: the glyph is not shown
            }
            // Reused sprites need none of this, as the colour and opacity updates reach hidden
            // children too.
            sprite->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
            sprite->updateDisplayedColor(m_tDisplayedColor);
            sprite->updateDisplayedOpacity(m_cDisplayedOpacity);
        }
        sprite->setTextureRect(rect, false, rect.size);
        // Centre of the glyph in pixels. Pen 10, xOffset 1, width 8 and kerning -1 give x = 14;
        // pen 20, line height 20, yOffset 4 and glyph height 12 give y = 20 + 16 - 6 = 30.
        const float x = nextFontPositionX + definition->xOffset + definition->rect.size.width * 0.5f + kerning;
        const float y = nextFontPositionY + (commonHeight - definition->yOffset) - rect.size.height * 0.5f * scale;
        sprite->setPosition(CCPoint(x / scale, y / scale));
        nextFontPositionX += definition->xAdvance + kerning;
        prev = c;
        longestLine = std::max(longestLine, nextFontPositionX);
    }
    float width = static_cast<float>(longestLine);
    // A last glyph wider than its advance sticks out past the pen: with the longest line at 100,
    // width 12 and advance 10 give 102.
    if (lastDefinition.rect.size.width > lastDefinition.xAdvance) {
        width = longestLine + lastDefinition.rect.size.width - lastDefinition.xAdvance;
    }
    setContentSize(CCSize(width / scale, totalHeight / scale));
}

// Scaled by m_fScaleX so that it compares with m_fWidth. At x = 20, width 8, scale 2 and a centred
// anchor, the left edge is 40 - 8 = 32 and the right one 40 + 8 = 48.
float CCLabelBMFont::getLetterPosXLeft(CCSprite* sprite) {
    return sprite->getPosition().x * m_fScaleX -
           sprite->getContentSize().width * m_fScaleX * sprite->getAnchorPoint().x;
}

float CCLabelBMFont::getLetterPosXRight(CCSprite* sprite) {
    return sprite->getPosition().x * m_fScaleX +
           sprite->getContentSize().width * m_fScaleX * sprite->getAnchorPoint().x;
}

// Starts from the unwrapped text, as m_sString may hold the breaks of an earlier width. Wrapping
// measures the sprites of the first layout and aligning moves those of the last, so the order of
// the steps is fixed.
void CCLabelBMFont::updateLabel() {
    setString(terminated(m_sInitialString).data(), false);
    if (m_fWidth > 0) {
        setString(terminated(wrappedText()).data(), false);
    }
    if (m_pAlignment != kCCTextAlignmentLeft) {
        alignLines();
    }
}

// The walk measures each character by its glyph sprite, the child tagged with the character's index.
// Characters without a shown sprite (line feeds, characters the font lacks, sprites left over from a longer
// text) have no width: they are carried over as they stand, so none is lost and every later character still
// meets its own sprite.
std::vector<unsigned short> CCLabelBMFont::wrappedText() {
    const std::vector<unsigned short> text = m_sString;
    const int length = static_cast<int>(text.size());
    std::vector<unsigned short> output;
    std::vector<unsigned short> word;
    output.reserve(text.size());
    word.reserve(text.size());
    // Positions come from the unwrapped layout, so a line's width is a glyph's right edge minus
    // startOfLine. With a width of 50 and glyphs 10 wide, "ab cd ef" breaks at e, whose right edge
    // is 70, and becomes "ab cd", a line feed and "ef".
    float startOfLine = -1;
    float startOfWord = -1;
    bool lineStarted = false;
    bool wordStarted = false;
    int lineStartIndex = -1;
    // The word gathered so far closes the current line.
    auto endLineAfterWord = [&] {
        cc_utf8_trim_ws(&word);
        word.push_back('\n');
        output.insert(output.end(), word.begin(), word.end());
        word.clear();
        wordStarted = lineStarted = false;
        startOfWord = startOfLine = -1;
    };

    int i = 0;
    while (i < length) {
        const unsigned short c = text[i];
        if (c == '\n') {
            endLineAfterWord();
            ++i;
            continue;
        }
        CCSprite* sprite = glyphSprite(i);
        if (sprite != nullptr && sprite->isVisible()) {
            if (!wordStarted) {
                startOfWord = getLetterPosXLeft(sprite);
                wordStarted = true;
            }
            if (!lineStarted) {
                startOfLine = startOfWord;
                lineStarted = true;
                lineStartIndex = i;
            }
        } else {
            sprite = nullptr;
        }
        // Tested before the width, so a space past the edge does not cause a break itself.
        if (isspace_unicode(c)) {
            word.push_back(c);
            output.insert(output.end(), word.begin(), word.end());
            word.clear();
            wordStarted = false;
            startOfWord = -1;
            ++i;
            continue;
        }
        if (sprite != nullptr && getLetterPosXRight(sprite) - startOfLine > m_fWidth) {
            // Whole words move: the break goes into output, ahead of the word still being
            // gathered. A word wider than the width is not split.
            if (!m_bLineBreakWithoutSpaces) {
                word.push_back(c);
                // Only the spaces before the break go: a line feed of the text stays, and a word that already
                // begins a line (the text's first, or one after a line feed) needs no new one.
                while (!output.empty() && output.back() == ' ') output.pop_back();
                if (!output.empty() && output.back() != '\n') {
                    output.push_back('\n');
                }
                // wordStarted stays true, so the next glyph measures the new line from the start
                // of the moved word, 60 in the example above.
                lineStarted = false;
                startOfLine = -1;
                ++i;
                continue;
            }
            // A glyph wider than the width by itself can never fit: it stays alone on its line.
            if (lineStartIndex != i) {
                // The break falls inside the word. On the second visit lineStartIndex equals i, so
                // the loop cannot stay on one glyph.
                endLineAfterWord();
                continue;  // the same glyph begins the new line
            }
        }
        word.push_back(c);
        ++i;
    }
    // The last word has no space or line feed behind it to move it to output.
    output.insert(output.end(), word.begin(), word.end());
    return output;
}

void CCLabelBMFont::alignLines() {
    const std::vector<unsigned short>& text = m_sString;
    const float contentWidth = m_obContentSize.width;
    // before counts the characters of finished lines and lineNumber the line feeds passed, so
    // before + k + lineNumber is a position in the text. In "ab", line feed, "cd", the d is at 2 +
    // 1 + 1 = 4.
    int before = 0;
    int lineNumber = 0;
    int lineLength = 0;
    for (size_t index = 0; index <= text.size(); ++index) {
        // One step past the end acts as a closing line feed, so the last line is aligned too.
        const unsigned short c = index < text.size() ? text[index] : 0;
        if (c != '\n' && c != 0) {
            ++lineLength;
            continue;
        }
        if (lineLength == 0) {
            ++lineNumber;
            continue;
        }
        // Measured to the line's last glyph: a last character the font lacks has no sprite.
        CCSprite* last = nullptr;
        for (int k = lineLength - 1; k >= 0 && last == nullptr; --k) {
            last = glyphSprite(before + k + lineNumber);
        }
        if (last != nullptr) {
            const float lineWidth = last->getPosition().x + last->getContentSize().width / 2.0f;
            // With content 100 wide and a line of 60, centring shifts by 50 - 30 = 20 and right
            // alignment by 40.
            const float shift = m_pAlignment == kCCTextAlignmentCenter ? contentWidth / 2.0f - lineWidth / 2.0f
                                                                      : contentWidth - lineWidth;
            if (shift != 0) {
                for (int m = 0; m < lineLength; ++m) {
                    if (CCSprite* sprite = glyphSprite(before + m + lineNumber)) {
                        sprite->setPosition(ccpAdd(sprite->getPosition(), CCPoint(shift, 0)));
                    }
                }
            }
        }
        before += lineLength;
        ++lineNumber;
        lineLength = 0;
    }
}

void CCLabelBMFont::setAlignment(CCTextAlignment alignment) {
    m_pAlignment = alignment;
    updateLabel();
}

void CCLabelBMFont::setWidth(float width) {
    m_fWidth = width;
    updateLabel();
}

void CCLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    m_bLineBreakWithoutSpaces = breakWithoutSpace;
    updateLabel();
}

void CCLabelBMFont::setScale(float scale) {
    CCSpriteBatchNode::setScale(scale);
    updateLabel();
}

void CCLabelBMFont::setScaleX(float scaleX) {
    CCSpriteBatchNode::setScaleX(scaleX);
    updateLabel();
}

void CCLabelBMFont::setScaleY(float scaleY) {
    CCSpriteBatchNode::setScaleY(scaleY);
    updateLabel();
}

void CCLabelBMFont::setAnchorPoint(const CCPoint& point) {
    if (!point.equals(m_obAnchorPoint)) {
        CCSpriteBatchNode::setAnchorPoint(point);
        updateLabel();
    }
}

void CCLabelBMFont::setFntFile(const char* fntFile) {
    if (fntFile == nullptr || m_sFntFile == fntFile) {
        return;
    }
    CCBMFontConfiguration* configuration = FNTConfigLoadFile(fntFile);
    if (configuration == nullptr) {
        return;
    }
    // Reached once the new font is loaded; until here the label is unchanged.
    m_sFntFile = fntFile;
    configuration->retain();
    if (m_pConfiguration != nullptr) {
        m_pConfiguration->release();
    }
    m_pConfiguration = configuration;
    setTexture(CCTextureCache::sharedTextureCache()->addImage(m_pConfiguration->getAtlasName()));
    createFontChars();
}

// ---- colour and opacity ----

void CCLabelBMFont::setColor(const ccColor3B& color) {
    m_tDisplayedColor = m_tRealColor = color;
    if (!m_bCascadeColorEnabled) {
        return;
    }
    ccColor3B parentColor = {255, 255, 255};
    // No parent, or one without the protocol or with cascading off, counts as white, which changes
    // nothing.
    CCRGBAProtocol* parent = dynamic_cast<CCRGBAProtocol*>(m_pParent);
    if (parent != nullptr && parent->isCascadeColorEnabled()) {
        parentColor = parent->getDisplayedColor();
    }
    updateDisplayedColor(parentColor);
}

void CCLabelBMFont::setOpacity(GLubyte opacity) {
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    if (!m_bCascadeOpacityEnabled) {
        return;
    }
    GLubyte parentOpacity = 255;
    CCRGBAProtocol* parent = dynamic_cast<CCRGBAProtocol*>(m_pParent);
    if (parent != nullptr && parent->isCascadeOpacityEnabled()) {
        parentOpacity = parent->getDisplayedOpacity();
    }
    updateDisplayedOpacity(parentOpacity);
}

void CCLabelBMFont::setOpacityModifyRGB(bool modify) {
    m_bIsOpacityModifyRGB = modify;
    for (unsigned int i = 0; m_pChildren != nullptr && i < m_pChildren->count(); ++i) {
        if (CCRGBAProtocol* child = dynamic_cast<CCRGBAProtocol*>(m_pChildren->objectAtIndex(i))) {
            child->setOpacityModifyRGB(modify);
        }
    }
}

void CCLabelBMFont::updateDisplayedColor(const ccColor3B& parentColor) {
    // Computed from the real colour, so repeated calls do not darken it step by step: 200 under a
    // parent of 128 gives 100.
    m_tDisplayedColor.r = static_cast<GLubyte>(m_tRealColor.r * parentColor.r / 255.0);
    m_tDisplayedColor.g = static_cast<GLubyte>(m_tRealColor.g * parentColor.g / 255.0);
    m_tDisplayedColor.b = static_cast<GLubyte>(m_tRealColor.b * parentColor.b / 255.0);
    for (unsigned int i = 0; m_pChildren != nullptr && i < m_pChildren->count(); ++i) {
        if (CCRGBAProtocol* child = dynamic_cast<CCRGBAProtocol*>(m_pChildren->objectAtIndex(i))) {
            child->updateDisplayedColor(m_tDisplayedColor);
        }
    }
}

void CCLabelBMFont::updateDisplayedOpacity(GLubyte parentOpacity) {
    // An opacity of 128 under a parent of 128 gives 64.25, cut to 64.
    m_cDisplayedOpacity = static_cast<GLubyte>(m_cRealOpacity * parentOpacity / 255.0);
    for (unsigned int i = 0; m_pChildren != nullptr && i < m_pChildren->count(); ++i) {
        if (CCRGBAProtocol* child = dynamic_cast<CCRGBAProtocol*>(m_pChildren->objectAtIndex(i))) {
            child->updateDisplayedOpacity(m_cDisplayedOpacity);
        }
    }
}

}  // namespace stage2d

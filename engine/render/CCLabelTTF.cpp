/*
 * Shows a text as a sprite by rasterising the whole string into one texture. The create and
 * shorter initWithString overloads fill in defaults and end in the six-argument initWithString,
 * which stores the settings and passes the text to setString. The setters compare first and go on
 * only for a changed value; while the text is empty, a new setting just waits in its field.
 * updateTexture reads everything from those fields, so they have to be stored before it runs.
 */
#include "engine/render/CCLabelTTF.h"

#include "engine/foundation/CCString.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {

namespace {

// Texts and font names come from callers that may have none; a null one reads as empty.
const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

CCLabelTTF* CCLabelTTF::create() {
    return createInitialised<CCLabelTTF>([](CCLabelTTF* label) { return label->init(); });
}

// Centres the text, whereas the three-argument initWithString, which init() also goes through,
// aligns it left.
CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize) {
    return create(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment) {
    return create(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment) {
    return createInitialised<CCLabelTTF>([&](CCLabelTTF* label) {
        return label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    });
}

CCLabelTTF::CCLabelTTF() = default;

// The label owns the name string. The pointer is still null when no init has run, and deleting
// null does nothing.
CCLabelTTF::~CCLabelTTF() { delete m_pFontName; }

// The empty text equals the initial m_string, so a fresh label gets its settings here but renders
// nothing until setString brings a real text.
bool CCLabelTTF::init() { return initWithString("", "Helvetica", 12); }

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize) {
    return initWithString(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentLeft,
                          kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment) {
    return initWithString(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment) {
    if (!CCSprite::init()) {
        return false;
    }
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    m_tDimensions = CCSize(dimensions.width, dimensions.height);
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    delete m_pFontName;
    m_pFontName = new std::string(orEmpty(fontName));
    m_fFontSize = fontSize;
    // Comes last because it may rasterise at once, with the font, size, box and alignments stored
    // above.
    setString(string);
    return true;
}

const char* CCLabelTTF::description() {
    // A missing name is printed as empty because %s must not receive null. A size of 12 reads as
    // 12.0.
    return CCString::createWithFormat("<CCLabelTTF | FontName = %s, FontSize = %.1f>",
                                      m_pFontName != nullptr ? m_pFontName->c_str() : "",
                                      static_cast<double>(m_fFontSize))
        ->getCString();
}

void CCLabelTTF::setString(const char* label) {
    label = orEmpty(label);
    // Rasterising is the costly step, so an equal text stops here. Clearing a shown text counts as
    // a change and does go through updateTexture.
    if (m_string.compare(label) != 0) {
        m_string = label;
        updateTexture();
    }
}

const char* CCLabelTTF::getString() { return m_string.c_str(); }

void CCLabelTTF::setFontName(const char* fontName) {
    fontName = orEmpty(fontName);
    // This also covers a caller passing back the pointer from getFontName(): it compares equal and
    // returns before the delete below would free the characters it points to.
    if (m_pFontName != nullptr && m_pFontName->compare(fontName) == 0) {
        return;
    }
    delete m_pFontName;
    m_pFontName = new std::string(fontName);
    renderIfShowingText();
}

void CCLabelTTF::setFontSize(float fontSize) {
    if (fontSize == m_fFontSize) {
        return;
    }
    m_fFontSize = fontSize;
    renderIfShowingText();
}

void CCLabelTTF::setDimensions(const CCSize& dimensions) {
    if (dimensions.width == m_tDimensions.width && dimensions.height == m_tDimensions.height) {
        return;
    }
    m_tDimensions = dimensions;
    renderIfShowingText();
}

void CCLabelTTF::setHorizontalAlignment(CCTextAlignment alignment) {
    if (alignment == m_hAlignment) {
        return;
    }
    m_hAlignment = alignment;
    renderIfShowingText();
}

void CCLabelTTF::setVerticalAlignment(CCVerticalTextAlignment alignment) {
    if (alignment == m_vAlignment) {
        return;
    }
    m_vAlignment = alignment;
    renderIfShowingText();
}

// An empty label has nothing to render; the stored values apply with its next text.
void CCLabelTTF::renderIfShowingText() {
    if (!m_string.empty()) {
        updateTexture();
    }
}

bool CCLabelTTF::updateTexture() {
    CCTexture2D* texture = new CCTexture2D();
    CCDirector* director = CCDirector::sharedDirector();
    // Font size and box are multiplied by the content scale factor so the text is rasterised at
    // pixel resolution: at factor 2, size 12 in a 100 x 50 box becomes size 24 in 200 x 100.
    texture->initWithString(m_string.c_str(), m_pFontName != nullptr ? m_pFontName->c_str() : "",
                            m_fFontSize * director->getContentScaleFactor(),
                            CCSize(m_tDimensions.width * director->getContentScaleFactor(),
                                   m_tDimensions.height * director->getContentScaleFactor()),
                            m_hAlignment, m_vAlignment);
    setTexture(texture);
    // The sprite shows the whole texture, so the rectangle starts at zero and takes the texture's
    // size, which changes with the text. The size is read before this method gives up its own
    // reference.
    CCRect rect = CCRectZero;
    rect.size = texture->getContentSize();
    texture->release();  // the sprite holds the only reference now

    setTextureRect(rect);
    return true;
}

}  // namespace stage2d

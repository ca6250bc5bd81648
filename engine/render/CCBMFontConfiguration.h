// A bitmap font's descriptor (text form) parsed: glyph definitions, line height, kerning pairs, the page
// image's path and the set of character ids it defines; and the process-wide cache of parsed descriptors.
#ifndef QUELLANE_ENGINE_RENDER_CCBMFONTCONFIGURATION_H
#define QUELLANE_ENGINE_RENDER_CCBMFONTCONFIGURATION_H

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/foundation/CCGeometry.h"
#include "engine/foundation/CCObject.h"

namespace stage2d {

struct _BMFontDef {
    unsigned int charID = 0;
    CCRect rect;  // in the page image, texture pixels
    short xOffset = 0;
    short yOffset = 0;
    short xAdvance = 0;
};
typedef _BMFontDef ccBMFontDef;

struct _BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
typedef _BMFontPadding ccBMFontPadding;

// The kerning table's key: first in the high 16 bits, second in the low 16 bits, unsigned so that every
// 16-bit first is representable.
inline uint32_t ccBMFontKerningKey(unsigned int first, unsigned int second) {
    return ((first & 0xFFFFu) << 16) | (second & 0xFFFFu);
}

class CCBMFontConfiguration : public CCObject {
public:
    // Null when the descriptor cannot be read.
    static CCBMFontConfiguration* create(const char* fntFile);

    ~CCBMFontConfiguration() override;
    bool initWithFNTfile(const char* fntFile);
    const char* description();

    std::set<unsigned int>* getCharacterSet() const { return m_pCharacterSet; }
    const char* getAtlasName() const { return m_sAtlasName.c_str(); }
    void setAtlasName(const char* name) { m_sAtlasName = name; }
    int getCommonHeight() const { return m_nCommonHeight; }
    const ccBMFontPadding& getPadding() const { return m_tPadding; }
    // The glyph of a character, or null.
    const ccBMFontDef* fontDefFor(unsigned int charID) const;
    // The kerning of a pair, 0 when the font has none.
    int kerningAmount(unsigned int first, unsigned int second) const;
    size_t glyphEntryCount() const { return m_glyphs.size(); }
    size_t kerningEntryCount() const { return m_kerning.size(); }

    void purgeFontDefDictionary() { m_glyphs.clear(); }
    void purgeKerningDictionary() { m_kerning.clear(); }

private:
    // The character set of the descriptor (owned by the caller), or null when the file cannot be read.
    std::set<unsigned int>* parseConfigFile(const char* controlFile);
    void parseInfoArguments(const std::string& line);
    void parseCommonArguments(const std::string& line);
    void parseImageFileName(const std::string& line, const char* fntFile);
    bool parseCharacterDefinition(const std::string& line, ccBMFontDef* definition);
    void parseKerningEntry(const std::string& line);

    std::unordered_multimap<unsigned int, ccBMFontDef> m_glyphs;
    int m_nCommonHeight = 0;
    ccBMFontPadding m_tPadding;
    std::string m_sAtlasName;
    std::unordered_map<uint32_t, int> m_kerning;
    std::set<unsigned int>* m_pCharacterSet = nullptr;
};

// The configuration of a descriptor name, parsed once and then shared; null when it cannot be read.
CCBMFontConfiguration* FNTConfigLoadFile(const char* fntFile);
void FNTConfigRemoveCache();

}  // namespace stage2d

#endif

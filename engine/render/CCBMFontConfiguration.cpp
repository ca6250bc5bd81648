/*
 * Reads text font descriptors into glyph and kerning tables and caches the results by file name.
 * FNTConfigLoadFile looks in the cache first and otherwise has create build a configuration, whose
 * parseConfigFile walks the text line by line and sends each line to a parser chosen by its
 * opening words. Those parsers pull out "key=value" fields through valueText, readInteger and
 * readFloat, and a field that is missing or malformed makes them leave the stored data unchanged.
 * Text drawing code then asks fontDefFor and kerningAmount.
 */
#include "engine/render/CCBMFontConfiguration.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <limits>

#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCString.h"
#include "engine/platform/CCFileUtils.h"

namespace stage2d {

namespace {

CCDictionary* s_pConfigurations = nullptr;

// A line shorter than the prefix compares unequal, so empty lines need no test of their own.
bool startsWith(const std::string& line, const char* prefix) { return line.compare(0, strlen(prefix), prefix) == 0; }

// The value text of "key=value" at the key's first occurrence, up to the next space; false when the key is
// missing.
bool valueText(const std::string& line, const char* key, std::string* out) {
    const size_t at = line.find(key);
    if (at == std::string::npos) {
        return false;
    }
    const size_t start = at + strlen(key);
    // Stopping at a carriage return as well keeps the last value of a line clean in files with
    // CRLF line ends. For "first=65 second=86" and the key "first=", the value starts at 6 and
    // ends at 8, giving "65".
    const size_t end = line.find_first_of(" \t\r", start);
    *out = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

// A whole integer within [low, high]; descriptors are outside input, so anything else is refused.
bool readInteger(const std::string& line, const char* key, long low, long high, long* out) {
    std::string text;
    if (!valueText(line, key, &text) || text.empty()) {
        return false;
    }
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number. The errno test also matters where long is no wider than int:
    // an overflowing value is clamped to the limit there and would pass the range test.
    errno = 0;
    char* end = nullptr;
    const long value = strtol(text.c_str(), &end, 10);
    // The end test refuses trailing characters, so "12px" fails instead of reading as 12.
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        return false;
    }
    *out = value;
    return true;
}

bool readFloat(const std::string& line, const char* key, float* out) {
    std::string text;
    if (!valueText(line, key, &text) || text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const float value = strtof(text.c_str(), &end);
    // NaN is the one value that differs from itself, so the last test refuses it.
    if (errno != 0 || *end != '\0' || !(value == value)) {
        return false;
    }
    *out = value;
    return true;
}

// These bounds match the types that the parsed numbers are later cast to, so the casts cannot
// change a value.
const long kShortMin = std::numeric_limits<short>::min();
const long kShortMax = std::numeric_limits<short>::max();
const long kIntMin = std::numeric_limits<int>::min();
const long kIntMax = std::numeric_limits<int>::max();

}  // namespace

// The key is the name exactly as passed, not the resolved path, so two spellings of one file are
// loaded separately. A failed load is not stored, and the next call tries the file again.
CCBMFontConfiguration* FNTConfigLoadFile(const char* fntFile) {
    if (fntFile == nullptr) {
        return nullptr;
    }
    if (s_pConfigurations == nullptr) {
        s_pConfigurations = new CCDictionary();
    }
    CCBMFontConfiguration* configuration =
        static_cast<CCBMFontConfiguration*>(s_pConfigurations->objectForKey(fntFile));
    if (configuration == nullptr) {
        configuration = CCBMFontConfiguration::create(fntFile);
        if (configuration != nullptr) {
            s_pConfigurations->setObject(configuration, fntFile);
        }
    }
    return configuration;
}

void FNTConfigRemoveCache() {
    if (s_pConfigurations != nullptr) {
        s_pConfigurations->removeAllObjects();
        s_pConfigurations->release();
        // With the pointer back at null, the next FNTConfigLoadFile starts a new cache.
        s_pConfigurations = nullptr;
    }
}

CCBMFontConfiguration* CCBMFontConfiguration::create(const char* fntFile) {
    CCBMFontConfiguration* configuration = new CCBMFontConfiguration();
    if (!configuration->initWithFNTfile(fntFile)) {
        configuration->release();
        return nullptr;
    }
    configuration->autorelease();
    return configuration;
}

CCBMFontConfiguration::~CCBMFontConfiguration() { delete m_pCharacterSet; }

// The tables are emptied first because parsing fills them with emplace, which keeps an existing
// entry: without the clearing, glyphs from an earlier file would win over new ones. Pointers
// obtained from fontDefFor become invalid here.
bool CCBMFontConfiguration::initWithFNTfile(const char* fntFile) {
    m_glyphs.clear();
    m_kerning.clear();
    delete m_pCharacterSet;
    m_pCharacterSet = parseConfigFile(fntFile);
    return m_pCharacterSet != nullptr;
}

// The returned text belongs to the CCString made here, so a caller that wants to keep it must copy
// it.
const char* CCBMFontConfiguration::description() {
    return CCString::createWithFormat("<CCBMFontConfiguration = %08lX | Glphys:%d Kernings:%d | Image = %s>",
                                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)),
                                      static_cast<int>(m_glyphs.size()), static_cast<int>(m_kerning.size()),
                                      m_sAtlasName.c_str())
        ->getCString();
}

// Returns a pointer into m_glyphs, owned by this configuration, or null for a character the font
// lacks.
const ccBMFontDef* CCBMFontConfiguration::fontDefFor(unsigned int charID) const {
    auto found = m_glyphs.find(charID);
    return found == m_glyphs.end() ? nullptr : &found->second;
}

// The order of the pair matters, and a pair that is not listed has an amount of 0.
int CCBMFontConfiguration::kerningAmount(unsigned int first, unsigned int second) const {
    auto found = m_kerning.find(ccBMFontKerningKey(first, second));
    return found == m_kerning.end() ? 0 : found->second;
}

// Fills the member tables as it goes and returns a new set of the character ids, which the caller
// owns. Null means that no name was given or the file could not be read; a readable file without
// glyphs yields an empty set.
std::set<unsigned int>* CCBMFontConfiguration::parseConfigFile(const char* controlFile) {
    if (controlFile == nullptr) {
        return nullptr;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(controlFile);
    CCString* contents = CCString::createWithContentsOfFile(fullPath.c_str());
    if (contents == nullptr) {
        return nullptr;
    }
    std::set<unsigned int>* characterSet = new std::set<unsigned int>();
    const std::string text = contents->getCString();
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A last line without a newline moves start to the end of the text and so finishes the
        // loop. With "ab\ncd", start goes from 0 to 3 and then to 5, the size.
        start = end == std::string::npos ? text.size() : end + 1;
        if (startsWith(line, "info face")) {
            parseInfoArguments(line);
        } else if (startsWith(line, "common lineHeight")) {
            parseCommonArguments(line);
        } else if (startsWith(line, "page id")) {
            parseImageFileName(line, controlFile);
        } else if (startsWith(line, "chars c")) {
            // the glyph count: not needed
        } else if (startsWith(line, "char")) {
            ccBMFontDef definition;
            if (parseCharacterDefinition(line, &definition)) {
                // When an id occurs twice, the first definition is kept.
                m_glyphs.emplace(definition.charID, definition);
                characterSet->insert(definition.charID);
            }
        } else if (startsWith(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
    return characterSet;
}

// Takes the four paddings in the order top, right, bottom, left, so "padding=1,2,3,4" sets right
// to 2 and left to 4. Unless all four numbers are read, the old padding stays.
void CCBMFontConfiguration::parseInfoArguments(const std::string& line) {
    std::string text;
    if (!valueText(line, "padding=", &text)) {
        return;
    }
    int values[4];
    if (sscanf(text.c_str(), "%d,%d,%d,%d", &values[0], &values[1], &values[2], &values[3]) == 4) {
        m_tPadding.top = values[0];
        m_tPadding.right = values[1];
        m_tPadding.bottom = values[2];
        m_tPadding.left = values[3];
    }
}

void CCBMFontConfiguration::parseCommonArguments(const std::string& line) {
    long height = 0;
    if (readInteger(line, "lineHeight=", kIntMin, kIntMax, &height)) {
        m_nCommonHeight = static_cast<int>(height);
    }
}

// Takes the first quoted text on the line as the image name and resolves it relative to the
// descriptor. In page id=0 file="font.png" the quotes are at 15 and 24, so 8 characters are taken
// from 16. With several page lines, the last one that has a quoted name sets the atlas.
void CCBMFontConfiguration::parseImageFileName(const std::string& line, const char* fntFile) {
    const size_t open = line.find('"');
    const size_t close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
    if (close == std::string::npos) {
        return;
    }
    const std::string name = line.substr(open + 1, close - open - 1);
    m_sAtlasName = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(name.c_str(), fntFile);
}

// Accepts a glyph only when all eight fields are valid, and writes to the definition only then.
// The fields may stand in any order, and "x=" does not match "xoffset=" because the equals sign
// must follow at once. An xoffset of 40000 exceeds the short limit of 32767 and drops the whole
// glyph.
bool CCBMFontConfiguration::parseCharacterDefinition(const std::string& line, ccBMFontDef* definition) {
    long id = 0;
    long xOffset = 0;
    long yOffset = 0;
    long xAdvance = 0;
    CCRect rect;
    if (!readInteger(line, "id=", 0, 0xFFFFFFFFL, &id) || !readFloat(line, "x=", &rect.origin.x) ||
        !readFloat(line, "y=", &rect.origin.y) || !readFloat(line, "width=", &rect.size.width) ||
        !readFloat(line, "height=", &rect.size.height) ||
        !readInteger(line, "xoffset=", kShortMin, kShortMax, &xOffset) ||
        !readInteger(line, "yoffset=", kShortMin, kShortMax, &yOffset) ||
        !readInteger(line, "xadvance=", kShortMin, kShortMax, &xAdvance)) {
        return false;
    }
    definition->charID = static_cast<unsigned int>(id);
    definition->rect = rect;
    definition->xOffset = static_cast<short>(xOffset);
    definition->yOffset = static_cast<short>(yOffset);
    definition->xAdvance = static_cast<short>(xAdvance);
    return true;
}

// Both ids must fit in 16 bits, so a pair with a character above 65535 is dropped. For a repeated
// pair the first amount is kept.
void CCBMFontConfiguration::parseKerningEntry(const std::string& line) {
    long first = 0;
    long second = 0;
    long amount = 0;
    if (!readInteger(line, "first=", 0, 0xFFFF, &first) || !readInteger(line, "second=", 0, 0xFFFF, &second) ||
        !readInteger(line, "amount=", kIntMin, kIntMax, &amount)) {
        return;
    }
    m_kerning.emplace(ccBMFontKerningKey(static_cast<unsigned int>(first), static_cast<unsigned int>(second)),
                      static_cast<int>(amount));
}

}  // namespace stage2d

/*
 * Wraps a std::string as a reference-counted object and builds it from text, raw bytes or printf
 * formats. The static factories here return autoreleased strings, which a caller must retain to
 * keep, while copyWithZone() returns one the caller owns. Both formatting entry points end in
 * initWithFormatAndValist(), which works in a temporary heap buffer.
 */
#include "engine/foundation/CCString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace stage2d {

namespace {
const size_t kMaxFormattedLength = 1024 * 100;
}

CCString::CCString() {}

// A null text is taken as empty rather than crashing.
CCString::CCString(const char* str) : m_sString(str ? str : "") {}

CCString::CCString(const std::string& str) : m_sString(str) {}

CCString::CCString(const CCString& str) : CCObject(), m_sString(str.m_sString) {}

CCString::~CCString() { m_sString.clear(); }

CCString& CCString::operator=(const CCString& other)
{
    // Only the text is assigned; the id and the reference count belong to each object and stay.
    m_sString = other.m_sString;
    return *this;
}

CCString* CCString::create(const std::string& str)
{
    CCString* s = new CCString(str);
    s->autorelease();
    return s;
}

CCString* CCString::createWithFormat(const char* format, ...)
{
    CCString* s = CCString::create("");
    va_list ap;
    va_start(ap, format);
    s->initWithFormatAndValist(format, ap);
    va_end(ap);
    return s;
}

CCString* CCString::createWithData(const unsigned char* pData, unsigned long nLen)
{
    if (!pData)
        return nullptr;
    // One byte more than the data, for the terminator that the input need not have. A length of 0
    // thus gives an empty string.
    char* buffer = static_cast<char*>(std::malloc(nLen + 1));
    if (!buffer)
        return nullptr;
    if (nLen > 0)
        std::memcpy(buffer, pData, nLen);
    buffer[nLen] = '\0';
    // The buffer converts as a C string, so the bytes a, b, 0, c give "ab".
    CCString* s = CCString::create(buffer);
    std::free(buffer);
    return s;
}

bool CCString::initWithFormat(const char* format, ...)
{
    // Cleared first, so a failed format leaves the text empty; calling initWithFormatAndValist()
    // directly keeps the old text on failure.
    m_sString.clear();
    va_list ap;
    va_start(ap, format);
    bool ok = initWithFormatAndValist(format, ap);
    va_end(ap);
    return ok;
}

bool CCString::initWithFormatAndValist(const char* format, va_list ap)
{
    char* buffer = static_cast<char*>(std::malloc(kMaxFormattedLength));
    if (!buffer)
        return false;
    int written = std::vsnprintf(buffer, kMaxFormattedLength, format, ap);
    // vsnprintf returns the full length the text needed, even when it was cut, and a negative
    // value on an error. Truncated output therefore counts as success.
    bool ok = written >= 0;
    if (ok)
        m_sString = buffer;  // cut to the buffer, always terminated
    std::free(buffer);
    return ok;
}

const char* CCString::getCString() const { return m_sString.c_str(); }

unsigned int CCString::length() const { return static_cast<unsigned int>(m_sString.length()); }

// Stops at the first zero byte, unlike isEqual(), which compares the whole text. other must not be
// null.
int CCString::compare(const char* other) const { return std::strcmp(getCString(), other); }

int CCString::intValue() const { return m_sString.empty() ? 0 : std::atoi(m_sString.c_str()); }

unsigned int CCString::uintValue() const
{
    return m_sString.empty() ? 0u : static_cast<unsigned int>(std::atoi(m_sString.c_str()));
}

float CCString::floatValue() const
{
    return m_sString.empty() ? 0.0f : static_cast<float>(std::atof(m_sString.c_str()));
}

double CCString::doubleValue() const { return m_sString.empty() ? 0.0 : std::atof(m_sString.c_str()); }

bool CCString::boolValue() const
{
    // The match is exact, so "0.0" and "False" are true.
    return !(m_sString.empty() || m_sString == "0" || m_sString == "false");
}

CCObject* CCString::copyWithZone(CCZone*) { return new CCString(m_sString); }

bool CCString::isEqual(const CCObject* pObject)
{
    // The cast gives null for a null pointer or an object of another class, and both compare
    // unequal.
    const CCString* other = dynamic_cast<const CCString*>(pObject);
    return other && other->m_sString == m_sString;
}

}  // namespace stage2d

#ifndef QUELLANE_ENGINE_FOUNDATION_CCSTRING_H
#define QUELLANE_ENGINE_FOUNDATION_CCSTRING_H

#include "engine/foundation/CCObject.h"

#include <cstdarg>
#include <string>

namespace stage2d {

// The engine's reference-counted text: any bytes, length in bytes (UTF-8 in practice).
class CCString : public CCObject {
public:
    CCString();
    explicit CCString(const char* str);
    explicit CCString(const std::string& str);
    CCString(const CCString& str);
    ~CCString() override;

    CCString& operator=(const CCString& other);

    static CCString* create(const std::string& str);
    // Formats at most 102399 bytes; the string is returned (empty) even when formatting fails.
    static CCString* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The bytes up to the first zero byte (or all of them); null for a null pointer.
    static CCString* createWithData(const unsigned char* pData, unsigned long nLen);
    // The whole file read through the file utilities (text up to its first zero byte); null when it cannot
    // be read.
    static CCString* createWithContentsOfFile(const char* pszFileName);

    bool initWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool initWithFormatAndValist(const char* format, va_list ap) __attribute__((format(printf, 2, 0)));

    const char* getCString() const;
    unsigned int length() const;
    int compare(const char* other) const;

    // Conversions of the text as the C library reads numbers: leading digits count, anything else gives 0.
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False for the empty text, "0" and "false"; true for any other text.
    bool boolValue() const;

    CCObject* copyWithZone(CCZone* pZone) override;
    bool isEqual(const CCObject* pObject) override;

    std::string m_sString;
};

}  // namespace stage2d

#endif

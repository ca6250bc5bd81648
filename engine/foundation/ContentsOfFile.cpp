// The container and string factories that read files through the engine's file utilities.
#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCString.h"
#include "engine/platform/CCFileUtils.h"

namespace stage2d {

// Does not touch the autorelease pool, which belongs to the main thread; the caller owns the
// result and must release it. A null name is passed on as an empty one.
CCArray* CCArray::createWithContentsOfFileThreadSafe(const char* pFileName)
{
    return CCFileUtils::sharedFileUtils()->createCCArrayWithContentsOfFile(pFileName ? pFileName : "");
}

CCArray* CCArray::createWithContentsOfFile(const char* pFileName)
{
    CCArray* array = createWithContentsOfFileThreadSafe(pFileName);
    // A null result passes straight through; an array's reference goes to the current pool, so
    // this variant is for the main thread.
    if (array)
        array->autorelease();
    return array;
}

CCDictionary* CCDictionary::createWithContentsOfFileThreadSafe(const char* pFileName)
{
    return CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(pFileName ? pFileName : "");
}

CCDictionary* CCDictionary::createWithContentsOfFile(const char* pFileName)
{
    CCDictionary* dict = createWithContentsOfFileThreadSafe(pFileName);
    if (dict)
        dict->autorelease();
    return dict;
}

CCString* CCString::createWithContentsOfFile(const char* pszFileName)
{
    // Here a null name ends the call instead of becoming an empty one.
    if (!pszFileName)
        return nullptr;
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(pszFileName, "rb", &size);
    if (!data)
        return nullptr;
    CCString* s = CCString::createWithData(data, size);
    // createWithData() has copied the bytes, so the file buffer can go.
    delete[] data;
    return s;
}

}  // namespace stage2d

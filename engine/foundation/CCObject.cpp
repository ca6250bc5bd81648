#include "engine/foundation/CCObject.h"

#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/foundation/CCScriptSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace stage2d {

CCObject* CCCopying::copyWithZone(CCZone*) { return nullptr; }

CCObject::CCObject() : m_uID(0), m_nScriptID(0), m_uReference(1), m_uAutoReleaseCount(0)
{
    // Atomic because a loader thread may make objects of its own (never sharing them while it counts).
    static std::atomic<unsigned int> uObjectCount{0};
    m_uID = ++uObjectCount;
}

CCObject::~CCObject()
{
    // An object deleted while a pool still holds entries for it is taken out, so the drain never touches it.
    if (m_uAutoReleaseCount > 0)
        CCPoolManager::sharedPoolManager()->removeObject(this);

    CCScriptEngineProtocol* engine = CCScriptEngineManager::installedEngine();
    if (engine && (m_nScriptID != 0 || engine->scriptKind() == kScriptTypeJavascript))
        engine->objectDestroyed(this);
}

bool CCObject::isEqual(const CCObject* pObject) { return this == pObject; }

void CCObject::update(float) {}

void CCObject::retain() { ++m_uReference; }

void CCObject::release()
{
    if (m_uReference == 0) {
        std::fprintf(stderr, "CCObject::release: object %u released with a reference count of 0\n", m_uID);
        std::abort();
    }
    if (--m_uReference == 0)
        delete this;
}

CCObject* CCObject::autorelease()
{
    CCPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

CCObject* CCObject::copy() { return copyWithZone(nullptr); }

bool CCObject::isSingleReference() const { return m_uReference == 1; }

unsigned int CCObject::retainCount() const { return m_uReference; }

}  // namespace stage2d

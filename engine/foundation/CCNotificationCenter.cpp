/*
 * Delivers named notifications to registered target and selector pairs, and then to an optional
 * script handler. Each registration is a CCNotificationObserver owned by the centre's array, while
 * the target and the filter object inside it are plain pointers without a retain, so a target has
 * to be unregistered before it dies. Posting walks a snapshot of the array but checks the live
 * array before each call, which lets handlers change the registrations while a post is running.
 */
#include "engine/foundation/CCNotificationCenter.h"

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCScriptSupport.h"

#include <cstring>

namespace stage2d {

namespace {
CCNotificationCenter* s_sharedNotifCenter = nullptr;
}

// ---- observer ----

CCNotificationObserver::CCNotificationObserver(CCObject* target, SEL_CallFuncO selector, const char* name,
                                               CCObject* obj)
    : m_target(target), m_selector(selector), m_name(nullptr), m_object(obj)
{
    // The name is copied, so the caller's buffer may go away afterwards; null becomes an empty
    // string. The trailing () zeroes the array, which supplies the terminator that memcpy does not
    // copy.
    const char* text = name ? name : "";
    size_t length = std::strlen(text);
    m_name = new char[length + 1]();
    std::memcpy(m_name, text, length);
}

CCNotificationObserver::~CCNotificationObserver() { delete[] m_name; }

void CCNotificationObserver::performSelector(CCObject* obj)
{
    if (!m_target || !m_selector)
        return;
    (m_target->*m_selector)(obj ? obj : m_object);
}

CCObject* CCNotificationObserver::getTarget() { return m_target; }

SEL_CallFuncO CCNotificationObserver::getSelector() { return m_selector; }

const char* CCNotificationObserver::getName() { return m_name; }

CCObject* CCNotificationObserver::getObject() { return m_object; }

// ---- centre ----

CCNotificationCenter::CCNotificationCenter() : m_observers(new CCArray(3)), m_scriptHandler(0) {}

CCNotificationCenter::~CCNotificationCenter()
{
    // Gives the script handler back to the engine while the centre is still whole.
    unregisterScriptObserver();
    m_observers->release();
}

CCNotificationCenter* CCNotificationCenter::sharedNotificationCenter()
{
    if (!s_sharedNotifCenter)
        s_sharedNotifCenter = new CCNotificationCenter();
    return s_sharedNotifCenter;
}

void CCNotificationCenter::purgeNotificationCenter()
{
    if (!s_sharedNotifCenter)
        return;
    CCNotificationCenter* center = s_sharedNotifCenter;
    // Cleared before the release, so a call to sharedNotificationCenter from a destructor running
    // below makes a new centre instead of returning the dying one.
    s_sharedNotifCenter = nullptr;
    center->release();
}

bool CCNotificationCenter::observerExisted(CCObject* target, const char* name)
{
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_observers, object)
    {
        auto* observer = static_cast<CCNotificationObserver*>(object);
        // Target and name alone identify a registration; selector and filter object play no part.
        // The name must not be null here, as strcmp reads it.
        if (std::strcmp(observer->getName(), name) == 0 && observer->getTarget() == target)
            return true;
    }
    return false;
}

void CCNotificationCenter::addObserver(CCObject* target, SEL_CallFuncO selector, const char* name, CCObject* obj)
{
    // A second registration of the same target and name is ignored even with another selector or
    // object: the first one stays in force.
    if (!name || observerExisted(target, name))
        return;
    CCNotificationObserver* observer = new CCNotificationObserver(target, selector, name, obj);
    m_observers->addObject(observer);
    observer->release();  // the observer list holds the only reference
}

void CCNotificationCenter::removeObserver(CCObject* target, const char* name)
{
    if (!name)
        return;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_observers, object)
    {
        auto* observer = static_cast<CCNotificationObserver*>(object);
        if (std::strcmp(observer->getName(), name) == 0 && observer->getTarget() == target) {
            m_observers->removeObject(observer);
            // Leaves at once, as the array being walked has just changed. addObserver refuses
            // duplicates, so there is no second match to look for.
            return;
        }
    }
}

int CCNotificationCenter::removeAllObservers(CCObject* target)
{
    // Matches are collected first, so the observer array is not changed while it is walked.
    CCArray* toRemove = new CCArray();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_observers, object)
    {
        if (static_cast<CCNotificationObserver*>(object)->getTarget() == target)
            toRemove->addObject(object);
    }
    m_observers->removeObjectsInArray(toRemove);
    int removed = static_cast<int>(toRemove->count());
    toRemove->release();
    return removed;
}

void CCNotificationCenter::postNotification(const char* name, CCObject* object)
{
    if (!name)
        return;
    // A snapshot, so handlers may add or remove observers; it also keeps a removed observer alive until its
    // call is over. Released here rather than autoreleased: a post may come before any pool exists.
    CCArray* snapshot = new CCArray(m_observers->count());
    snapshot->addObjectsFromArray(m_observers);
    CCObject* item = nullptr;
    CCARRAY_FOREACH(snapshot, item)
    {
        auto* observer = static_cast<CCNotificationObserver*>(item);
        if (std::strcmp(name, observer->getName()) != 0)
            continue;
        // An observer that an earlier handler of this post removed is skipped: its target may be gone (a
        // destructor that unregisters its target is the usual way to stop listening).
        if (!m_observers->containsObject(observer))
            continue;
        // A null on either side matches everything. An observer registered for object A is called
        // for a post with A or with null, but not for one with B.
        CCObject* wanted = observer->getObject();
        if (wanted == object || wanted == nullptr || object == nullptr)
            observer->performSelector(object);
    }
    snapshot->release();

    // Runs once per post, after the native observers and even if none matched. The engine is given
    // the name but not the posted object.
    if (m_scriptHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->notificationPosted(this, name);
    }
}

void CCNotificationCenter::postNotification(const char* name) { postNotification(name, nullptr); }

void CCNotificationCenter::registerScriptObserver(int handler)
{
    // There is room for one handler, so the previous one is released before its number is
    // overwritten.
    unregisterScriptObserver();
    m_scriptHandler = handler;
}

void CCNotificationCenter::unregisterScriptObserver()
{
    if (m_scriptHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->releaseHandler(m_scriptHandler);
    }
    // 0 means no handler; resetting it keeps a second call, such as the one from the destructor,
    // from releasing the same handler again.
    m_scriptHandler = 0;
}

unsigned int CCNotificationCenter::observerCount() const { return m_observers->count(); }

}  // namespace stage2d

#ifndef QUELLANE_ENGINE_FOUNDATION_CCOBJECT_H
#define QUELLANE_ENGINE_FOUNDATION_CCOBJECT_H

namespace stage2d {

class CCObject;
class CCNode;

// The copy-zone record: carries the object that a subclass already made when a copy walks up the class chain.
// The zone does not own it.
class CCZone {
public:
    explicit CCZone(CCObject* pObject = nullptr) : m_pCopyObject(pObject) {}
    CCObject* m_pCopyObject;
};

// The copy interface. The base makes no copy.
class CCCopying {
public:
    virtual CCObject* copyWithZone(CCZone* pZone);
};

// The reference-counted root of every engine object. Counts are plain integers: engine objects belong to the
// main thread (the one that runs the frame loop); other threads must not retain, release or autorelease them.
class CCObject : public CCCopying {
public:
    CCObject();
    virtual ~CCObject();

    // Identity; strings compare their text.
    virtual bool isEqual(const CCObject* pObject);
    // The per-frame hook of objects scheduled for updates.
    virtual void update(float dt);

    void retain();
    // Deletes the object when the count reaches 0. Releasing an object whose count is already 0 is a
    // programming error and stops the program.
    void release();
    // Hands the caller's reference to the current autorelease pool; returns this object.
    CCObject* autorelease();
    // A new object owned by the caller (not autoreleased), or null for a class without copy support.
    CCObject* copy();
    bool isSingleReference() const;
    unsigned int retainCount() const;

    unsigned int m_uID;                // from a process-wide counter; the first object made has id 1
    int m_nScriptID;                   // only a script engine would set it
    unsigned int m_uReference;         // 1 at construction
    unsigned int m_uAutoReleaseCount;  // entries that pools hold for this object and have not drained
};

// Member selectors: a pointer to a member function of CCObject or of a class derived from it, always used
// with a target object of that class.
typedef void (CCObject::*SEL_SCHEDULE)(float);
typedef void (CCObject::*SEL_CallFunc)();
typedef void (CCObject::*SEL_CallFuncN)(CCNode*);
typedef void (CCObject::*SEL_CallFuncND)(CCNode*, void*);
typedef void (CCObject::*SEL_CallFuncO)(CCObject*);
typedef void (CCObject::*SEL_CCControlHandler)(CCObject*, unsigned int);

typedef SEL_SCHEDULE ScheduleSelector;
typedef SEL_CallFunc CallFuncSelector;
typedef SEL_CallFuncN CallFuncNSelector;
typedef SEL_CallFuncND CallFuncNDSelector;
typedef SEL_CallFuncO ObjectSelector;
typedef SEL_CCControlHandler ControlEventSelector;

#define schedule_selector(_SELECTOR) static_cast<stage2d::SEL_SCHEDULE>(&_SELECTOR)
#define callfunc_selector(_SELECTOR) static_cast<stage2d::SEL_CallFunc>(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) static_cast<stage2d::SEL_CallFuncN>(&_SELECTOR)
#define callfuncND_selector(_SELECTOR) static_cast<stage2d::SEL_CallFuncND>(&_SELECTOR)
#define callfuncO_selector(_SELECTOR) static_cast<stage2d::SEL_CallFuncO>(&_SELECTOR)
#define cccontrol_selector(_SELECTOR) static_cast<stage2d::SEL_CCControlHandler>(&_SELECTOR)

}  // namespace stage2d

#endif

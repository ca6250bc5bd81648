// The engine's clock-driven dispatcher: per-frame updates ordered by priority, then timers, once a frame.
#ifndef QUELLANE_ENGINE_SCENE_CCSCHEDULER_H
#define QUELLANE_ENGINE_SCENE_CCSCHEDULER_H

#include <climits>
#include <vector>

#include "engine/scene/PointerKeyedTable.h"
#include "engine/scene/SceneFoundation.h"

namespace stage2d {

class CCScheduler;

// Repeat count with which a timer fires until it is unscheduled.
constexpr unsigned int kScheduleRepeatForever = 0xFFFFFFFEu;
// The lowest priority value: the action manager runs at it, and unscheduleAll/pauseAllTargets reach every
// registration with it.
constexpr int kSchedulePrioritySystem = INT_MIN;

class CCTimer : public CCObject {
public:
    CCTimer();

    static CCTimer* timerWithTarget(CCObject* target, ScheduleSelector selector);
    static CCTimer* timerWithTarget(CCObject* target, ScheduleSelector selector, float seconds);
    static CCTimer* timerWithScriptHandler(int handler, float seconds);

    bool initWithTarget(CCObject* target, ScheduleSelector selector);
    bool initWithTarget(CCObject* target, ScheduleSelector selector, float seconds, unsigned int repeat,
                        float delay);
    bool initWithScriptHandler(int handler, float seconds);

    float getInterval() const { return m_fInterval; }
    void setInterval(float seconds) { m_fInterval = seconds; }
    ScheduleSelector getSelector() const { return m_pfnSelector; }
    int getScriptHandler() const { return m_nScriptHandler; }
    CCObject* getTarget() const { return m_pTarget; }

    // The scheduler that holds this timer; a timer that has run its course unschedules itself there.
    CCScheduler* getOwner() const { return m_pOwner; }
    void setOwner(CCScheduler* owner) { m_pOwner = owner; }

    void update(float dt) override;
    // How many times the timer has fired (called its selector).
    unsigned int timesFired() const { return m_uTimesFired; }

private:
    void fire(float seconds);

    CCObject* m_pTarget = nullptr;
    float m_fElapsed = -1.0f;
    bool m_bRunForever = false;
    bool m_bUseDelay = false;
    unsigned int m_uTimesExecuted = 0;
    unsigned int m_uRepeat = 0;
    float m_fDelay = 0.0f;
    float m_fInterval = 0.0f;
    ScheduleSelector m_pfnSelector = nullptr;
    int m_nScriptHandler = 0;
    CCScheduler* m_pOwner = nullptr;
    unsigned int m_uTimesFired = 0;
};

// One registration for per-frame updates: a node of one of the three priority lists.
struct _listEntry {
    _listEntry* prev;
    _listEntry* next;
    CCObject* target;
    int priority;
    bool paused;
    bool markedForDeletion;
};

// Index record of an update registration; holds one reference on the target.
struct _updateHashEntry {
    _listEntry** list;
    _listEntry* entry;
    CCObject* target;
    _updateHashEntry* tablePrev;
    _updateHashEntry* tableNext;
};

// The timers of one target; holds one reference on the target and one on each timer.
struct _hashSelectorEntry {
    std::vector<CCTimer*> timers;
    CCObject* target;
    unsigned int timerIndex;
    CCTimer* currentTimer;
    bool currentTimerSalvaged;
    bool paused;
    _hashSelectorEntry* tablePrev;
    _hashSelectorEntry* tableNext;
};

class CCScheduler : public CCObject {
public:
    CCScheduler();
    ~CCScheduler() override;

    float getTimeScale() const { return m_fTimeScale; }
    void setTimeScale(float scale) { m_fTimeScale = scale; }

    void update(float dt) override;

    void scheduleSelector(ScheduleSelector selector, CCObject* target, float interval, unsigned int repeat,
                          float delay, bool paused);
    void scheduleSelector(ScheduleSelector selector, CCObject* target, float interval, bool paused);
    void unscheduleSelector(ScheduleSelector selector, CCObject* target);

    void scheduleUpdateForTarget(CCObject* target, int priority, bool paused);
    void unscheduleUpdateForTarget(const CCObject* target);

    void unscheduleAllForTarget(CCObject* target);
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int minPriority);

    void pauseTarget(CCObject* target);
    void resumeTarget(CCObject* target);
    bool isTargetPaused(CCObject* target);
    CCSet* pauseAllTargets();
    CCSet* pauseAllTargetsWithMinPriority(int minPriority);
    void resumeTargets(CCSet* targets);

    // Script timers (inert in this program: no script engine is installed). Returns the entry's id.
    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    // Marks the entry for removal at the next tick.
    void unscheduleScriptEntry(unsigned int scheduleScriptEntryID);

    // How many update calls and timer firings the scheduler has made so far. Updates of an action manager are
    // left out: it counts the actions it steps itself (CCActionManager::stepsRun), and with none it does nothing.
    unsigned long callbacksRun() const { return m_uCallbacksRun; }
    // False when an update would call nothing: no update registration but those of action managers, no timer
    // and no script entry that is not paused.
    bool hasCallbacksToRun() const;

    // Inspection, for callers that must know whether something is registered.
    bool isScheduledForUpdate(const CCObject* target) const;
    unsigned int timerCountForTarget(const CCObject* target) const;

private:
    void priorityIn(_listEntry** list, CCObject* target, int priority, bool paused);
    void appendIn(_listEntry** list, CCObject* target, bool paused);
    void removeUpdateFromHash(_updateHashEntry* element);
    void removeHashElement(_hashSelectorEntry* element);
    void removeTimerAt(_hashSelectorEntry* element, unsigned int index);

    float m_fTimeScale = 1.0f;
    _listEntry* m_pUpdatesNegList = nullptr;
    _listEntry* m_pUpdates0List = nullptr;
    _listEntry* m_pUpdatesPosList = nullptr;
    PointerKeyedTable<_updateHashEntry> m_updateHash;
    PointerKeyedTable<_hashSelectorEntry> m_timerHash;
    _hashSelectorEntry* m_pCurrentTarget = nullptr;
    bool m_bCurrentTargetSalvaged = false;
    bool m_bUpdateHashLocked = false;
    CCArray* m_pScriptHandlerEntries = nullptr;
    unsigned long m_uCallbacksRun = 0;
};

}  // namespace stage2d

#endif

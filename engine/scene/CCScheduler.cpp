/*
 * Runs timed callbacks. Each tick, CCScheduler::update scales dt, calls the update targets from
 * negative to positive priority, then the interval timers of each target, then the script entries.
 * Two hash tables find a target's records, and each record holds one reference on its target until
 * it is removed. Callbacks may unschedule anything while the tick is walking these structures, so
 * some removals wait: update entries are marked and swept at the end, and the running timer and
 * its target's record are kept until the walk has finished with them.
 */
#include "engine/scene/CCScheduler.h"

#include "engine/foundation/CCScriptSupport.h"
#include "engine/scene/CCActionManager.h"

namespace stage2d {

// ---- CCTimer ----

CCTimer::CCTimer() = default;

CCTimer* CCTimer::timerWithTarget(CCObject* target, ScheduleSelector selector) {
    return timerWithTarget(target, selector, 0.0f);
}

// The creation reference is handed to the autorelease pool, so a caller that keeps the timer must
// retain it.
CCTimer* CCTimer::timerWithTarget(CCObject* target, ScheduleSelector selector, float seconds) {
    CCTimer* timer = new CCTimer();
    timer->initWithTarget(target, selector, seconds, kScheduleRepeatForever, 0.0f);
    timer->autorelease();
    return timer;
}

CCTimer* CCTimer::timerWithScriptHandler(int handler, float seconds) {
    CCTimer* timer = new CCTimer();
    timer->initWithScriptHandler(handler, seconds);
    timer->autorelease();
    return timer;
}

bool CCTimer::initWithTarget(CCObject* target, ScheduleSelector selector) {
    return initWithTarget(target, selector, 0.0f, kScheduleRepeatForever, 0.0f);
}

bool CCTimer::initWithTarget(CCObject* target, ScheduleSelector selector, float seconds, unsigned int repeat,
                             float delay) {
    m_pTarget = target;
    m_pfnSelector = selector;
    m_fInterval = seconds;
    m_fDelay = delay;
    m_uRepeat = repeat;
    m_fElapsed = -1.0f;
    m_bUseDelay = delay > 0.0f;
    m_bRunForever = repeat == kScheduleRepeatForever;
    return true;
}

bool CCTimer::initWithScriptHandler(int handler, float seconds) {
    m_nScriptHandler = handler;
    m_fElapsed = -1.0f;
    m_fInterval = seconds;
    return true;
}

void CCTimer::fire(float seconds) {
    // Counts every firing, including those of timers that run forever. The scheduler compares this
    // count before and after an update to learn whether a callback ran, while m_uTimesExecuted
    // serves the repeat limit.
    ++m_uTimesFired;
    if (m_pTarget && m_pfnSelector) (m_pTarget->*m_pfnSelector)(seconds);
    // No script engine is installed in this program, so a script handler has nobody to call.
}

void CCTimer::update(float dt) {
    // The value -1 marks a timer that has not started. Its first update only arms it and discards
    // that dt: with an interval of 1 and steps of 0.5, it fires on the third update, not the
    // second.
    if (m_fElapsed == -1.0f) {
        m_fElapsed = 0.0f;
        m_uTimesExecuted = 0;
        return;
    }
    if (m_bRunForever && !m_bUseDelay) {
        m_fElapsed += dt;
        // Fires at most once per update, however many intervals dt spans, and drops the excess.
        // With an interval of 1 and steps of 0.4 it fires at 1.2 and counts again from 0, not from
        // 0.2.
        if (m_fElapsed >= m_fInterval) {
            fire(m_fElapsed);
            m_fElapsed = 0.0f;
        }
        return;
    }
    m_fElapsed += dt;
    if (m_bUseDelay) {
        // The first call comes after the delay instead of the interval. Time beyond the delay
        // counts towards the next interval: with a delay of 2 and steps of 0.75 it fires at 2.25
        // and carries on from 0.25.
        if (m_fElapsed >= m_fDelay) {
            fire(m_fElapsed);
            m_fElapsed -= m_fDelay;
            m_uTimesExecuted += 1;
            m_bUseDelay = false;
        }
    } else if (m_fElapsed >= m_fInterval) {
        fire(m_fElapsed);
        m_fElapsed = 0.0f;
        m_uTimesExecuted += 1;
    }
    // A timer that ran its course leaves the scheduler that holds it, whichever scheduler is the director's.
    if (!m_bRunForever && m_uTimesExecuted > m_uRepeat && m_pOwner) {
        // With a repeat of 2 this is reached after the third call, when 3 exceeds 2. The call
        // drops the scheduler's reference to this timer, which lives on until update returns only
        // because removeTimerAt retains the running timer.
        m_pOwner->unscheduleSelector(m_pfnSelector, m_pTarget);
    }
}

// ---- CCScheduler ----

CCScheduler::CCScheduler() = default;

// Clearing the records releases the references they hold on their targets.
CCScheduler::~CCScheduler() {
    unscheduleAll();
    if (m_pScriptHandlerEntries) m_pScriptHandlerEntries->release();
}

unsigned int CCScheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused) {
    CCSchedulerScriptHandlerEntry* entry =
        CCSchedulerScriptHandlerEntry::create(static_cast<int>(handler), interval, paused);
    if (!m_pScriptHandlerEntries) {
        m_pScriptHandlerEntries = CCArray::createWithCapacity(20);
        // The scheduler holds its own reference to the array, which the destructor gives back.
        m_pScriptHandlerEntries->retain();
    }
    m_pScriptHandlerEntries->addObject(entry);
    return static_cast<unsigned int>(entry->getEntryId());
}

void CCScheduler::unscheduleScriptEntry(unsigned int scheduleScriptEntryID) {
    if (!m_pScriptHandlerEntries) return;
    for (int i = static_cast<int>(m_pScriptHandlerEntries->count()) - 1; i >= 0; --i) {
        auto* entry = static_cast<CCSchedulerScriptHandlerEntry*>(m_pScriptHandlerEntries->objectAtIndex(i));
        if (static_cast<unsigned int>(entry->getEntryId()) == scheduleScriptEntryID) {
            // Only marked here. The entry leaves the array when the tick next reaches it, so a
            // script entry can be unscheduled while the array is being walked.
            entry->markedForDeletion();
            return;
        }
    }
}

void CCScheduler::removeHashElement(_hashSelectorEntry* element) {
    for (CCTimer* timer : element->timers) timer->release();
    element->timers.clear();
    // Copied out because the element is deleted before the target is released. The release comes
    // last since it may destroy the target, and by then the table no longer refers to it.
    CCObject* target = element->target;
    m_timerHash.remove(target, element);
    delete element;
    target->release();
}

void CCScheduler::scheduleSelector(ScheduleSelector selector, CCObject* target, float interval, bool paused) {
    scheduleSelector(selector, target, interval, kScheduleRepeatForever, 0.0f, paused);
}

// The paused argument counts only when the target gets its first record; later timers share that
// record's state. For a selector already present only the interval changes: a timer with interval
// 1 and repeat 3, scheduled again with 0.5 and 10, runs every 0.5 and still has repeat 3.
void CCScheduler::scheduleSelector(ScheduleSelector selector, CCObject* target, float interval,
                                   unsigned int repeat, float delay, bool paused) {
    if (!selector || !target) return;
    _hashSelectorEntry* element = m_timerHash.find(target);
    if (!element) {
        element = new _hashSelectorEntry();
        element->target = target;
        element->timerIndex = 0;
        element->currentTimer = nullptr;
        element->currentTimerSalvaged = false;
        target->retain();
        m_timerHash.add(target, element);
        element->paused = paused;
    } else {
        for (CCTimer* timer : element->timers) {
            if (timer->getSelector() == selector) {
                timer->setInterval(interval);
                return;
            }
        }
    }
    if (element->timers.capacity() == 0) element->timers.reserve(10);
    CCTimer* timer = new CCTimer();
    timer->initWithTarget(target, selector, interval, repeat, delay);
    // Lets a timer with a limited repeat count unschedule itself after its last call.
    timer->setOwner(this);
    element->timers.push_back(timer);  // the record keeps the creation reference
}

void CCScheduler::removeTimerAt(_hashSelectorEntry* element, unsigned int index) {
    CCTimer* timer = element->timers[index];
    // A callback may unschedule the very timer that is calling it. The extra reference keeps that
    // timer alive until its update returns, and the flag tells the tick to release it and prevents
    // a second retain.
    if (timer == element->currentTimer && !element->currentTimerSalvaged) {
        element->currentTimer->retain();
        element->currentTimerSalvaged = true;
    }
    // Later timers move down one place, so the tick's index has to follow. If the tick is at index
    // 1 and timer 0 goes, the index drops to 0, and the next increment reaches the timer that was
    // at 2.
    element->timers.erase(element->timers.begin() + index);
    timer->release();
    // Unsigned on purpose: at index 0 it wraps, and the tick's increment brings it back to 0.
    if (element->timerIndex >= index) element->timerIndex -= 1;
}

void CCScheduler::unscheduleSelector(ScheduleSelector selector, CCObject* target) {
    if (!selector || !target) return;
    _hashSelectorEntry* element = m_timerHash.find(target);
    if (!element) return;
    for (unsigned int i = 0; i < element->timers.size(); ++i) {
        if (element->timers[i]->getSelector() != selector) continue;
        removeTimerAt(element, i);
        // An empty record is removed at once unless the tick is working on it; then it is flagged,
        // and the tick removes it after its loop.
        if (element->timers.empty()) {
            if (m_pCurrentTarget == element) m_bCurrentTargetSalvaged = true;
            else removeHashElement(element);
        }
        return;
    }
}

void CCScheduler::priorityIn(_listEntry** list, CCObject* target, int priority, bool paused) {
    _listEntry* entry = new _listEntry{nullptr, nullptr, target, priority, paused, false};
    _listEntry* walk = *list;
    _listEntry* last = nullptr;
    // The <= places a new entry after those of equal priority, which keeps scheduling order.
    // Adding 2 to a list of 1, 2, 3 puts it just before the 3.
    while (walk && walk->priority <= priority) {
        last = walk;
        walk = walk->next;
    }
    entry->prev = last;
    entry->next = walk;
    if (walk) walk->prev = entry;
    if (last) last->next = entry; else *list = entry;
    // The hash record remembers which list head the entry belongs to, so removal can repair the
    // head without looking at the priority.
    auto* hashElement = new _updateHashEntry{list, entry, target, nullptr, nullptr};
    target->retain();
    m_updateHash.add(target, hashElement);
}

void CCScheduler::appendIn(_listEntry** list, CCObject* target, bool paused) {
    // Only used on the priority-0 list, where the ordered insert of a 0 lands after every entry.
    priorityIn(list, target, 0, paused);
}

void CCScheduler::scheduleUpdateForTarget(CCObject* target, int priority, bool paused) {
    if (!target) return;
    if (_updateHashEntry* existing = m_updateHash.find(target)) {
        // Cancels a removal still pending from this tick. The existing entry keeps its priority
        // and paused state, so the arguments of this call have no effect.
        existing->entry->markedForDeletion = false;
        return;
    }
    if (priority == 0) appendIn(&m_pUpdates0List, target, paused);
    else if (priority < 0) priorityIn(&m_pUpdatesNegList, target, priority, paused);
    else priorityIn(&m_pUpdatesPosList, target, priority, paused);
}

void CCScheduler::removeUpdateFromHash(_updateHashEntry* element) {
    _listEntry* entry = element->entry;
    // An entry without a predecessor is the head, so the list pointer itself has to move on.
    if (entry->prev) entry->prev->next = entry->next; else *element->list = entry->next;
    if (entry->next) entry->next->prev = entry->prev;
    delete entry;
    CCObject* target = element->target;
    m_updateHash.remove(target, element);
    delete element;
    target->release();
}

void CCScheduler::unscheduleUpdateForTarget(const CCObject* target) {
    if (!target) return;
    _updateHashEntry* element = m_updateHash.find(target);
    if (!element) return;
    // While a tick runs, the walk may hold a pointer to this entry or to the next one, so freeing
    // waits for the sweep.
    if (m_bUpdateHashLocked) element->entry->markedForDeletion = true;
    else removeUpdateFromHash(element);
}

void CCScheduler::unscheduleAllForTarget(CCObject* target) {
    if (!target) return;
    if (_hashSelectorEntry* element = m_timerHash.find(target)) {
        bool currentIsOurs = false;
        // Outside a timer's update currentTimer is null and matches nothing, so the extra retain
        // happens only when one of this target's own callbacks is running.
        for (CCTimer* timer : element->timers) currentIsOurs = currentIsOurs || timer == element->currentTimer;
        if (currentIsOurs && !element->currentTimerSalvaged) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        std::vector<CCTimer*> timers;
        // Emptied before the releases, so the record no longer lists timers that are being let go.
        timers.swap(element->timers);
        for (auto it = timers.rbegin(); it != timers.rend(); ++it) (*it)->release();
        if (m_pCurrentTarget == element) m_bCurrentTargetSalvaged = true;
        else removeHashElement(element);
    }
    unscheduleUpdateForTarget(target);
}

void CCScheduler::unscheduleAll() {
    unscheduleAllWithMinPriority(kSchedulePrioritySystem);
}

void CCScheduler::unscheduleAllWithMinPriority(int minPriority) {
    for (_hashSelectorEntry* element = m_timerHash.first(); element;) {
        // Read first, because the call below may delete the element. Timers have no priority, so
        // targets with timers are cleared whatever minPriority is.
        _hashSelectorEntry* next = element->tableNext;
        unscheduleAllForTarget(element->target);
        element = next;
    }
    auto sweep = [&](_listEntry* list) {
        for (_listEntry* entry = list; entry;) {
            _listEntry* next = entry->next;
            // With a minimum of -10, an entry at -5 goes and one at -20 stays.
            if (entry->priority >= minPriority) unscheduleUpdateForTarget(entry->target);
            entry = next;
        }
    };
    if (minPriority < 0) sweep(m_pUpdatesNegList);
    if (minPriority <= 0) sweep(m_pUpdates0List);
    sweep(m_pUpdatesPosList);
    if (m_pScriptHandlerEntries) m_pScriptHandlerEntries->removeAllObjects();
}

void CCScheduler::pauseTarget(CCObject* target) {
    if (_hashSelectorEntry* element = m_timerHash.find(target)) element->paused = true;
    if (_updateHashEntry* element = m_updateHash.find(target)) element->entry->paused = true;
}

void CCScheduler::resumeTarget(CCObject* target) {
    if (_hashSelectorEntry* element = m_timerHash.find(target)) element->paused = false;
    if (_updateHashEntry* element = m_updateHash.find(target)) element->entry->paused = false;
}

bool CCScheduler::isTargetPaused(CCObject* target) {
    if (_hashSelectorEntry* element = m_timerHash.find(target)) return element->paused;
    if (_updateHashEntry* element = m_updateHash.find(target)) return element->entry->paused;
    return false;
}

CCSet* CCScheduler::pauseAllTargets() {
    return pauseAllTargetsWithMinPriority(kSchedulePrioritySystem);
}

// The returned set is meant for resumeTargets. It also includes targets that were paused before
// the call, so resuming the set wakes those too. It is autoreleased: retain it to keep it until a
// later resume.
CCSet* CCScheduler::pauseAllTargetsWithMinPriority(int minPriority) {
    CCSet* paused = new CCSet();
    paused->autorelease();
    for (_hashSelectorEntry* element = m_timerHash.first(); element; element = element->tableNext) {
        element->paused = true;
        paused->addObject(element->target);
    }
    auto sweep = [&](_listEntry* list) {
        for (_listEntry* entry = list; entry; entry = entry->next) {
            if (entry->priority >= minPriority) {
                entry->paused = true;
                paused->addObject(entry->target);
            }
        }
    };
    if (minPriority < 0) sweep(m_pUpdatesNegList);
    if (minPriority <= 0) sweep(m_pUpdates0List);
    sweep(m_pUpdatesPosList);
    return paused;
}

void CCScheduler::resumeTargets(CCSet* targets) {
    if (!targets) return;
    for (auto it = targets->begin(); it != targets->end(); ++it) resumeTarget(*it);
}

bool CCScheduler::isScheduledForUpdate(const CCObject* target) const {
    _updateHashEntry* element = m_updateHash.find(target);
    // An entry marked during a tick already counts as unscheduled, although it is still in its
    // list.
    return element && !element->entry->markedForDeletion;
}

unsigned int CCScheduler::timerCountForTarget(const CCObject* target) const {
    _hashSelectorEntry* element = m_timerHash.find(target);
    return element ? static_cast<unsigned int>(element->timers.size()) : 0u;
}

bool CCScheduler::hasCallbacksToRun() const {
    for (_listEntry* list : {m_pUpdatesNegList, m_pUpdates0List, m_pUpdatesPosList}) {
        for (_listEntry* entry = list; entry; entry = entry->next) {
            // The action manager is itself an update target, so it is left out here and in the
            // count kept by update; its presence alone does not mean there is work.
            if (!entry->paused && !entry->markedForDeletion && !dynamic_cast<CCActionManager*>(entry->target)) {
                return true;
            }
        }
    }
    for (_hashSelectorEntry* element = m_timerHash.first(); element; element = element->tableNext) {
        if (!element->paused && !element->timers.empty()) return true;
    }
    return m_pScriptHandlerEntries && m_pScriptHandlerEntries->count() > 0;
}

void CCScheduler::update(float dt) {
    // From here until the sweeps are done, unscheduling an update marks the entry instead of
    // freeing it, which keeps the saved next pointers valid.
    m_bUpdateHashLocked = true;
    if (m_fTimeScale != 1.0f) dt *= m_fTimeScale;

    auto runList = [&](_listEntry** head) {
        for (_listEntry* entry = *head; entry;) {
            _listEntry* next = entry->next;
            if (entry->paused || entry->markedForDeletion) {
                entry = next;
                continue;
            }
            if (!dynamic_cast<CCActionManager*>(entry->target)) ++m_uCallbacksRun;
            entry->target->update(dt);
            entry = next;
        }
    };
    runList(&m_pUpdatesNegList);
    runList(&m_pUpdates0List);
    runList(&m_pUpdatesPosList);

    for (_hashSelectorEntry* element = m_timerHash.first(); element;) {
        m_pCurrentTarget = element;
        m_bCurrentTargetSalvaged = false;
        if (!element->paused) {
            for (element->timerIndex = 0; element->timerIndex < element->timers.size(); ++element->timerIndex) {
                element->currentTimer = element->timers[element->timerIndex];
                element->currentTimerSalvaged = false;
                const unsigned int fired = element->currentTimer->timesFired();
                element->currentTimer->update(dt);
                if (element->currentTimer->timesFired() != fired) ++m_uCallbacksRun;
                // Balances the retain made when the timer was unscheduled during its own update.
                // It has to follow the timesFired check, since this may be the last reference.
                if (element->currentTimerSalvaged) element->currentTimer->release();
                element->currentTimer = nullptr;
            }
        }
        // Read after the callbacks, because they may have added or removed other targets' records.
        _hashSelectorEntry* next = element->tableNext;
        // The second test matters when a callback unschedules everything and then schedules again:
        // the record is flagged but in use, so it stays.
        if (m_bCurrentTargetSalvaged && element->timers.empty()) removeHashElement(element);
        element = next;
    }

    if (m_pScriptHandlerEntries) {
        // Walking backwards means that removing an entry shifts only those already visited.
        for (int i = static_cast<int>(m_pScriptHandlerEntries->count()) - 1; i >= 0; --i) {
            auto* entry = static_cast<CCSchedulerScriptHandlerEntry*>(m_pScriptHandlerEntries->objectAtIndex(i));
            if (entry->isMarkedForDeletion()) m_pScriptHandlerEntries->removeObjectAtIndex(i);
            else if (!entry->isPaused()) entry->getTimer()->update(dt);
        }
    }

    auto sweepMarked = [&](_listEntry** head) {
        for (_listEntry* entry = *head; entry;) {
            _listEntry* next = entry->next;
            if (entry->markedForDeletion) removeUpdateFromHash(m_updateHash.find(entry->target));
            entry = next;
        }
    };
    sweepMarked(&m_pUpdatesNegList);
    sweepMarked(&m_pUpdates0List);
    sweepMarked(&m_pUpdatesPosList);

    // Unlocked only after the sweeps. Releasing a target there can run code that unschedules
    // others, and under the lock this just marks them. An entry marked behind the sweep is skipped
    // and removed on the next tick.
    m_bUpdateHashLocked = false;
    m_pCurrentTarget = nullptr;
}

}  // namespace stage2d

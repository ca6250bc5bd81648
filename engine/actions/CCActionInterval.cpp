/*
 * Spreads an action's work over a duration and builds larger actions out of smaller ones. step
 * adds up elapsed time, turns it into a share of the duration between 0 and 1 and passes that to
 * update, where subclasses do their work. Composites drive their parts through update, so a part's
 * own elapsed time does not advance there; the endless repeat is the exception and steps its inner
 * action. Parts are retained, must be started before they are updated, and carry running state.
 */
#include "engine/actions/CCActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/actions/ActionParts.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/foundation/ccMacros.h"
#include "engine/scene/CCNode.h"

namespace stage2d {

namespace {

// The list and array creators of the sequence and the spawn: earlier actions nest in the first slot, each
// later one is the second part of a new composite, and a single action is paired with a zero-length filler.
template <typename Composite>
Composite* composeList(CCFiniteTimeAction* first, va_list args) {
    if (!first) return nullptr;
    CCFiniteTimeAction* prev = first;
    bool paired = false;
    // Reads until a null pointer, so callers must end the list with one. A, B, C becomes ((A, B),
    // C).
    while (CCFiniteTimeAction* next = va_arg(args, CCFiniteTimeAction*)) {
        prev = Composite::createWithTwoActions(prev, next);
        paired = true;
        if (!prev) return nullptr;
    }
    if (!paired) return Composite::createWithTwoActions(first, ExtraAction::create());
    return static_cast<Composite*>(prev);
}

template <typename Composite>
Composite* composeArray(CCArray* actions) {
    if (!actions || actions->count() == 0) return nullptr;
    // An element that is not a finite-time action turns into null here; createWithTwoActions
    // refuses it, the loop stops, and the whole result is null.
    auto at = [actions](unsigned int i) { return dynamic_cast<CCFiniteTimeAction*>(actions->objectAtIndex(i)); };
    if (actions->count() == 1) return Composite::createWithTwoActions(at(0), ExtraAction::create());
    CCFiniteTimeAction* prev = at(0);
    for (unsigned int i = 1; i < actions->count() && prev; ++i) prev = Composite::createWithTwoActions(prev, at(i));
    return static_cast<Composite*>(prev);
}

}  // namespace

// ---- CCActionInterval ----

CCActionInterval::~CCActionInterval() = default;

CCActionInterval* CCActionInterval::create(float d) {
    CCActionInterval* action = new CCActionInterval();
    action->initWithDuration(d);
    action->autorelease();
    return action;
}

bool CCActionInterval::initWithDuration(float d) {
    // Zero is replaced so that divisions by the duration, here and in the composites'
    // startWithTarget, stay finite.
    m_fDuration = d == 0.0f ? FLT_EPSILON : d;
    m_elapsed = 0.0f;
    m_bFirstTick = true;
    return true;
}

CCObject* CCActionInterval::copyWithZone(CCZone* zone) {
    ActionCopy<CCActionInterval> copy(zone);
    CCAction::copyWithZone(zone);
    copy->initWithDuration(m_fDuration);
    return copy.get();
}

bool CCActionInterval::isDone() {
    return m_elapsed >= m_fDuration;
}

void CCActionInterval::startWithTarget(CCNode* target) {
    CCAction::startWithTarget(target);
    m_elapsed = 0.0f;
    m_bFirstTick = true;
}

void CCActionInterval::step(float dt) {
    if (m_bFirstTick) {
        // The delta of the first step after a start is not counted.
        m_bFirstTick = false;
        m_elapsed = 0.0f;
    } else {
        m_elapsed += dt;
    }
    // With a duration of 2 and steps of 0.5, the first step gives 0, the second 0.25. The max also
    // covers a negative duration; the clamp below holds an overshoot such as 2.3 / 2 at 1.
    const float t = m_elapsed / std::max(m_fDuration, FLT_EPSILON);
    update(std::max(0.0f, std::min(1.0f, t)));
}

// An action without a reverse of its own returns null, and the composites' initialisers refuse
// null, so reversing a sequence with such a part gives null too.
CCFiniteTimeAction* CCActionInterval::reverse() {
    return nullptr;
}

// ---- ExtraAction ----

ExtraAction* ExtraAction::create() {
    ExtraAction* action = new ExtraAction();
    action->autorelease();
    return action;
}

CCObject* ExtraAction::copyWithZone(CCZone*) {
    return new ExtraAction();
}

void ExtraAction::update(float) {}

void ExtraAction::step(float) {}

CCFiniteTimeAction* ExtraAction::reverse() {
    return ExtraAction::create();
}

// ---- CCSequence ----

CCSequence::~CCSequence() {
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
}

CCSequence* CCSequence::createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    return createInitialised<CCSequence>([&](CCSequence* s) { return s->initWithTwoActions(one, two); });
}

CCSequence* CCSequence::create(CCFiniteTimeAction* first, ...) {
    va_list args;
    va_start(args, first);
    CCSequence* result = createWithVariableList(first, args);
    va_end(args);
    return result;
}

CCSequence* CCSequence::createWithVariableList(CCFiniteTimeAction* first, va_list args) {
    return composeList<CCSequence>(first, args);
}

CCSequence* CCSequence::create(CCArray* actions) {
    return composeArray<CCSequence>(actions);
}

bool CCSequence::initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    if (!one || !two) return false;
    if (!initWithDuration(one->getDuration() + two->getDuration())) return false;
    holdRetained(m_pActions[0], one);
    holdRetained(m_pActions[1], two);
    return true;
}

CCObject* CCSequence::copyWithZone(CCZone* zone) {
    ActionCopy<CCSequence> copy(zone);
    CCActionInterval::copyWithZone(zone);
    // The parts are copied because each keeps its own target and progress; sharing them would let
    // two running sequences disturb each other.
    copy->initWithTwoActions(autoreleasedCopy(m_pActions[0]), autoreleasedCopy(m_pActions[1]));
    return copy.get();
}

void CCSequence::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // The share of the time that belongs to the first part: 1 s and 3 s give 0.25. Setting m_last
    // to -1 marks that no part has been started.
    m_split = m_pActions[0]->getDuration() / m_fDuration;
    m_last = -1;
}

void CCSequence::stop() {
    if (m_last != -1) m_pActions[m_last]->stop();
    CCActionInterval::stop();
}

// With m_split 0.25, t = 0.1 gives the first part 0.4 and t = 0.5 gives the second one third. A
// time equal to m_split belongs to the second part.
void CCSequence::update(float t) {
    int found;
    float local;
    if (t < m_split) {
        found = 0;
        local = m_split != 0.0f ? t / m_split : 1.0f;
    } else {
        found = 1;
        // A split of 1 means the second part has no length, as with the filler; at t = 1 the
        // division would be 0 / 0.
        local = m_split == 1.0f ? 1.0f : (t - m_split) / (1.0f - m_split);
    }
    if (found == 1) {
        if (m_last == -1) {
            // The first action was skipped over in one step: it still runs to its end.
            m_pActions[0]->startWithTarget(m_pTarget);
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        } else if (m_last == 0) {
            // A frame can jump past the split, so the first part is brought to its exact end state
            // before it is stopped.
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        }
    } else if (m_last == 1) {
        // Time runs backwards, as under a reverse-time action.
        m_pActions[1]->update(0.0f);
        m_pActions[1]->stop();
    }
    // An instant part reports done at once, so it is updated when it is started and not on each
    // later frame.
    if (found == m_last && m_pActions[found]->isDone()) return;
    // The second part starts only now, after the first has finished, so it can read the state that
    // the first left on the target.
    if (found != m_last) m_pActions[found]->startWithTarget(m_pTarget);
    m_pActions[found]->update(local);
    m_last = found;
}

CCFiniteTimeAction* CCSequence::reverse() {
    return CCSequence::createWithTwoActions(m_pActions[1]->reverse(), m_pActions[0]->reverse());
}

// ---- CCRepeat ----

CCRepeat::~CCRepeat() {
    CC_SAFE_RELEASE(m_pInnerAction);
}

CCRepeat* CCRepeat::create(CCFiniteTimeAction* action, unsigned int times) {
    return createInitialised<CCRepeat>([&](CCRepeat* r) { return r->initWithAction(action, times); });
}

bool CCRepeat::initWithAction(CCFiniteTimeAction* action, unsigned int times) {
    if (!action) return false;
    if (!initWithDuration(action->getDuration() * static_cast<float>(times))) return false;
    m_uTimes = times;
    holdRetained(m_pInnerAction, action);
    m_bActionInstant = dynamic_cast<CCActionInstant*>(action) != nullptr;
    m_uTotal = 0;
    return true;
}

CCObject* CCRepeat::copyWithZone(CCZone* zone) {
    ActionCopy<CCRepeat> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithAction(autoreleasedCopy(m_pInnerAction), m_uTimes);
    return copy.get();
}

void CCRepeat::startWithTarget(CCNode* target) {
    m_uTotal = 0;
    // m_fNextDt is the time at which the current pass ends: 0.25 for four passes, then 0.5 and so
    // on as passes complete.
    m_fNextDt = m_pInnerAction->getDuration() / m_fDuration;
    CCActionInterval::startWithTarget(target);
    m_pInnerAction->startWithTarget(target);
}

void CCRepeat::stop() {
    m_pInnerAction->stop();
    CCActionInterval::stop();
}

bool CCRepeat::isDone() {
    return m_uTotal == m_uTimes;
}

void CCRepeat::update(float t) {
    const float share = m_pInnerAction->getDuration() / m_fDuration;
    if (t < m_fNextDt) {
        // Three passes at t = 0.5 give 1.5, so the second pass is half done.
        m_pInnerAction->update(std::fmod(t * static_cast<float>(m_uTimes), 1.0f));
        return;
    }
    // A long step may finish several passes. With four passes and t going straight to 0.6, two are
    // completed and m_fNextDt ends at 0.75. Each pass restarts the inner action, so it begins from
    // the state the last one left.
    while (t > m_fNextDt && m_uTotal < m_uTimes) {
        m_pInnerAction->update(1.0f);
        ++m_uTotal;
        m_pInnerAction->stop();
        m_pInnerAction->startWithTarget(m_pTarget);
        m_fNextDt += share;
    }
    // The loop needs t past m_fNextDt, but the last pass ends at about 1, which t does not exceed,
    // so that pass is counted here.
    if (t >= 1.0f && m_uTotal < m_uTimes) ++m_uTotal;
    // An instant inner action has its effect only in the update(1) calls of the loop above.
    if (m_bActionInstant) return;
    if (m_uTotal == m_uTimes) {
        m_pInnerAction->update(1.0f);
        m_pInnerAction->stop();
    } else {
        m_pInnerAction->update(t - (m_fNextDt - share));
    }
}

CCFiniteTimeAction* CCRepeat::reverse() {
    return CCRepeat::create(m_pInnerAction->reverse(), m_uTimes);
}

// ---- CCRepeatForever ----

CCRepeatForever::~CCRepeatForever() {
    CC_SAFE_RELEASE(m_pInnerAction);
}

CCRepeatForever* CCRepeatForever::create(CCActionInterval* action) {
    return createInitialised<CCRepeatForever>([&](CCRepeatForever* r) { return r->initWithAction(action); });
}

bool CCRepeatForever::initWithAction(CCActionInterval* action) {
    if (!action) return false;
    holdRetained(m_pInnerAction, action);
    return true;
}

CCObject* CCRepeatForever::copyWithZone(CCZone* zone) {
    ActionCopy<CCRepeatForever> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithAction(autoreleasedCopy(m_pInnerAction));
    return copy.get();
}

// Runs until it is stopped from outside; its own duration and elapsed time play no part.
bool CCRepeatForever::isDone() {
    return false;
}

void CCRepeatForever::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_pInnerAction->startWithTarget(target);
}

void CCRepeatForever::step(float dt) {
    m_pInnerAction->step(dt);
    if (m_pInnerAction->isDone()) {
        // An inner action of 1 s at 1.1 s leaves 0.1 s for the next round. After a restart the
        // first step's delta is not counted, so a step of 0 uses that up and the next one carries
        // the 0.1 s, which keeps the loop from drifting.
        const float overshoot = m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
        m_pInnerAction->startWithTarget(m_pTarget);
        m_pInnerAction->step(0.0f);
        m_pInnerAction->step(overshoot);
    }
}

CCFiniteTimeAction* CCRepeatForever::reverse() {
    return CCRepeatForever::create(dynamic_cast<CCActionInterval*>(m_pInnerAction->reverse()));
}

// ---- CCSpawn ----

CCSpawn::~CCSpawn() {
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
}

CCSpawn* CCSpawn::createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    return createInitialised<CCSpawn>([&](CCSpawn* s) { return s->initWithTwoActions(one, two); });
}

CCSpawn* CCSpawn::create(CCFiniteTimeAction* first, ...) {
    va_list args;
    va_start(args, first);
    CCSpawn* result = createWithVariableList(first, args);
    va_end(args);
    return result;
}

CCSpawn* CCSpawn::createWithVariableList(CCFiniteTimeAction* first, va_list args) {
    return composeList<CCSpawn>(first, args);
}

CCSpawn* CCSpawn::create(CCArray* actions) {
    return composeArray<CCSpawn>(actions);
}

bool CCSpawn::initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    if (!one || !two) return false;
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    if (!initWithDuration(std::max(d1, d2))) return false;
    if (d1 > d2) {
        // Both parts get the same t, so the shorter one is padded to equal length: parts of 3 s
        // and 1 s add a 2 s delay after the second.
        two = CCSequence::createWithTwoActions(two, CCDelayTime::create(d1 - d2));
    } else if (d2 > d1) {
        one = CCSequence::createWithTwoActions(one, CCDelayTime::create(d2 - d1));
    }
    holdRetained(m_pOne, one);
    holdRetained(m_pTwo, two);
    return true;
}

CCObject* CCSpawn::copyWithZone(CCZone* zone) {
    ActionCopy<CCSpawn> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithTwoActions(autoreleasedCopy(m_pOne), autoreleasedCopy(m_pTwo));
    return copy.get();
}

void CCSpawn::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_pOne->startWithTarget(target);
    m_pTwo->startWithTarget(target);
}

void CCSpawn::stop() {
    m_pOne->stop();
    m_pTwo->stop();
    CCActionInterval::stop();
}

void CCSpawn::update(float t) {
    if (m_pOne) m_pOne->update(t);
    if (m_pTwo) m_pTwo->update(t);
}

CCFiniteTimeAction* CCSpawn::reverse() {
    // The padding is reversed along with its part, so the delay comes first: a 1 s part in a 3 s
    // spawn waits 2 s, then runs backwards.
    return CCSpawn::createWithTwoActions(m_pOne->reverse(), m_pTwo->reverse());
}

// ---- CCDelayTime ----

CCDelayTime* CCDelayTime::create(float d) {
    CCDelayTime* action = new CCDelayTime();
    action->initWithDuration(d);
    action->autorelease();
    return action;
}

CCObject* CCDelayTime::copyWithZone(CCZone* zone) {
    ActionCopy<CCDelayTime> copy(zone);
    CCActionInterval::copyWithZone(zone);
    return copy.get();
}

void CCDelayTime::update(float) {}

CCFiniteTimeAction* CCDelayTime::reverse() {
    return CCDelayTime::create(m_fDuration);
}

// ---- CCReverseTime ----

CCReverseTime::~CCReverseTime() {
    CC_SAFE_RELEASE(m_pOther);
}

CCReverseTime* CCReverseTime::create(CCFiniteTimeAction* action) {
    return createInitialised<CCReverseTime>([&](CCReverseTime* r) { return r->initWithAction(action); });
}

bool CCReverseTime::initWithAction(CCFiniteTimeAction* action) {
    if (!action) return false;
    if (!initWithDuration(action->getDuration())) return false;
    holdRetained(m_pOther, action);
    return true;
}

CCObject* CCReverseTime::copyWithZone(CCZone* zone) {
    ActionCopy<CCReverseTime> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithAction(autoreleasedCopy(m_pOther));
    return copy.get();
}

void CCReverseTime::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_pOther->startWithTarget(target);
}

void CCReverseTime::stop() {
    m_pOther->stop();
    CCActionInterval::stop();
}

void CCReverseTime::update(float t) {
    // Time runs from 1 down to 0. For an inner sequence the first update, at 1, runs the first
    // part to its end and starts the second; later updates walk back through the split.
    if (m_pOther) m_pOther->update(1.0f - t);
}

CCFiniteTimeAction* CCReverseTime::reverse() {
    // Two reversals cancel, so this is a copy of the wrapped action itself.
    return autoreleasedCopy(m_pOther);
}

// ---- CCTargetedAction ----

CCTargetedAction::~CCTargetedAction() {
    CC_SAFE_RELEASE(m_pForcedTarget);
    CC_SAFE_RELEASE(m_pAction);
}

CCTargetedAction* CCTargetedAction::create(CCNode* target, CCFiniteTimeAction* action) {
    return createInitialised<CCTargetedAction>([&](CCTargetedAction* t) { return t->initWithTarget(target, action); });
}

bool CCTargetedAction::initWithTarget(CCNode* target, CCFiniteTimeAction* action) {
    if (!action) return false;
    if (!initWithDuration(action->getDuration())) return false;
    setForcedTarget(target);
    holdRetained(m_pAction, action);
    return true;
}

CCObject* CCTargetedAction::copyWithZone(CCZone* zone) {
    ActionCopy<CCTargetedAction> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithTarget(m_pForcedTarget, autoreleasedCopy(m_pAction));
    return copy.get();
}

void CCTargetedAction::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // The node running this action only supplies the timing; the inner action works on the forced
    // target.
    m_pAction->startWithTarget(m_pForcedTarget);
}

void CCTargetedAction::stop() {
    m_pAction->stop();
}

void CCTargetedAction::update(float t) {
    m_pAction->update(t);
}

CCNode* CCTargetedAction::getForcedTarget() {
    return m_pForcedTarget;
}

void CCTargetedAction::setForcedTarget(CCNode* node) {
    // A new node takes effect at the next start, since a running inner action was already started
    // on the earlier one.
    if (node != m_pForcedTarget) holdRetained(m_pForcedTarget, node);
}

}  // namespace stage2d

/*
 * Runs effects that deform a node through a grid. On start an action asks the virtual getGrid for
 * a new grid and either installs it on the target or takes over one marked for reuse, noting the
 * outcome in m_bDrivesGrid. Vertex and tile access goes through drivenGrid, so without a driven
 * grid it reads zeros and writes nothing. The amplitude wrappers set an inner effect's strength
 * before passing on each update, while the stop and reuse actions change the target's grid as soon
 * as they start.
 */
#include "engine/actions/CCActionGrid.h"

#include <cmath>

#include "engine/foundation/ccMacros.h"
#include "engine/scene/CCNode.h"

namespace stage2d {

namespace {

// What a grid can index with 16-bit element indices.
constexpr double kMaxGridVertices = 65536;

// Zero counts as whole; NaN, infinities, negatives and fractions such as 2.5 do not.
bool isWholeCount(float value) {
    return std::isfinite(value) && value >= 0 && std::floor(value) == value;
}

}  // namespace

// ---- CCGridAction ----

CCGridAction::~CCGridAction() = default;

CCGridAction* CCGridAction::create(float duration, const CCSize& gridSize) {
    return createInitialised<CCGridAction>([&](CCGridAction* a) { return a->initWithDuration(duration, gridSize); });
}

bool CCGridAction::initWithDuration(float duration, const CCSize& gridSize) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    if (!isWholeCount(gridSize.width) || !isWholeCount(gridSize.height)) return false;
    // verticesFor is virtual, so each kind of grid is measured by its own rule. A 255 by 255
    // vertex grid needs 256 * 256 = 65536 and just fits; 256 by 255 needs 65792 and is refused.
    if (verticesFor(gridSize) > kMaxGridVertices) return false;
    m_sGridSize = gridSize;
    return true;
}

CCObject* CCGridAction::copyWithZone(CCZone* zone) {
    ActionCopy<CCGridAction> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_sGridSize);
    return copy.get();
}

double CCGridAction::verticesFor(const CCSize& size) const {
    return (static_cast<double>(size.width) + 1) * (static_cast<double>(size.height) + 1);
}

CCGridBase* CCGridAction::getGrid() {
    return nullptr;
}

void CCGridAction::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // Cleared first, because the same action can be started again and may drive nothing this time.
    m_bDrivesGrid = false;
    CCGridBase* newGrid = getGrid();
    CCGridBase* targetGrid = target->getGrid();
    if (targetGrid && targetGrid->getReuseGrid() > 0) {
        // A grid marked for reuse is never replaced; of another size or switched off it is only addressed.
        const CCSize& size = targetGrid->getGridSize();
        if (targetGrid->isActive() && size.width == m_sGridSize.width && size.height == m_sGridSize.height) {
            targetGrid->reuse();
        }
        m_bDrivesGrid = true;
        return;
    }
    if (!newGrid) return;
    if (targetGrid && targetGrid->isActive()) targetGrid->setActive(false);
    target->setGrid(newGrid);
    newGrid->setActive(true);
    m_bDrivesGrid = true;
}

CCFiniteTimeAction* CCGridAction::reverse() {
    // The new action retains this one instead of copying it, so both work on the same object and
    // must not run at the same time.
    return CCReverseTime::create(this);
}

// Looks the grid up on the target on each call rather than keeping a pointer, so a grid swapped in
// later by another effect is the one addressed.
CCGridBase* CCGridAction::drivenGrid() const {
    return m_bDrivesGrid && m_pTarget ? m_pTarget->getGrid() : nullptr;
}

// ---- CCGrid3DAction ----

CCGrid3DAction::~CCGrid3DAction() = default;

CCGridBase* CCGrid3DAction::getGrid() {
    return CCGrid3D::create(m_sGridSize);
}

// Null both when no grid is driven and when the driven grid is of another kind, as a reused tiled
// grid would be.
CCGrid3D* CCGrid3DAction::grid3D() const {
    return dynamic_cast<CCGrid3D*>(drivenGrid());
}

ccVertex3F CCGrid3DAction::vertex(const CCPoint& pos) {
    CCGrid3D* grid = grid3D();
    return grid ? grid->vertex(pos) : ccVertex3F{0, 0, 0};
}

ccVertex3F CCGrid3DAction::originalVertex(const CCPoint& pos) {
    CCGrid3D* grid = grid3D();
    return grid ? grid->originalVertex(pos) : ccVertex3F{0, 0, 0};
}

void CCGrid3DAction::setVertex(const CCPoint& pos, const ccVertex3F& vertex) {
    if (CCGrid3D* grid = grid3D()) grid->setVertex(pos, vertex);
}

// ---- CCTiledGrid3DAction ----

CCTiledGrid3DAction::~CCTiledGrid3DAction() = default;

CCTiledGrid3DAction* CCTiledGrid3DAction::create(float duration, const CCSize& gridSize) {
    return createInitialised<CCTiledGrid3DAction>(
        [&](CCTiledGrid3DAction* a) { return a->initWithDuration(duration, gridSize); });
}

CCGridBase* CCTiledGrid3DAction::getGrid() {
    return CCTiledGrid3D::create(m_sGridSize);
}

// Tiles share no corners, so each takes four vertices: 128 by 128 tiles make 65536, the largest
// square that fits.
double CCTiledGrid3DAction::verticesFor(const CCSize& size) const {
    return static_cast<double>(size.width) * static_cast<double>(size.height) * 4;
}

CCTiledGrid3D* CCTiledGrid3DAction::tiledGrid() const {
    return dynamic_cast<CCTiledGrid3D*>(drivenGrid());
}

ccQuad3 CCTiledGrid3DAction::tile(const CCPoint& pos) {
    CCTiledGrid3D* grid = tiledGrid();
    return grid ? grid->tile(pos) : ccQuad3{};
}

ccQuad3 CCTiledGrid3DAction::originalTile(const CCPoint& pos) {
    CCTiledGrid3D* grid = tiledGrid();
    return grid ? grid->originalTile(pos) : ccQuad3{};
}

void CCTiledGrid3DAction::setTile(const CCPoint& pos, const ccQuad3& coords) {
    if (CCTiledGrid3D* grid = tiledGrid()) grid->setTile(pos, coords);
}

void CCTiledGrid3DAction::turnOnTile(const CCPoint& pos) {
    setTile(pos, originalTile(pos));
}

void CCTiledGrid3DAction::turnOffTile(const CCPoint& pos) {
    setTile(pos, ccQuad3{});
}

CCPoint CCTiledGrid3DAction::gridStep() const {
    CCGridBase* grid = drivenGrid();
    return grid ? grid->getStep() : CCPoint(0, 0);
}

// ---- amplitude actions ----

CCAmplitudeAction::~CCAmplitudeAction() {
    CC_SAFE_RELEASE(m_pOther);
}

// The duration is the wrapper's own and need not match the inner action's, since the inner action
// is driven through update with a relative time.
bool CCAmplitudeAction::initWithAction(CCAction* action, float duration) {
    auto* inner = dynamic_cast<CCActionInterval*>(action);
    if (!inner) return false;
    if (!CCActionInterval::initWithDuration(duration)) return false;
    m_fRate = 1.0f;
    holdRetained(m_pOther, inner);
    return true;
}

void CCAmplitudeAction::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_pOther->startWithTarget(target);
}

void CCAmplitudeAction::update(float t) {
    m_pOther->setAmplitudeRate(amplitudeAt(t));
    m_pOther->update(t);
}

// Folds the time at the half: t = 0.75 gives 1.5, then 0.5, the same as t = 0.25. A rate of 2
// turns that into 0.25; a rate of 0 gives 1 throughout.
float CCAccelDeccelAmplitude::amplitudeAt(float t) const {
    float f = t * 2;
    if (f > 1) f = 1 - (f - 1);
    return powf(f, m_fRate);
}

float CCAccelAmplitude::amplitudeAt(float t) const {
    return powf(t, m_fRate);
}

float CCDeccelAmplitude::amplitudeAt(float t) const {
    return powf(1 - t, m_fRate);
}

// ---- CCStopGrid, CCReuseGrid ----

CCStopGrid::~CCStopGrid() = default;

CCStopGrid* CCStopGrid::create() {
    CCStopGrid* action = new CCStopGrid();
    action->autorelease();
    return action;
}

// The work happens on start, as the inherited update does nothing.
void CCStopGrid::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = target ? target->getGrid() : nullptr;
    if (grid && grid->isActive()) grid->setActive(false);
}

CCReuseGrid::~CCReuseGrid() = default;

CCReuseGrid* CCReuseGrid::create(int times) {
    return createInitialised<CCReuseGrid>([&](CCReuseGrid* a) { return a->initWithTimes(times); });
}

bool CCReuseGrid::initWithTimes(int times) {
    m_nTimes = times;
    return true;
}

void CCReuseGrid::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = target ? target->getGrid() : nullptr;
    // Adds to the count already there: a count of 1 with m_nTimes 2 becomes 3.
    if (grid && grid->isActive()) grid->setReuseGrid(grid->getReuseGrid() + m_nTimes);
}

}  // namespace stage2d

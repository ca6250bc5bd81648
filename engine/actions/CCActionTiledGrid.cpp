/*
 * Tiled grid effects that shake, scatter, shuffle, fade, switch off, wave, jump or split the
 * rectangular tiles of a grid. An update works from the undisturbed quad that originalTile gives,
 * moves its corners by an amount taken from the time or from random draws, and hands it to
 * setTile, so displacements do not add up from frame to frame. The shuffle and turn-off effects
 * first need startWithTarget, which builds the random tile order their updates read; the split
 * effects fetch the window size there. The random effects share the C library's generator, so
 * seeding one also changes the later draws of the others.
 */
#include "engine/actions/CCActionTiledGrid.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/scene/CCDirector.h"

namespace stage2d {

namespace {

constexpr float kPi = 3.1415927f;
// The one seed that leaves the generator's running sequence alone. Any other value, 0 included,
// reseeds it and so repeats the same order on each start.
constexpr unsigned int kUnseeded = 0xFFFFFFFF;

// Calls fn(column, row) for every tile, column by column.
template <typename Fn>
void forEachTile(unsigned int columns, unsigned int rows, Fn fn) {
    // The order matters to callers that count along: the n-th call is for column n / rows and row
    // n % rows, the same numbering that getDelta and CCTurnOffTiles::update use. Swapping the
    // loops would break that match.
    for (unsigned int i = 0; i < columns; ++i) {
        for (unsigned int j = 0; j < rows; ++j) fn(i, j);
    }
}

CCPoint at(unsigned int i, unsigned int j) {
    return CCPoint(static_cast<float>(i), static_cast<float>(j));
}

// One jitter draw in [-range, range - 1]; no jitter for a range of 0 or less. The doubling is done wide so it
// cannot overflow.
float jitter(int range) {
    // Returning before rand() means a range of 0 uses up no draws. For a range of 5 the span is
    // 10, and the result runs from -5 to 4.
    if (range <= 0) return 0.0f;
    const long long span = 2LL * range;
    return static_cast<float>(static_cast<long long>(rand()) % span - range);
}

// The shake and shatter perturbation: one draw for each x, then each y, then (with z) each z, in corner order.
ccQuad3 perturbed(ccQuad3 coords, int range, bool withZ) {
    ccVertex3F* corners[] = {&coords.bl, &coords.br, &coords.tl, &coords.tr};
    // Each corner gets its own draw, so a tile is distorted and not merely shifted. Merging these
    // loops would hand the draws out differently and change the picture that a given seed
    // produces.
    for (ccVertex3F* c : corners) c->x += jitter(range);
    for (ccVertex3F* c : corners) c->y += jitter(range);
    if (withZ) {
        for (ccVertex3F* c : corners) c->z += jitter(range);
    }
    return coords;
}

// The in-place shuffle both the shuffle and the turn-off effects use.
void shuffleOrder(unsigned int* array, unsigned int len) {
    // Walks down from the last entry, swapping each with one at or below it, so the array stays a
    // permutation. The signed wide counter lets a length of 0 start at -1 and skip the loop, where
    // an unsigned one would wrap. The final pass swaps entry 0 with itself but still takes a draw.
    for (long long i = static_cast<long long>(len) - 1; i >= 0; --i) {
        const long long j = rand() % (i + 1);
        std::swap(array[i], array[j]);
    }
}

// 0 .. count - 1 in the shuffled order, after seeding the generator unless the seed says not to.
std::vector<unsigned int> seededOrder(unsigned int seed, unsigned int count) {
    if (seed != kUnseeded) srand(seed);
    std::vector<unsigned int> order(count);
    for (unsigned int i = 0; i < count; ++i) order[i] = i;
    shuffleOrder(order.data(), count);
    return order;
}

}  // namespace

// ---- CCShakyTiles3D ----

CCShakyTiles3D::~CCShakyTiles3D() = default;

CCShakyTiles3D* CCShakyTiles3D::create(float duration, const CCSize& gridSize, int range, bool shakeZ) {
    return createInitialised<CCShakyTiles3D>(
        [&](CCShakyTiles3D* a) { return a->initWithDuration(duration, gridSize, range, shakeZ); });
}

bool CCShakyTiles3D::initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ) {
    if (!CCGridAction::initWithDuration(duration, gridSize)) return false;
    m_nRange = range;
    m_bShakeZ = shakeZ;
    return true;
}

// The time is ignored: each call draws fresh jitter around the original tile, so the tiles tremble
// about their places and do not drift away.
void CCShakyTiles3D::update(float) {
    forEachTile(columns(), rows(), [&](unsigned int i, unsigned int j) {
        setTile(at(i, j), perturbed(originalTile(at(i, j)), m_nRange, m_bShakeZ));
    });
}

// ---- CCShatteredTiles3D ----

CCShatteredTiles3D::~CCShatteredTiles3D() = default;

CCShatteredTiles3D* CCShatteredTiles3D::create(float duration, const CCSize& gridSize, int range, bool shatterZ) {
    return createInitialised<CCShatteredTiles3D>(
        [&](CCShatteredTiles3D* a) { return a->initWithDuration(duration, gridSize, range, shatterZ); });
}

bool CCShatteredTiles3D::initWithDuration(float duration, const CCSize& gridSize, int range, bool shatterZ) {
    if (!CCGridAction::initWithDuration(duration, gridSize)) return false;
    m_nRange = range;
    // Cleared so that the next update scatters the tiles again after a new init.
    m_bOnce = false;
    m_bShatterZ = shatterZ;
    return true;
}

void CCShatteredTiles3D::update(float) {
    // Only the first update after an init draws the displacements; later ones leave the tiles as
    // they were set then.
    if (m_bOnce) return;
    forEachTile(columns(), rows(), [&](unsigned int i, unsigned int j) {
        setTile(at(i, j), perturbed(originalTile(at(i, j)), m_nRange, m_bShatterZ));
    });
    m_bOnce = true;
}

// ---- CCShuffleTiles ----

CCShuffleTiles::~CCShuffleTiles() = default;

CCShuffleTiles* CCShuffleTiles::create(float duration, const CCSize& gridSize, unsigned int seed) {
    return createInitialised<CCShuffleTiles>(
        [&](CCShuffleTiles* a) { return a->initWithDuration(duration, gridSize, seed); });
}

bool CCShuffleTiles::initWithDuration(float duration, const CCSize& gridSize, unsigned int seed) {
    if (!CCGridAction::initWithDuration(duration, gridSize)) return false;
    m_nSeed = seed;
    // Drops the order and tiles of an earlier run. With the count at 0, update does nothing until
    // startWithTarget has filled them again.
    m_order.clear();
    m_tiles.clear();
    m_nTilesCount = 0;
    return true;
}

void CCShuffleTiles::shuffle(unsigned int* array, unsigned int len) {
    shuffleOrder(array, len);
}

void CCShuffleTiles::startWithTarget(CCNode* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    // The size is validated whole and bounded, so the count is exact.
    m_nTilesCount = columns() * rows();
    // Must come before the loop below, because getDelta looks up each tile's destination in
    // m_order and answers (0, 0) when the entry is not there.
    m_order = seededOrder(m_nSeed, m_nTilesCount);
    m_tiles.assign(m_nTilesCount, Tile());
    unsigned int k = 0;
    forEachTile(columns(), rows(), [&](unsigned int i, unsigned int j) {
        Tile& tile = m_tiles[k++];
        // These are grid coordinates, but update overwrites position with an offset from the
        // tile's own place before placeTile reads it.
        tile.position = tile.startPosition = at(i, j);
        tile.delta = getDelta(CCSize(static_cast<float>(i), static_cast<float>(j)));
    });
}

// Tells how many columns and rows a tile has to travel to reach its shuffled slot. With 2 rows,
// tile (0, 1) has index 1; if m_order[1] is 4, the slot is column 2, row 0, and the delta is (2,
// -1).
CCSize CCShuffleTiles::getDelta(const CCSize& pos) {
    const unsigned int rowCount = rows();
    const unsigned int index = static_cast<unsigned int>(pos.width) * rowCount + static_cast<unsigned int>(pos.height);
    // A row count of 0 has to be caught here, before the division and remainder below.
    if (index >= m_order.size() || rowCount == 0) return CCSize(0, 0);
    const unsigned int target = m_order[index];
    // Signed, so that a move to a lower column or row gives a negative delta and does not wrap
    // round.
    const int column = static_cast<int>(target / rowCount);
    const int row = static_cast<int>(target % rowCount);
    return CCSize(static_cast<float>(column - static_cast<int>(pos.width)),
                  static_cast<float>(row - static_cast<int>(pos.height)));
}

// Takes t->position as an offset in tiles, not as a place. It is scaled by the grid step and cut
// towards zero to a whole number: -1.5 tiles at a step of 15 is -22.5, which becomes -22.
void CCShuffleTiles::placeTile(const CCPoint& pos, Tile* t) {
    ccQuad3 coords = originalTile(pos);
    const CCPoint step = gridStep();
    const float dx = std::trunc(t->position.x * step.x);
    const float dy = std::trunc(t->position.y * step.y);
    for (ccVertex3F* c : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) {
        c->x += dx;
        c->y += dy;
    }
    setTile(pos, coords);
}

void CCShuffleTiles::update(float t) {
    if (m_tiles.size() != m_nTilesCount || m_nTilesCount == 0) return;
    unsigned int k = 0;
    forEachTile(columns(), rows(), [&](unsigned int i, unsigned int j) {
        Tile& tile = m_tiles[k++];
        // At 0 each tile sits in its own place and at 1 it has moved by its whole delta. As the
        // order is a permutation, no two tiles end in the same slot.
        tile.position = CCPoint(tile.delta.width * t, tile.delta.height * t);
        placeTile(at(i, j), &tile);
    });
}

// ---- fade-outs ----

CCFadeOutTRTiles::~CCFadeOutTRTiles() = default;

CCFadeOutTRTiles* CCFadeOutTRTiles::create(float duration, const CCSize& gridSize) {
    return createInitialised<CCFadeOutTRTiles>(
        [&](CCFadeOutTRTiles* a) { return a->initWithDuration(duration, gridSize); });
}

// Fills the object the zone already carries, as when a subclass has made the copy, or else makes
// one itself. A carried object must therefore be a CCFadeOutTRTiles or derived from it.
CCObject* CCFadeOutTRTiles::copyWithZone(CCZone* zone) {
    CCZone* temporary = nullptr;
    CCFadeOutTRTiles* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCFadeOutTRTiles*>(zone->m_pCopyObject);
    } else {
        copy = makeSame();
        // Wraps the new object in a zone so that the base class fills it in and does not make
        // another. Only this temporary zone is deleted below; the copy goes to the caller.
        zone = temporary = new CCZone(copy);
    }
    CCGridAction::copyWithZone(zone);
    delete temporary;
    return copy;
}

// Shared by the fade-outs, which differ in testFunc and, for the upward one, in transformTile. A
// result of 0 hides the tile, one between 0 and 1 shrinks it, and 1 or more shows it whole.
void CCFadeOutTRTiles::update(float t) {
    forEachTile(columns(), rows(), [&](unsigned int i, unsigned int j) {
        const float distance = testFunc(CCSize(static_cast<float>(i), static_cast<float>(j)), t);
        if (distance == 0) {
            turnOffTile(at(i, j));
        } else if (distance < 1) {
            transformTile(at(i, j), distance);
        } else {
            turnOnTile(at(i, j));
        }
    });
}

// Fades from tile (0, 0) towards the highest column and row. On a 4 by 4 grid at time 0.5 the
// divisor is 4: tile (1, 1) gives 0.5 to the sixth power, about 0.016, and is nearly shut, while
// tile (2, 2) gives 1 and is still whole.
float CCFadeOutTRTiles::testFunc(const CCSize& pos, float time) {
    const CCSize n(m_sGridSize.width * time, m_sGridSize.height * time);
    // At time 0 there is nothing to divide by, and 1 keeps all tiles whole.
    if (n.width + n.height == 0.0f) return 1.0f;
    return powf((pos.width + pos.height) / (n.width + n.height), 6);
}

// Draws the four corners in towards the middle. With a step of 20 and a distance of 0.5, each side
// moves in by 5, leaving a tile half as wide; a distance near 0 leaves almost nothing.
void CCFadeOutTRTiles::transformTile(const CCPoint& pos, float distance) {
    ccQuad3 coords = originalTile(pos);
    const CCPoint step = gridStep();
    const float dx = (step.x / 2) * (1.0f - distance);
    const float dy = (step.y / 2) * (1.0f - distance);
    coords.bl.x += dx;
    coords.bl.y += dy;
    coords.br.x -= dx;
    coords.br.y += dy;
    coords.tl.x += dx;
    coords.tl.y -= dy;
    coords.tr.x -= dx;
    coords.tr.y -= dy;
    setTile(pos, coords);
}

CCFadeOutBLTiles::~CCFadeOutBLTiles() = default;

// Runs the other way from the base: the limit falls with time, so the tiles farthest from (0, 0)
// go first. On a 4 by 4 grid at time 0.5, tile (3, 3) gives (4 / 6) to the sixth power, about
// 0.09, while tile (1, 1) gives 64 and stays whole.
float CCFadeOutBLTiles::testFunc(const CCSize& pos, float time) {
    const CCSize n(m_sGridSize.width * (1.0f - time), m_sGridSize.height * (1.0f - time));
    if (pos.width + pos.height == 0.0f) return 1.0f;
    return powf((n.width + n.height) / (pos.width + pos.height), 6);
}

CCFadeOutUpTiles::~CCFadeOutUpTiles() = default;

// Only the row counts, so a whole row fades together, starting with row 0. With 4 rows at time
// 0.5, row 1 gives about 0.016 and row 2 gives 1.
float CCFadeOutUpTiles::testFunc(const CCSize& pos, float time) {
    const float ny = m_sGridSize.height * time;
    if (ny == 0.0f) return 1.0f;
    return powf(pos.height / ny, 6);
}

// Closes the tile from below and above only. The width is kept, so a fading row narrows to a strip
// without gaps opening between its columns.
void CCFadeOutUpTiles::transformTile(const CCPoint& pos, float distance) {
    ccQuad3 coords = originalTile(pos);
    const float dy = (gridStep().y / 2) * (1.0f - distance);
    coords.bl.y += dy;
    coords.br.y += dy;
    coords.tl.y -= dy;
    coords.tr.y -= dy;
    setTile(pos, coords);
}

CCFadeOutDownTiles::~CCFadeOutDownTiles() = default;

// Rows fade from the highest down as the limit falls. Row 0 cannot serve as a divisor and gets 1,
// which shows it whole.
float CCFadeOutDownTiles::testFunc(const CCSize& pos, float time) {
    const float ny = m_sGridSize.height * (1.0f - time);
    if (pos.height == 0.0f) return 1.0f;
    return powf(ny / pos.height, 6);
}

// ---- CCTurnOffTiles ----

CCTurnOffTiles::~CCTurnOffTiles() = default;

CCTurnOffTiles* CCTurnOffTiles::create(float duration, const CCSize& gridSize) {
    // Seed 0 is a real seed, so this form switches the tiles off in the same order each time.
    return create(duration, gridSize, 0);
}

CCTurnOffTiles* CCTurnOffTiles::create(float duration, const CCSize& gridSize, unsigned int seed) {
    return createInitialised<CCTurnOffTiles>(
        [&](CCTurnOffTiles* a) { return a->initWithDuration(duration, gridSize, seed); });
}

bool CCTurnOffTiles::initWithDuration(float duration, const CCSize& gridSize, unsigned int seed) {
    if (!CCGridAction::initWithDuration(duration, gridSize)) return false;
    m_nSeed = seed;
    m_order.clear();
    m_nTilesCount = 0;
    return true;
}

void CCTurnOffTiles::shuffle(unsigned int* array, unsigned int len) {
    shuffleOrder(array, len);
}

void CCTurnOffTiles::startWithTarget(CCNode* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    m_nTilesCount = columns() * rows();
    m_order = seededOrder(m_nSeed, m_nTilesCount);
}

void CCTurnOffTiles::update(float t) {
    const unsigned int rowCount = rows();
    if (m_order.size() != m_nTilesCount || rowCount == 0) return;
    // The first l entries of the shuffled order are off: of 16 tiles, 8 at time 0.5. The rest are
    // turned on again in each call, so the effect also works when time runs backwards.
    const unsigned int l = static_cast<unsigned int>(t * static_cast<float>(m_nTilesCount));
    for (unsigned int i = 0; i < m_nTilesCount; ++i) {
        const unsigned int index = m_order[i];
        // Undoes the column-by-column numbering: with 4 rows, index 6 is column 1, row 2.
        const CCPoint tile = at(index / rowCount, index % rowCount);
        if (i < l) {
            turnOffTile(tile);
        } else {
            turnOnTile(tile);
        }
    }
}

// ---- CCWavesTiles3D ----

CCWavesTiles3D::~CCWavesTiles3D() = default;

CCWavesTiles3D* CCWavesTiles3D::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    return createInitialised<CCWavesTiles3D>(
        [&](CCWavesTiles3D* a) { return a->initWithDuration(duration, gridSize, waves, amplitude); });
}

bool CCWavesTiles3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    if (!CCGridAction::initWithDuration(duration, gridSize)) return false;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    // A factor on the amplitude, full at first; changing it scales the wave while m_fAmplitude
    // keeps its value.
    m_fAmplitudeRate = 1.0f;
    return true;
}

void CCWavesTiles3D::update(float t) {
    forEachTile(columns(), rows(), [&](unsigned int i, unsigned int j) {
        ccQuad3 coords = originalTile(at(i, j));
        // Time carries the sine through m_nWaves full cycles. The tile's lower left corner adds a
        // phase of 0.01 radian per unit of x + y, so the wave runs diagonally across the grid.
        const float z = sinf(t * kPi * static_cast<float>(m_nWaves) * 2 + (coords.bl.y + coords.bl.x) * 0.01f) *
                        m_fAmplitude * m_fAmplitudeRate;
        // One height for all four corners keeps the tile flat. It replaces the original z, whereas
        // the jump effect adds to it.
        coords.bl.z = coords.br.z = coords.tl.z = coords.tr.z = z;
        setTile(at(i, j), coords);
    });
}

// ---- CCJumpTiles3D ----

CCJumpTiles3D::~CCJumpTiles3D() = default;

CCJumpTiles3D* CCJumpTiles3D::create(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                                     float amplitude) {
    return createInitialised<CCJumpTiles3D>(
        [&](CCJumpTiles3D* a) { return a->initWithDuration(duration, gridSize, numberOfJumps, amplitude); });
}

bool CCJumpTiles3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                                     float amplitude) {
    if (!CCGridAction::initWithDuration(duration, gridSize)) return false;
    m_nJumps = numberOfJumps;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

void CCJumpTiles3D::update(float t) {
    const float jumps = static_cast<float>(m_nJumps);
    const float sinz = sinf(kPi * t * jumps * 2) * m_fAmplitude * m_fAmplitudeRate;
    // Half a cycle ahead of sinz, so it is the opposite height. With one jump at time 0.25, sinz
    // is the full amplitude and sinz2 its negative; at 0.5 both are about 0.
    const float sinz2 = sinf(kPi * (t * jumps * 2 + 1)) * m_fAmplitude * m_fAmplitudeRate;
    forEachTile(columns(), rows(), [&](unsigned int i, unsigned int j) {
        ccQuad3 coords = originalTile(at(i, j));
        // Neighbours along a row or column differ in parity, so they move in opposite directions,
        // as on a chessboard.
        const float lift = (i + j) % 2 == 0 ? sinz : sinz2;
        for (ccVertex3F* c : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) c->z += lift;
        setTile(at(i, j), coords);
    });
}

// ---- CCSplitRows, CCSplitCols ----

CCSplitRows::~CCSplitRows() = default;

CCSplitRows* CCSplitRows::create(float duration, unsigned int rows) {
    return createInitialised<CCSplitRows>([&](CCSplitRows* a) { return a->initWithDuration(duration, rows); });
}

bool CCSplitRows::initWithDuration(float duration, unsigned int rows) {
    m_nRows = rows;
    // A single column makes each tile a full row, which is why update visits column 0 only.
    return CCGridAction::initWithDuration(duration, CCSize(1, static_cast<float>(rows)));
}

void CCSplitRows::startWithTarget(CCNode* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    // Read once per start, so a change of window size during the run does not alter the distance.
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

void CCSplitRows::update(float t) {
    for (unsigned int j = 0; j < rows(); ++j) {
        ccQuad3 coords = originalTile(at(0, j));
        // Odd rows slide towards higher x and even rows towards lower x, by a whole window width
        // at time 1. With a width of 960 at time 0.25, row 0 moves by -240 and row 1 by 240.
        const float direction = j % 2 == 1 ? 1.0f : -1.0f;
        const float dx = direction * m_winSize.width * t;
        for (ccVertex3F* c : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) c->x += dx;
        setTile(at(0, j), coords);
    }
}

CCSplitCols::~CCSplitCols() = default;

CCSplitCols* CCSplitCols::create(float duration, unsigned int cols) {
    return createInitialised<CCSplitCols>([&](CCSplitCols* a) { return a->initWithDuration(duration, cols); });
}

bool CCSplitCols::initWithDuration(float duration, unsigned int cols) {
    m_nCols = cols;
    // A single row makes each tile a full column, so update visits row 0 only.
    return CCGridAction::initWithDuration(duration, CCSize(static_cast<float>(cols), 1));
}

void CCSplitCols::startWithTarget(CCNode* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

void CCSplitCols::update(float t) {
    for (unsigned int i = 0; i < columns(); ++i) {
        ccQuad3 coords = originalTile(at(i, 0));
        // Odd columns move towards higher y and even ones towards lower y, reaching a whole window
        // height at time 1.
        const float direction = i % 2 == 1 ? 1.0f : -1.0f;
        const float dy = direction * m_winSize.height * t;
        for (ccVertex3F* c : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) c->y += dy;
        setTile(at(i, 0), coords);
    }
}

}  // namespace stage2d

// Tiled-grid effects: the target's image cut into independent tiles that shake, shatter, shuffle, fade out from
// a side, turn off in a seeded order, wave or jump along z, or slide apart as rows or columns. Random draws use
// the C library's process-wide generator, so one seed gives one picture with one C library.
#ifndef QUELLANE_ENGINE_ACTIONS_CCACTIONTILEDGRID_H
#define QUELLANE_ENGINE_ACTIONS_CCACTIONTILEDGRID_H

#include <vector>

#include "engine/actions/CCActionGrid.h"

namespace stage2d {

// The copy of an effect whose own parameters go through its initialiser after the grid action's copy.
template <typename Self, typename Base = CCTiledGrid3DAction>
class TiledEffectCopy : public Base {
public:
    CCObject* copyWithZone(CCZone* zone) override {
        ActionCopy<Self> copy(zone);
        CCGridAction::copyWithZone(zone);
        static_cast<const Self*>(this)->initCopy(copy.get());
        return copy.get();
    }
};

class CCShakyTiles3D : public TiledEffectCopy<CCShakyTiles3D> {
public:
    ~CCShakyTiles3D() override;
    // A range of 0 or less shakes nothing.
    static CCShakyTiles3D* create(float duration, const CCSize& gridSize, int range, bool shakeZ);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ);
    using CCTiledGrid3DAction::initWithDuration;
    void update(float t) override;
    void initCopy(CCShakyTiles3D* copy) const { copy->initWithDuration(m_fDuration, m_sGridSize, m_nRange, m_bShakeZ); }

protected:
    int m_nRange = 0;
    bool m_bShakeZ = false;
};

class CCShatteredTiles3D : public TiledEffectCopy<CCShatteredTiles3D> {
public:
    ~CCShatteredTiles3D() override;
    static CCShatteredTiles3D* create(float duration, const CCSize& gridSize, int range, bool shatterZ);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, int range, bool shatterZ);
    using CCTiledGrid3DAction::initWithDuration;
    // Scatters the tiles on the first update of the object's life; later updates leave them.
    void update(float t) override;
    void initCopy(CCShatteredTiles3D* copy) const {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nRange, m_bShatterZ);
    }

protected:
    int m_nRange = 0;
    bool m_bOnce = false;
    bool m_bShatterZ = false;
};

// A tile of the shuffle: where it stands now and how far (in tiles) it travels to its shuffled place.
struct Tile {
    CCPoint position;
    CCPoint startPosition;
    CCSize delta;
};

class CCShuffleTiles : public TiledEffectCopy<CCShuffleTiles> {
public:
    ~CCShuffleTiles() override;
    // Seed 0xFFFFFFFF continues the generator's current sequence instead of seeding it.
    static CCShuffleTiles* create(float duration, const CCSize& gridSize, unsigned int seed);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int seed);
    using CCTiledGrid3DAction::initWithDuration;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    void initCopy(CCShuffleTiles* copy) const { copy->initWithDuration(m_fDuration, m_sGridSize, m_nSeed); }

    void shuffle(unsigned int* array, unsigned int len);
    CCSize getDelta(const CCSize& pos);
    void placeTile(const CCPoint& pos, Tile* t);

    const std::vector<unsigned int>& getTilesOrder() const { return m_order; }

protected:
    unsigned int m_nSeed = 0;
    unsigned int m_nTilesCount = 0;
    std::vector<unsigned int> m_order;
    std::vector<Tile> m_tiles;
};

// Tiles shrink toward their centres and vanish from the bottom-left corner toward the top-right one.
class CCFadeOutTRTiles : public CCTiledGrid3DAction {
public:
    ~CCFadeOutTRTiles() override;
    static CCFadeOutTRTiles* create(float duration, const CCSize& gridSize);
    // The fade-outs copy as their own class (the plain grid action's copy would drive no grid).
    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    // 0 turns the tile off, 1 or more leaves it whole, anything between shrinks it.
    virtual float testFunc(const CCSize& pos, float time);
    virtual void transformTile(const CCPoint& pos, float distance);

protected:
    virtual CCFadeOutTRTiles* makeSame() const { return new CCFadeOutTRTiles(); }
};

template <typename Self, typename Base>
class FadeOutForm : public Base {
public:
    static Self* create(float duration, const CCSize& gridSize) {
        return createInitialised<Self>([&](Self* a) { return a->initWithDuration(duration, gridSize); });
    }

protected:
    CCFadeOutTRTiles* makeSame() const override { return new Self(); }
};

class CCFadeOutBLTiles : public FadeOutForm<CCFadeOutBLTiles, CCFadeOutTRTiles> {
public:
    ~CCFadeOutBLTiles() override;
    float testFunc(const CCSize& pos, float time) override;
};

// Tiles shrink vertically and vanish row by row from the bottom.
class CCFadeOutUpTiles : public FadeOutForm<CCFadeOutUpTiles, CCFadeOutTRTiles> {
public:
    ~CCFadeOutUpTiles() override;
    float testFunc(const CCSize& pos, float time) override;
    void transformTile(const CCPoint& pos, float distance) override;
};

class CCFadeOutDownTiles : public FadeOutForm<CCFadeOutDownTiles, CCFadeOutUpTiles> {
public:
    ~CCFadeOutDownTiles() override;
    float testFunc(const CCSize& pos, float time) override;
};

class CCTurnOffTiles : public TiledEffectCopy<CCTurnOffTiles> {
public:
    ~CCTurnOffTiles() override;
    // Seed 0: the same order on every run.
    static CCTurnOffTiles* create(float duration, const CCSize& gridSize);
    static CCTurnOffTiles* create(float duration, const CCSize& gridSize, unsigned int seed);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int seed);
    using CCTiledGrid3DAction::initWithDuration;
    void startWithTarget(CCNode* target) override;
    // At time t the first t x count tiles of the shuffled order are off.
    void update(float t) override;
    void initCopy(CCTurnOffTiles* copy) const { copy->initWithDuration(m_fDuration, m_sGridSize, m_nSeed); }

    void shuffle(unsigned int* array, unsigned int len);
    const std::vector<unsigned int>& getTilesOrder() const { return m_order; }

protected:
    unsigned int m_nSeed = 0;
    unsigned int m_nTilesCount = 0;
    std::vector<unsigned int> m_order;
};

class CCWavesTiles3D : public TiledEffectCopy<CCWavesTiles3D> {
public:
    ~CCWavesTiles3D() override;
    static CCWavesTiles3D* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    using CCTiledGrid3DAction::initWithDuration;
    void update(float t) override;
    void initCopy(CCWavesTiles3D* copy) const { copy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude); }

    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }
    float getAmplitudeRate() const override { return m_fAmplitudeRate; }
    float getAmplitude() const { return m_fAmplitude; }

protected:
    unsigned int m_nWaves = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 1.0f;
};

// Neighbouring tiles jump along z in opposite phase.
class CCJumpTiles3D : public TiledEffectCopy<CCJumpTiles3D> {
public:
    ~CCJumpTiles3D() override;
    static CCJumpTiles3D* create(float duration, const CCSize& gridSize, unsigned int numberOfJumps, float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int numberOfJumps, float amplitude);
    using CCTiledGrid3DAction::initWithDuration;
    void update(float t) override;
    void initCopy(CCJumpTiles3D* copy) const { copy->initWithDuration(m_fDuration, m_sGridSize, m_nJumps, m_fAmplitude); }

    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }
    float getAmplitudeRate() const override { return m_fAmplitudeRate; }

protected:
    unsigned int m_nJumps = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 1.0f;
};

// Rows slide apart sideways, alternately left (even rows) and right, by up to one window width.
class CCSplitRows : public TiledEffectCopy<CCSplitRows> {
public:
    ~CCSplitRows() override;
    static CCSplitRows* create(float duration, unsigned int rows);
    virtual bool initWithDuration(float duration, unsigned int rows);
    using CCTiledGrid3DAction::initWithDuration;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    void initCopy(CCSplitRows* copy) const { copy->initWithDuration(m_fDuration, m_nRows); }

protected:
    unsigned int m_nRows = 0;
    CCSize m_winSize;
};

// Columns slide apart, alternately down (even columns) and up, by up to one window height.
class CCSplitCols : public TiledEffectCopy<CCSplitCols> {
public:
    ~CCSplitCols() override;
    static CCSplitCols* create(float duration, unsigned int cols);
    virtual bool initWithDuration(float duration, unsigned int cols);
    using CCTiledGrid3DAction::initWithDuration;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    void initCopy(CCSplitCols* copy) const { copy->initWithDuration(m_fDuration, m_nCols); }

protected:
    unsigned int m_nCols = 0;
    CCSize m_winSize;
};

}  // namespace stage2d

#endif

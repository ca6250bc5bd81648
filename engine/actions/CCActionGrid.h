// Grid actions: interval actions that install a grid on their target, so the node is drawn into a texture and
// the texture through a mesh the action moves; the amplitude wrappers that scale an effect's strength over time;
// and the instant actions that switch a grid off or let the next effect continue from it.
#ifndef QUELLANE_ENGINE_ACTIONS_CCACTIONGRID_H
#define QUELLANE_ENGINE_ACTIONS_CCACTIONGRID_H

#include "engine/actions/ActionParts.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/foundation/CCGeometry.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/render/CCGrid.h"

namespace stage2d {

class CCGridAction : public CCActionInterval {
public:
    ~CCGridAction() override;

    // Null for a grid size that is negative, not whole, not finite or past what a grid can hold.
    static CCGridAction* create(float duration, const CCSize& gridSize);

    CCObject* copyWithZone(CCZone* zone) override;
    // Installs a fresh grid, or continues a grid marked for reuse. Without a grid to drive (none can be made)
    // the target's grid is left alone and the action changes nothing.
    void startWithTarget(CCNode* target) override;
    CCFiniteTimeAction* reverse() override;

    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(float duration, const CCSize& gridSize);
    // A new grid for this action's size; null for the plain grid action.
    virtual CCGridBase* getGrid();

    const CCSize& getGridSize() const { return m_sGridSize; }

protected:
    // Vertices a grid of the action's kind needs for a size; the plain action is held to the vertex grid's.
    virtual double verticesFor(const CCSize& size) const;
    // The grid the running effect moves: the target's grid when this action installed or took it over.
    CCGridBase* drivenGrid() const;

    CCSize m_sGridSize;
    bool m_bDrivesGrid = false;
};

class CCGrid3DAction : public CCGridAction {
public:
    ~CCGrid3DAction() override;

    CCGridBase* getGrid() override;

    // Points outside the installed grid read as zero and are never written.
    ccVertex3F vertex(const CCPoint& pos);
    ccVertex3F originalVertex(const CCPoint& pos);
    void setVertex(const CCPoint& pos, const ccVertex3F& vertex);

private:
    CCGrid3D* grid3D() const;
};

class CCTiledGrid3DAction : public CCGridAction {
public:
    ~CCTiledGrid3DAction() override;

    static CCTiledGrid3DAction* create(float duration, const CCSize& gridSize);

    CCGridBase* getGrid() override;

    // Tiles outside the installed grid read as zero and are never written.
    ccQuad3 tile(const CCPoint& pos);
    ccQuad3 originalTile(const CCPoint& pos);
    void setTile(const CCPoint& pos, const ccQuad3& coords);

    // A tile back at its original corners, or collapsed to a point at the origin (not seen).
    void turnOnTile(const CCPoint& pos);
    void turnOffTile(const CCPoint& pos);

protected:
    double verticesFor(const CCSize& size) const override;
    // The cell step of the installed grid, in texture pixels.
    CCPoint gridStep() const;
    unsigned int columns() const { return static_cast<unsigned int>(m_sGridSize.width); }
    unsigned int rows() const { return static_cast<unsigned int>(m_sGridSize.height); }

private:
    CCTiledGrid3D* tiledGrid() const;
};

// Scales the amplitude of an inner effect over time and advances the effect with the same time.
class CCAmplitudeAction : public CCActionInterval {
public:
    ~CCAmplitudeAction() override;

    // False for a missing inner action or one that is not an interval action.
    bool initWithAction(CCAction* action, float duration);

    void startWithTarget(CCNode* target) override;
    void update(float t) override;

    float getRate() const { return m_fRate; }
    void setRate(float rate) { m_fRate = rate; }
    CCActionInterval* getInnerAction() const { return m_pOther; }

protected:
    // The amplitude factor at time t.
    virtual float amplitudeAt(float t) const = 0;

    float m_fRate = 1.0f;
    CCActionInterval* m_pOther = nullptr;
};

template <typename Self>
class AmplitudeForm : public CCAmplitudeAction {
public:
    static Self* create(CCAction* action, float duration) {
        return createInitialised<Self>([&](Self* self) { return self->initWithAction(action, duration); });
    }
    CCFiniteTimeAction* reverse() override { return create(m_pOther->reverse(), m_fDuration); }
};

// Rises from 0 to full strength at half time and falls back to 0.
class CCAccelDeccelAmplitude : public AmplitudeForm<CCAccelDeccelAmplitude> {
protected:
    float amplitudeAt(float t) const override;
};

class CCAccelAmplitude : public AmplitudeForm<CCAccelAmplitude> {
protected:
    float amplitudeAt(float t) const override;
};

class CCDeccelAmplitude : public AmplitudeForm<CCDeccelAmplitude> {
protected:
    float amplitudeAt(float t) const override;
};

// Switches the target's active grid off; the node draws plainly again and the grid stays attached.
class CCStopGrid : public CCActionInstant {
public:
    ~CCStopGrid() override;
    static CCStopGrid* create();
    void startWithTarget(CCNode* target) override;
};

// Lets the next grid effects of the same size continue from the target's active grid, times more times.
class CCReuseGrid : public CCActionInstant {
public:
    ~CCReuseGrid() override;
    static CCReuseGrid* create(int times);
    bool initWithTimes(int times);
    void startWithTarget(CCNode* target) override;

    int getTimes() const { return m_nTimes; }

protected:
    int m_nTimes = 0;
};

}  // namespace stage2d

#endif

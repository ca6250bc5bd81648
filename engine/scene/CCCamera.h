// A node's optional look-at camera: eye, centre and up, turned into a view matrix on demand.
#ifndef QUELLANE_ENGINE_SCENE_CCCAMERA_H
#define QUELLANE_ENGINE_SCENE_CCCAMERA_H

#include "engine/scene/SceneFoundation.h"
#include "kits/km/km.h"

namespace stage2d {

class CCCamera : public CCObject {
public:
    CCCamera();
    ~CCCamera() override;

    void init();
    void restore();
    // The default eye distance: the single-precision epsilon.
    static float getZEye();

    void setEyeXYZ(float x, float y, float z);
    void setCenterXYZ(float x, float y, float z);
    void setUpXYZ(float x, float y, float z);
    void getEyeXYZ(float* x, float* y, float* z) const;
    void getCenterXYZ(float* x, float* y, float* z) const;
    void getUpXYZ(float* x, float* y, float* z) const;

    bool isDirty() const { return m_bDirty; }
    void setDirty(bool dirty) { m_bDirty = dirty; }

    // Multiplies the look-at matrix onto the current matrix stack, rebuilding it first when dirty.
    void locate();
    const char* description();

private:
    float m_fEyeX = 0, m_fEyeY = 0, m_fEyeZ = 0;
    float m_fCenterX = 0, m_fCenterY = 0, m_fCenterZ = 0;
    float m_fUpX = 0, m_fUpY = 0, m_fUpZ = 0;
    bool m_bDirty = false;
    kmMat4 m_lookupMatrix;
};

}  // namespace stage2d

#endif

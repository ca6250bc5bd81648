/*
 * Checks the matrix that CCCamera::locate() applies to the current modelview matrix and how the
 * dirty flag follows the setters, locate() and restore().
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scene/CCCamera.h"
#include "kits/km/km.h"
#include "tests/engine/scene/SceneTestSupport.h"

using namespace stage2d;

namespace {

kmMat4 currentModelView() {
    kmMat4 m;
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    return m;
}

TEST(Camera, ANewCameraAppliesTheIdentityAndAMovedEyeLooksDownZ) {
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    auto* camera = new CCCamera();
    float x, y, z;
    camera->getEyeXYZ(&x, &y, &z);
    EXPECT_EQ(z, CCCamera::getZEye());
    EXPECT_FALSE(camera->isDirty());
    EXPECT_STREQ(camera->description(), "<CCCamera | center = (0.00,0.00,0.00)>");

    // locate() changes the matrix on top of the stack, so each check works on a pushed copy and
    // pops it afterwards.
    kmGLPushMatrix();
    camera->locate();
    kmMat4 m = currentModelView();
    EXPECT_TRUE(kmMat4IsIdentity(&m));
    kmGLPopMatrix();

    camera->setEyeXYZ(0, 0, 10);
    EXPECT_TRUE(camera->isDirty());
    kmGLPushMatrix();
    camera->locate();
    m = currentModelView();
    EXPECT_FALSE(camera->isDirty());
    // Element 14 is the z translation of the column-major matrix: an eye at z = 10 puts the origin
    // at -10.
    EXPECT_NEAR(m.mat[14], -10.0f, 1e-5);
    EXPECT_NEAR(m.mat[0], 1.0f, 1e-6);
    EXPECT_NEAR(m.mat[5], 1.0f, 1e-6);
    kmGLPopMatrix();

    camera->setCenterXYZ(1, 2, 3);
    camera->restore();
    camera->getCenterXYZ(&x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
    EXPECT_FALSE(camera->isDirty());
    camera->release();
    scenetest::drainPool();
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>

#include "engine/actions/CCActionCamera.h"
#include "engine/scene/CCCamera.h"
#include "tests/engine/actions/ActionTestSupport.h"

using namespace stage2d;

namespace {

class CameraActions : public actiontest::ActionFixture {
protected:
    // The camera's eye in units of the eye distance, relative to its centre.
    void expectEye(float x, float y, float z) {
        float ex, ey, ez;
        node->getCamera()->getEyeXYZ(&ex, &ey, &ez);
        const float unit = CCCamera::getZEye();
        EXPECT_NEAR(ex / unit, x, 1e-5);
        EXPECT_NEAR(ey / unit, y, 1e-5);
        EXPECT_NEAR(ez / unit, z, 1e-5);
    }
};

TEST_F(CameraActions, AQuarterOrbitSwingsTheEyeFromAboveToThePositiveXSide) {
    CCOrbitCamera* orbit = CCOrbitCamera::create(1, 1, 0, 0, 90, 0, 0);
    orbit->startWithTarget(node);
    orbit->update(0);
    expectEye(0, 0, 1);
    orbit->update(0.5f);
    expectEye(std::sqrt(0.5f), 0, std::sqrt(0.5f));
    orbit->update(1);
    expectEye(1, 0, 0);

    // Its reverse runs the orbit from its end back to its start.
    node->getCamera()->restore();
    run(orbit->reverse());
    frame(0);
    expectEye(1, 0, 0);
    frame(1);
    expectEye(0, 0, 1);
}

TEST_F(CameraActions, SphericalCoordinatesOfTheEye) {
    struct Case {
        float ex, ey, ez;
        float radius, zenith, azimuth;
    };
    const float e = CCCamera::getZEye();
    const float pi = 3.1415927f;
    for (const Case& c : {Case{0, 0, e, 1, 0, 0},                      // on the z axis: s becomes epsilon
                          Case{-2 * e, 0, 0, 2, pi / 2, pi},           // left of the centre
                          Case{0, 3 * e, 0, 3, pi / 2, pi / 2},         // above it in y
                          Case{0, 0, 0, 1, std::acos(0.0f), 0}}) {      // at the centre: r becomes epsilon
        node->getCamera()->setEyeXYZ(c.ex, c.ey, c.ez);
        CCOrbitCamera* orbit = CCOrbitCamera::create(1, NAN, 0, NAN, 0, NAN, 0);
        orbit->startWithTarget(node);
        float radius, zenith, azimuth;
        orbit->sphericalRadius(&radius, &zenith, &azimuth);
        EXPECT_NEAR(radius, c.radius, 1e-5);
        EXPECT_NEAR(zenith, c.zenith, 1e-5);
        EXPECT_NEAR(azimuth, c.azimuth, 1e-5);
        // NaN start values mean "from where the camera is": the orbit's first update leaves the eye in place
        // (an eye at the centre is moved out to the smallest radius).
        if (c.ex == 0 && c.ey == 0 && c.ez == 0) continue;
        orbit->update(0);
        float ex, ey, ez;
        node->getCamera()->getEyeXYZ(&ex, &ey, &ez);
        EXPECT_NEAR(ex / e, c.ex / e, 1e-4);
        EXPECT_NEAR(ey / e, c.ey / e, 1e-4);
    }
}

TEST_F(CameraActions, ACopyOrbitsLikeItsSourceAndNoTargetIsLeftAlone) {
    CCOrbitCamera* orbit = CCOrbitCamera::create(2, 2, -1, 0, 90, 90, 0);
    auto* copy = static_cast<CCOrbitCamera*>(orbit->copy());
    EXPECT_EQ(copy->getDuration(), 2);
    copy->startWithTarget(node);
    copy->update(1);
    expectEye(0, 1, 0);
    copy->release();

    orbit->startWithTarget(nullptr);
    orbit->update(0.5f);
    orbit->stop();
}

}  // namespace

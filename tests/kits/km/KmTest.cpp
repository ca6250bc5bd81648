/*
 * Checks the matrix functions and the GL-like matrix stacks by sending known points through the
 * results and comparing coordinates. The first tests build projection, view and rotation matrices
 * and need no shared state. The later ones use the kmGL calls, which work on global stacks and a
 * current mode, so their fixture frees everything after each test.
 */
#include "kits/km/km.h"

#include <gtest/gtest.h>

namespace {

// kmVec3TransformCoord divides by the resulting w, which the perspective test relies on: at z =
// -100 w is 100, and only the division brings the far plane to 1.
kmVec3 transform(const kmMat4& m, float x, float y, float z)
{
    kmVec3 in, out;
    kmVec3TransformCoord(&out, kmVec3Fill(&in, x, y, z), &m);
    return out;
}

void expectNear(const kmVec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(KmMatrix, OrthographicMapsTheViewToClipSpace)
{
    const float w = 800.0f, h = 600.0f;
    kmMat4 ortho;
    // Near and far are distances along -z, so near = -1024 puts the near plane at z = 1024, and z
    // = 0 lies halfway and maps to 0.
    kmMat4OrthographicProjection(&ortho, 0, w, 0, h, -1024, 1024);
    expectNear(transform(ortho, 0, 0, 0), -1, -1, 0);
    expectNear(transform(ortho, w, h, 0), 1, 1, 0);
    expectNear(transform(ortho, w / 2, h / 2, 1024), 0, 0, -1);  // the near plane, as glOrtho
}

TEST(KmMatrix, PerspectiveLikeGluPerspective)
{
    kmMat4 p;
    ASSERT_NE(kmMat4PerspectiveProjection(&p, 90.0f, 2.0f, 1.0f, 100.0f), nullptr);
    // At the near plane a point at the top edge of a 90-degree view maps to y = 1, x scaled by the aspect.
    expectNear(transform(p, 2.0f, 1.0f, -1.0f), 1, 1, -1);
    expectNear(transform(p, 0, 0, -100.0f), 0, 0, 1);
    // With near equal to far the depth range is zero and no matrix exists; the function reports
    // that with null.
    EXPECT_EQ(kmMat4PerspectiveProjection(&p, 60.0f, 1.0f, 5.0f, 5.0f), nullptr);
}

TEST(KmMatrix, LookAtFromPositiveZIsATranslation)
{
    kmVec3 eye, center, up;
    kmMat4 view, expected;
    kmMat4LookAt(&view, kmVec3Fill(&eye, 0, 0, 10), kmVec3Fill(&center, 0, 0, 0), kmVec3Fill(&up, 0, 1, 0));
    // The eye already looks down -z with y up, so the view needs no rotation and only moves the
    // world back by 10.
    EXPECT_TRUE(kmMat4AreEqual(&view, kmMat4Translation(&expected, 0, 0, -10)));

    // Looking down -x from the origin: a point ahead on -x ends up in front of the camera (-z).
    kmMat4LookAt(&view, kmVec3Fill(&eye, 0, 0, 0), kmVec3Fill(&center, -1, 0, 0), kmVec3Fill(&up, 0, 1, 0));
    expectNear(transform(view, -5, 0, 0), 0, 0, -5);
}

TEST(KmMatrix, MultiplyOrderAndInverse)
{
    kmMat4 t, s, ts;
    kmMat4Translation(&t, 10, 20, 30);
    kmMat4Scaling(&s, 2, 3, 4);
    kmMat4Multiply(&ts, &t, &s);  // scale first, then translate
    // Scaling gives (2, 3, 4) and the translation then adds (10, 20, 30). The other order would
    // give (22, 63, 124).
    expectNear(transform(ts, 1, 1, 1), 12, 23, 34);

    kmMat4 r, m, inv, product;
    kmVec3 axis;
    kmMat4RotationAxisAngle(&r, kmVec3Fill(&axis, 1, 2, 3), 0.7f);
    kmMat4Multiply(&m, &ts, &r);
    ASSERT_NE(kmMat4Inverse(&inv, &m), nullptr);
    kmMat4Multiply(&product, &inv, &m);
    EXPECT_TRUE(kmMat4IsIdentity(&product));

    kmMat4 singular;
    // A y scale of 0 makes the determinant 0, so there is no inverse. The call must return null
    // and leave its output as it was.
    kmMat4Scaling(&singular, 1, 0, 1);
    kmMat4 untouched;
    kmMat4Identity(&untouched);
    EXPECT_EQ(kmMat4Inverse(&untouched, &singular), nullptr);
    EXPECT_TRUE(kmMat4IsIdentity(&untouched));
}

TEST(KmMatrix, RotationIsCounterClockwise)
{
    kmMat4 r;
    kmMat4RotationZ(&r, kmPI / 2);
    // A quarter turn takes +x to +y.
    expectNear(transform(r, 1, 0, 0), 0, 1, 0);
}

class KmGLStack : public ::testing::Test {
protected:
    // The stacks outlive a test, so a matrix or mode left behind would reach the next one.
    void TearDown() override { kmGLFreeAll(); }
};

TEST_F(KmGLStack, PushMultiplyPopRestores)
{
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    kmGLTranslatef(1, 2, 3);
    kmMat4 before;
    kmGLGetMatrix(KM_GL_MODELVIEW, &before);

    kmGLPushMatrix();
    kmMat4 s;
    kmGLMultMatrix(kmMat4Scaling(&s, 2, 2, 2));  // current = current x scale: scale applies first
    kmMat4 during;
    kmGLGetMatrix(KM_GL_MODELVIEW, &during);
    // (1, 1, 1) doubles to (2, 2, 2), then moves by (1, 2, 3).
    expectNear(transform(during, 1, 1, 1), 3, 4, 5);
    kmGLPopMatrix();

    kmMat4 after;
    kmGLGetMatrix(KM_GL_MODELVIEW, &after);
    EXPECT_TRUE(kmMat4AreEqual(&before, &after));
}

TEST_F(KmGLStack, ModesAreSeparateStacks)
{
    kmMat4 ortho, got;
    kmMat4OrthographicProjection(&ortho, 0, 100, 0, 50, -1, 1);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLTranslatef(5, 0, 0);

    kmGLGetMatrix(KM_GL_PROJECTION, &got);
    // The translation made in model-view mode must not have reached the projection stack.
    EXPECT_TRUE(kmMat4AreEqual(&got, &ortho));
    kmGLGetMatrix(KM_GL_MODELVIEW, &got);
    expectNear(transform(got, 0, 0, 0), 5, 0, 0);
}

TEST_F(KmGLStack, DeepPushesAndUnderflowAreSafe)
{
    kmGLMatrixMode(KM_GL_MODELVIEW);
    for (int i = 0; i < 100; ++i) {
        kmGLPushMatrix();
        kmGLTranslatef(1, 0, 0);
    }
    kmMat4 m;
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    // Each push copies the top, so the 100 steps add up. Element 12 is the x translation of a
    // column-major matrix.
    EXPECT_FLOAT_EQ(m.mat[12], 100.0f);
    // The first 100 pops undo the pushes and the other 50 find only the bottom matrix, which
    // stayed identity because each translation followed a push.
    for (int i = 0; i < 150; ++i)
        kmGLPopMatrix();  // past the bottom: ignored
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    EXPECT_TRUE(kmMat4IsIdentity(&m));
}

TEST_F(KmGLStack, FreeAllStartsOverLazily)
{
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLTranslatef(7, 0, 0);
    // Freeing also resets the mode: projection was selected, yet the next translation goes to
    // model-view without a mode call in between.
    kmGLFreeAll();
    kmGLTranslatef(1, 0, 0);  // lands on a fresh model-view stack
    kmMat4 m;
    kmGLGetMatrix(KM_GL_PROJECTION, &m);
    EXPECT_TRUE(kmMat4IsIdentity(&m));
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    EXPECT_FLOAT_EQ(m.mat[12], 1.0f);
}

}  // namespace

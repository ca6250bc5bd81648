/*
 * km: the engine's small matrix kit. 4x4 matrices (column-major, as OpenGL reads them), 2/3/4-component
 * vectors, and the two GL-style matrix stacks (projection and model-view) that the engine multiplies its
 * node transforms onto.
 *
 * Conventions follow the fixed-function GL helpers: kmMat4OrthographicProjection is glOrtho,
 * kmMat4PerspectiveProjection is gluPerspective (field of view in degrees), kmMat4LookAt is gluLookAt.
 * Points are column vectors: kmMat4Multiply(out, a, b) is a x b, so a point is transformed by b first.
 *
 * Threading: the matrix stacks are plain process-wide globals without a lock. They belong to the thread that
 * owns the engine's GL context (the main thread); no other thread may touch them. The kmMat4/kmVec functions
 * keep no state and may be called from any thread.
 */
#ifndef QUELLANE_KITS_KM_KM_H
#define QUELLANE_KITS_KM_KM_H

#ifdef __cplusplus
extern "C" {
#endif

typedef float kmScalar;
typedef unsigned int kmGLEnum;

/* Values of GL_MODELVIEW, GL_PROJECTION and GL_TEXTURE, so engine code may pass either name. */
#define KM_GL_MODELVIEW 0x1700
#define KM_GL_PROJECTION 0x1701
#define KM_GL_TEXTURE 0x1702

#define kmPI 3.14159265358979323846f
#define kmEpsilon 0.0001f

typedef struct kmVec2 {
    kmScalar x, y;
} kmVec2;

typedef struct kmVec3 {
    kmScalar x, y, z;
} kmVec3;

typedef struct kmVec4 {
    kmScalar x, y, z, w;
} kmVec4;

/* Column-major: mat[column * 4 + row]; the translation is mat[12], mat[13], mat[14]. */
typedef struct kmMat4 {
    kmScalar mat[16];
} kmMat4;

/* ---- scalars ---- */
kmScalar kmDegreesToRadians(kmScalar degrees);
kmScalar kmRadiansToDegrees(kmScalar radians);

/* ---- vectors ---- */
kmVec2* kmVec2Fill(kmVec2* pOut, kmScalar x, kmScalar y);
kmVec3* kmVec3Fill(kmVec3* pOut, kmScalar x, kmScalar y, kmScalar z);
kmVec4* kmVec4Fill(kmVec4* pOut, kmScalar x, kmScalar y, kmScalar z, kmScalar w);
kmScalar kmVec3Length(const kmVec3* pIn);
kmScalar kmVec3LengthSq(const kmVec3* pIn);
kmScalar kmVec3Dot(const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Add(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Subtract(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Scale(kmVec3* pOut, const kmVec3* pIn, kmScalar s);
kmVec3* kmVec3Cross(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
/* A zero vector stays zero. */
kmVec3* kmVec3Normalize(kmVec3* pOut, const kmVec3* pIn);
/* M x (x, y, z, 1), then divided by the resulting w (a projected point). */
kmVec3* kmVec3TransformCoord(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM);
/* M x (x, y, z, 1) without the divide. */
kmVec3* kmVec3Transform(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM);
/* M x (x, y, z, 0): a direction, no translation. */
kmVec3* kmVec3TransformNormal(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM);
kmVec4* kmVec4Transform(kmVec4* pOut, const kmVec4* pV, const kmMat4* pM);
int kmVec3AreEqual(const kmVec3* p1, const kmVec3* p2);

/* ---- 4x4 matrices ---- */
kmMat4* kmMat4Fill(kmMat4* pOut, const kmScalar* pMat);
kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn);
kmMat4* kmMat4Identity(kmMat4* pOut);
int kmMat4IsIdentity(const kmMat4* pIn);
int kmMat4AreEqual(const kmMat4* pM1, const kmMat4* pM2);
/* pOut = pM1 x pM2; pOut may be either operand. */
kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2);
kmMat4* kmMat4Transpose(kmMat4* pOut, const kmMat4* pIn);
/* Returns NULL and leaves pOut unchanged when pM is singular. pOut may be pM. */
kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM);
kmMat4* kmMat4Translation(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z);
kmMat4* kmMat4Scaling(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z);
/* Rotation by radians about an axis (normalised here), counter-clockwise looking down the axis. */
kmMat4* kmMat4RotationAxisAngle(kmMat4* pOut, const kmVec3* axis, kmScalar radians);
kmMat4* kmMat4RotationZ(kmMat4* pOut, kmScalar radians);
kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom, kmScalar top,
                                     kmScalar nearVal, kmScalar farVal);
kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear, kmScalar zFar);
kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp);

/* ---- GL-style matrix stacks (owner: the thread of the engine's GL context) ----
 * Each stack always holds at least one matrix, the identity when it is first used. The current stack is
 * chosen with kmGLMatrixMode (model-view at start). kmGLFreeAll drops both stacks; the next call sets them
 * up again with the identity and the model-view mode. */
void kmGLMatrixMode(kmGLEnum mode);
void kmGLPushMatrix(void);
/* Popping the last matrix of a stack is ignored. */
void kmGLPopMatrix(void);
void kmGLLoadIdentity(void);
void kmGLLoadMatrix(const kmMat4* pIn);
/* current = current x pIn */
void kmGLMultMatrix(const kmMat4* pIn);
void kmGLTranslatef(float x, float y, float z);
void kmGLScalef(float x, float y, float z);
/* Angle in degrees about the axis (x, y, z), as glRotatef. */
void kmGLRotatef(float angle, float x, float y, float z);
/* Copies the top of the given stack into pOut. */
void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut);
void kmGLFreeAll(void);

#ifdef __cplusplus
}
#endif

#endif

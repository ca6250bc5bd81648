/*
 * Builds, compares, multiplies and inverts 4x4 matrices whose element (row, column) lies at
 * mat[column * 4 + row]. Most builders start from the identity or from zeros and write just the
 * elements that differ. Functions that return a matrix give back pOut so calls can be nested, but
 * the inverse and the perspective projection return NULL for input they cannot handle, so their
 * result needs a test first. Multiply, transpose and inverse collect their result in a local
 * array, which is what lets pOut be an operand.
 */
#include "kits/km/km.h"

#include <math.h>
#include <string.h>

kmMat4* kmMat4Fill(kmMat4* pOut, const kmScalar* pMat)
{
    memcpy(pOut->mat, pMat, sizeof(pOut->mat));
    return pOut;
}

kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn)
{
    /* memcpy must not be given overlapping memory, so assigning a matrix to itself is skipped. */
    if (pOut != pIn)
        memcpy(pOut->mat, pIn->mat, sizeof(pOut->mat));
    return pOut;
}

kmMat4* kmMat4Identity(kmMat4* pOut)
{
    memset(pOut->mat, 0, sizeof(pOut->mat));
    pOut->mat[0] = pOut->mat[5] = pOut->mat[10] = pOut->mat[15] = 1.0f;
    return pOut;
}

int kmMat4IsIdentity(const kmMat4* pIn)
{
    kmMat4 id;
    return kmMat4AreEqual(pIn, kmMat4Identity(&id));
}

int kmMat4AreEqual(const kmMat4* pM1, const kmMat4* pM2)
{
    for (int i = 0; i < 16; ++i) {
        /* The tolerance is absolute. A difference of 0.00005 passes, while from 1024 upwards
           neighbouring floats lie further apart than kmEpsilon, so there the elements must match
           exactly. */
        if (fabsf(pM1->mat[i] - pM2->mat[i]) > kmEpsilon)
            return 0;
    }
    return 1;
}

kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2)
{
    const kmScalar* a = pM1->mat;
    const kmScalar* b = pM2->mat;
    kmScalar r[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            /* Row of a times column of b. With a a translation by 5 in x and b a scale by 2, r[0]
               is 2 and r[12] is 5, so x = 1 goes to 7: scaled first, then moved. */
            r[col * 4 + row] = a[0 * 4 + row] * b[col * 4 + 0] + a[1 * 4 + row] * b[col * 4 + 1] +
                               a[2 * 4 + row] * b[col * 4 + 2] + a[3 * 4 + row] * b[col * 4 + 3];
        }
    }
    return kmMat4Fill(pOut, r);
}

kmMat4* kmMat4Transpose(kmMat4* pOut, const kmMat4* pIn)
{
    kmScalar r[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row)
            r[row * 4 + col] = pIn->mat[col * 4 + row];
    }
    return kmMat4Fill(pOut, r);
}

kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM)
{
    /* Gauss-Jordan elimination with partial pivoting, in double for headroom with projection matrices. */
    double a[4][8];
    /* The left half takes the matrix in row order, the right half the identity. The row operations
       that turn the left half into the identity turn the right half into the inverse. */
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            a[row][col] = pM->mat[col * 4 + row];
            a[row][col + 4] = (row == col) ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        /* Taking the largest remaining entry of the column as pivot keeps rounding errors small
           and copes with a zero on the diagonal, which a row swap can cure. */
        int pivot = col;
        for (int row = col + 1; row < 4; ++row) {
            if (fabs(a[row][col]) > fabs(a[pivot][col]))
                pivot = row;
        }
        /* No usable pivot means the matrix counts as singular. The limit is absolute, so a scale
           of 1e-13 is refused too. pOut has not been written yet. */
        if (fabs(a[pivot][col]) < 1e-12)
            return NULL;
        if (pivot != col) {
            for (int k = 0; k < 8; ++k) {
                double t = a[col][k];
                a[col][k] = a[pivot][k];
                a[pivot][k] = t;
            }
        }
        double inv = 1.0 / a[col][col];
        for (int k = 0; k < 8; ++k)
            a[col][k] *= inv;
        /* Clears this column in the rows above as well as below the pivot, so no back substitution
           is needed afterwards. */
        for (int row = 0; row < 4; ++row) {
            if (row == col || a[row][col] == 0.0)
                continue;
            double f = a[row][col];
            for (int k = 0; k < 8; ++k)
                a[row][k] -= f * a[col][k];
        }
    }
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col)
            pOut->mat[col * 4 + row] = (kmScalar)a[row][col + 4];
    }
    return pOut;
}

kmMat4* kmMat4Translation(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z)
{
    kmMat4Identity(pOut);
    pOut->mat[12] = x;
    pOut->mat[13] = y;
    pOut->mat[14] = z;
    return pOut;
}

kmMat4* kmMat4Scaling(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z)
{
    kmMat4Identity(pOut);
    pOut->mat[0] = x;
    pOut->mat[5] = y;
    pOut->mat[10] = z;
    return pOut;
}

kmMat4* kmMat4RotationAxisAngle(kmMat4* pOut, const kmVec3* axis, kmScalar radians)
{
    kmVec3 n;
    kmVec3Normalize(&n, axis);
    kmScalar c = cosf(radians);
    kmScalar s = sinf(radians);
    kmScalar t = 1.0f - c;
    kmMat4Identity(pOut);
    kmScalar* m = pOut->mat;
    /* Rodrigues' rotation formula, filling the upper 3x3 part. For the z axis and 90 degrees, c is
       about 0 and s and t about 1, giving m[1] = 1 and m[4] = -1: (1, 0, 0) turns to (0, 1, 0). */
    m[0] = t * n.x * n.x + c;
    m[1] = t * n.x * n.y + s * n.z;
    m[2] = t * n.x * n.z - s * n.y;
    m[4] = t * n.x * n.y - s * n.z;
    m[5] = t * n.y * n.y + c;
    m[6] = t * n.y * n.z + s * n.x;
    m[8] = t * n.x * n.z + s * n.y;
    m[9] = t * n.y * n.z - s * n.x;
    m[10] = t * n.z * n.z + c;
    return pOut;
}

kmMat4* kmMat4RotationZ(kmMat4* pOut, kmScalar radians)
{
    kmVec3 z = {0.0f, 0.0f, 1.0f};
    return kmMat4RotationAxisAngle(pOut, &z, radians);
}

kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom, kmScalar top,
                                     kmScalar nearVal, kmScalar farVal)
{
    kmMat4Identity(pOut);
    kmScalar* m = pOut->mat;
    /* Each pair of bounds is mapped to -1..1 and must differ, since the differences are divisors.
       With left 0 and right 800, m[0] is 0.0025 and m[12] is -1, so x = 800 lands on 1. */
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f / (farVal - nearVal);
    m[12] = -((right + left) / (right - left));
    m[13] = -((top + bottom) / (top - bottom));
    m[14] = -((farVal + nearVal) / (farVal - nearVal));
    return pOut;
}

kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear, kmScalar zFar)
{
    kmScalar half = kmDegreesToRadians(fovY) / 2.0f;
    kmScalar depth = zFar - zNear;
    kmScalar sine = sinf(half);
    /* These are the three divisors used below; the test comes before pOut is touched. */
    if (depth == 0.0f || sine == 0.0f || aspect == 0.0f)
        return NULL;
    kmScalar cot = cosf(half) / sine;
    memset(pOut->mat, 0, sizeof(pOut->mat));
    kmScalar* m = pOut->mat;
    m[0] = cot / aspect;
    m[5] = cot;
    m[10] = -(zFar + zNear) / depth;
    /* Puts -z into w, so the later divide by w shrinks distant points. With zNear 1 and zFar 3,
       m[10] is -2 and m[14] is -3: z = -1 ends at -1, and z = -3 gives 3 / 3 = 1. */
    m[11] = -1.0f;
    m[14] = -2.0f * zNear * zFar / depth;
    return pOut;
}

kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp)
{
    kmVec3 f, s, u, upN;
    /* f looks from the eye to the centre, s points right and u up. pUp need not be perpendicular
       to f, but must not be parallel to it, or the cross product vanishes. u needs no normalising,
       as s and f are perpendicular unit vectors. */
    kmVec3Normalize(&f, kmVec3Subtract(&f, pCenter, pEye));
    kmVec3Normalize(&upN, pUp);
    kmVec3Normalize(&s, kmVec3Cross(&s, &f, &upN));
    kmVec3Cross(&u, &s, &f);

    kmMat4Identity(pOut);
    kmScalar* m = pOut->mat;
    /* The axes form the rows, which is the inverse of the camera's rotation. The third row is -f
       because the view looks down negative z. */
    m[0] = s.x;
    m[4] = s.y;
    m[8] = s.z;
    m[1] = u.x;
    m[5] = u.y;
    m[9] = u.z;
    m[2] = -f.x;
    m[6] = -f.y;
    m[10] = -f.z;
    /* Moves the eye to the origin, measured along the new axes. For an eye at (0, 0, 5) looking at
       the origin, f is (0, 0, -1) and m[14] is -5. */
    m[12] = -kmVec3Dot(&s, pEye);
    m[13] = -kmVec3Dot(&u, pEye);
    m[14] = kmVec3Dot(&f, pEye);
    return pOut;
}

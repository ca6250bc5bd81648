/*
 * Does the vector arithmetic and applies matrices to points and directions. Results are computed
 * as values before the Fill functions store them, so pOut may be one of the inputs. The
 * three-component transforms widen their vector to four components and go through kmVec4Transform;
 * they differ in the w they supply and in whether they divide by the resulting w.
 */
#include "kits/km/km.h"

#include <math.h>

kmScalar kmDegreesToRadians(kmScalar degrees) { return degrees * (kmPI / 180.0f); }

kmScalar kmRadiansToDegrees(kmScalar radians) { return radians * (180.0f / kmPI); }

kmVec2* kmVec2Fill(kmVec2* pOut, kmScalar x, kmScalar y)
{
    pOut->x = x;
    pOut->y = y;
    return pOut;
}

kmVec3* kmVec3Fill(kmVec3* pOut, kmScalar x, kmScalar y, kmScalar z)
{
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    return pOut;
}

kmVec4* kmVec4Fill(kmVec4* pOut, kmScalar x, kmScalar y, kmScalar z, kmScalar w)
{
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    pOut->w = w;
    return pOut;
}

/* Avoids the square root, which is enough for comparing lengths. */
kmScalar kmVec3LengthSq(const kmVec3* pIn) { return pIn->x * pIn->x + pIn->y * pIn->y + pIn->z * pIn->z; }

kmScalar kmVec3Length(const kmVec3* pIn) { return sqrtf(kmVec3LengthSq(pIn)); }

kmScalar kmVec3Dot(const kmVec3* pV1, const kmVec3* pV2)
{
    return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z;
}

kmVec3* kmVec3Add(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2)
{
    return kmVec3Fill(pOut, pV1->x + pV2->x, pV1->y + pV2->y, pV1->z + pV2->z);
}

kmVec3* kmVec3Subtract(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2)
{
    return kmVec3Fill(pOut, pV1->x - pV2->x, pV1->y - pV2->y, pV1->z - pV2->z);
}

kmVec3* kmVec3Scale(kmVec3* pOut, const kmVec3* pIn, kmScalar s)
{
    return kmVec3Fill(pOut, pIn->x * s, pIn->y * s, pIn->z * s);
}

kmVec3* kmVec3Cross(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2)
{
    /* Through temporaries so pOut may alias an operand. */
    kmScalar x = pV1->y * pV2->z - pV1->z * pV2->y;
    kmScalar y = pV1->z * pV2->x - pV1->x * pV2->z;
    kmScalar z = pV1->x * pV2->y - pV1->y * pV2->x;
    return kmVec3Fill(pOut, x, y, z);
}

kmVec3* kmVec3Normalize(kmVec3* pOut, const kmVec3* pIn)
{
    kmScalar len = kmVec3Length(pIn);
    /* Keeps 1 / len from becoming infinite and the result from becoming NaN. Otherwise (3, 0, 4)
       has length 5 and becomes (0.6, 0, 0.8). */
    if (len == 0.0f)
        return kmVec3Fill(pOut, 0.0f, 0.0f, 0.0f);
    return kmVec3Scale(pOut, pIn, 1.0f / len);
}

kmVec4* kmVec4Transform(kmVec4* pOut, const kmVec4* pV, const kmMat4* pM)
{
    const kmScalar* m = pM->mat;
    /* A row's elements lie four apart in the column-major array. The translation m[12] to m[14] is
       weighted by w: moving by 5 in x takes (1, 2, 3, 1) to (6, 2, 3, 1) but leaves (1, 2, 3, 0)
       as it is. */
    kmScalar x = m[0] * pV->x + m[4] * pV->y + m[8] * pV->z + m[12] * pV->w;
    kmScalar y = m[1] * pV->x + m[5] * pV->y + m[9] * pV->z + m[13] * pV->w;
    kmScalar z = m[2] * pV->x + m[6] * pV->y + m[10] * pV->z + m[14] * pV->w;
    kmScalar w = m[3] * pV->x + m[7] * pV->y + m[11] * pV->z + m[15] * pV->w;
    return kmVec4Fill(pOut, x, y, z, w);
}

kmVec3* kmVec3Transform(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM)
{
    kmVec4 in, out;
    /* The resulting w is dropped. That loses nothing while the matrix's bottom row is (0, 0, 0,
       1); after a projection the point needs kmVec3TransformCoord. */
    kmVec4Transform(&out, kmVec4Fill(&in, pV->x, pV->y, pV->z, 1.0f), pM);
    return kmVec3Fill(pOut, out.x, out.y, out.z);
}

kmVec3* kmVec3TransformNormal(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM)
{
    kmVec4 in, out;
    /* Scaling in the matrix still applies, so a unit vector may come out with another length. */
    kmVec4Transform(&out, kmVec4Fill(&in, pV->x, pV->y, pV->z, 0.0f), pM);
    return kmVec3Fill(pOut, out.x, out.y, out.z);
}

kmVec3* kmVec3TransformCoord(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM)
{
    kmVec4 in, out;
    kmVec4Transform(&out, kmVec4Fill(&in, pV->x, pV->y, pV->z, 1.0f), pM);
    if (out.w == 0.0f) /* a point at infinity: keep the undivided coordinates rather than produce NaNs */
        return kmVec3Fill(pOut, out.x, out.y, out.z);
    return kmVec3Fill(pOut, out.x / out.w, out.y / out.w, out.z / out.w);
}

int kmVec3AreEqual(const kmVec3* p1, const kmVec3* p2)
{
    /* Each component is compared on its own with the same absolute tolerance as kmMat4AreEqual; a
       difference of exactly kmEpsilon counts as equal. */
    return fabsf(p1->x - p2->x) <= kmEpsilon && fabsf(p1->y - p2->y) <= kmEpsilon &&
           fabsf(p1->z - p2->z) <= kmEpsilon;
}

#pragma once
// The geometry of the transform frame: how a corner or edge drag reshapes the frame (a parallelogram keeps
// its edge directions), and the affine map from the frame as shown to the frame as dragged.

#include "document/AffineTransform.h"
#include "engine/foundation/CCAffineTransform.h"
#include "engine/foundation/CCGeometry.h"

namespace app {

// Corner i of the frame moved by (dx, dy): the neighbours (i + 1) mod 4 and (i + 3) mod 4 slide along their
// edges to the opposite corner so that the edges through the moved corner keep their directions.
void GetNewPoint(const stage2d::CCPoint* corners, int i, float dx, float dy, qvpoint& next, qvpoint& previous);

// The edge from corner i to corner (i + 1) mod 4 moved parallel to itself, its midpoint by (dx, dy): both
// corners slide along the edges that meet them.
void GetNewPoint2(const stage2d::CCPoint* corners, int i, float dx, float dy, qvpoint& cornerI, qvpoint& cornerNext);

// The affine map taking from[0..2] to to[0..2]. valid (when given) tells whether the three points span a
// plane and from[3] lands on to[3] within 0.001; an invalid map must not be used.
stage2d::CCAffineTransform GetTransformPoints3(const qvpoint* from, const qvpoint* to, bool* valid = nullptr);

// The five frame points (four corners and the centre) after handle h (2i corner i, 2i + 1 the edge from corner
// i) is dragged by (dx, dy) document units; the centre is the middle of corners 0 and 2.
void DragFrame(const qvpoint* points, int handle, float dx, float dy, qvpoint* out);

}  // namespace app

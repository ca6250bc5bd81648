#pragma once
// How large the document's display textures are for a view. The GL view shows the middle of them one texture
// pixel to a view pixel: they must be at least as large as the view, or its edges would show the textures'
// edge pixels stretched. They never shrink below the size the document was opened with, and the part left
// over beside the view is even, so the view's pixels fall on texture pixels (not between two, which blurs).

namespace app {

// The display textures' side for a view side: at least `least` and `view`, the difference to `view` even, and
// no more than `largest` (GL's limit; a view beyond it gets the largest side of the same parity, and the view
// shows that much of the canvas, centred).
int displaySideForView(int view, int least, int largest);

}  // namespace app

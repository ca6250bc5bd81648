#pragma once
// Writing a mask picture into a paint layer of the document, cell by cell: the way a trimap mask would go into
// the trimap layer. Main thread.

#include <vector>

#include "document/DocumentInterface.h"

namespace plugin {

// Copies rgba (rect.width x rect.height pixels, rows top to bottom) into the cells of layer that rect (canvas
// coordinates) covers, queueing each cell for saving. A rectangle without rows touches no cell. Returns 0.
int setMaskInLayer(DWD_HANDLE document, int layer, const unsigned char* rgba, DW_RECT rect);

// Writes a mask of the photo layer's size over the photo's rectangle into the trimap layer, as one layer stroke,
// and refreshes the layer when it is the active one. Nothing is begun (and false is returned) when there is no
// trimap layer or the mask has any other length than the photo's width x height x 4 bytes.
bool writeTrimapMask(DWD_HANDLE document, int trimapLayer, int imageLayer, const std::vector<unsigned char>& mask);

}  // namespace plugin

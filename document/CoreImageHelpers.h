#pragma once
// A blurred Core Image image of an image buffer, handed out as one retained reference the caller releases.

#include <cstdint>
#include <memory>

#include "kits/coreimage/CIImage.h"

// One reference to an image; the image lives while any reference (this one or a copy of it) does.
using CIImageRef = std::shared_ptr<coreimage::CIImage>*;

// An image of the width x height buffer (premultiplied RGBA, bottom row first) blurred by a Gaussian of
// radius 30. The image keeps its own copy of the pixels, so the buffer may go at once. Null for no pixels
// or an empty size.
CIImageRef CICreateCIImage(const uint8_t* rgba, int width, int height);
// Releases a reference made by CICreateCIImage; null is ignored.
void CIDestroyCIImage(CIImageRef image);

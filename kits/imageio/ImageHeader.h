#pragma once
// Header readers for size queries: the EXIF orientation of a JPEG and the first-image size and orientation of
// a TIFF. They read only what they need and treat anything malformed as absent.

#include "kits/imageio/ByteSource.h"

namespace imageio {

// EXIF orientation 1..8 of a JPEG as its decoder sees it (the last orientation set by the "Exif" APP1
// segments before the scan data); 1 when there is none or it is unreadable.
int jpegExifOrientation(const ByteSource& src);

// True when the JPEG's scan data is followed by its end-of-image marker; a file cut short has none.
bool jpegHasEndOfImage(const ByteSource& src);

struct TiffHeader {
  int width = 0;
  int height = 0;
  int orientation = 1;
};

// Reads the first image directory of the TIFF file at base by the TIFF decoder's rules. False when the
// structure is damaged or the decoder would refuse the size tags.
bool readTiffHeader(const ByteSource& src, uint64_t base, uint64_t length, TiffHeader& out);

// True when the TIFF file was cut short: its header is whole, but its first directory, the values that
// directory points to or the strips (tiles) of its picture end past the end of the file.
bool tiffCutShort(const ByteSource& src);

// What the TIFF file's first directory shows. CameraRaw: a camera's raw photo by its own tags (a DNG, Sony's
// private data, raw sensor samples), which only the camera raw decoder reads: a TIFF decoder would show its
// small preview or nothing. PerhapsCameraRaw: a camera's name with further images under a first one that is
// no ordinary complete picture (a small preview, sensor samples, a maker's compression), as raw files (Sony's
// ARW, Nikon's NEF) are written; it is raw when the camera raw decoder reads it, else a TIFF. Picture: any
// other TIFF, a maker's whole TIFF with reduced copies under it among them.
enum class TiffContent { Picture, CameraRaw, PerhapsCameraRaw };
TiffContent tiffContent(const ByteSource& src);

// A BMP file header whose structure sizes are sane: gdk-pixbuf's BMP module would otherwise buffer whatever
// size a damaged info header claims (gigabytes from a few bytes).
bool plausibleBmpHeader(const ByteSource& src);

// Width and height from a PNM header (P1..P6, with its comments). False when they are missing or malformed.
// The size query reads them here: gdk-pixbuf's PNM module, told to stop after the size, fails without saying
// why, and gdk-pixbuf complains about it on the terminal.
bool readPnmHeader(const ByteSource& src, int& width, int& height);

// Orientations 5..8 turn the picture a quarter, so its upright width is the stored height.
inline bool orientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

}  // namespace imageio

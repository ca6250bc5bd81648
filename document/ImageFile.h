#pragma once
// Reading an image file (or a bundle resource) into an image buffer: 8-bit RGBA, premultiplied, rows bottom
// first, or top first when the height is given negative.

// Size query (buffer null): writes the image's width and height and returns 0; -1 when it is not a readable
// image. Decode (buffer given): draws the image scaled to exactly width x |height| pixels into the buffer
// (width * |height| * 4 bytes), writes a negative height back positive, and returns 0; -1 when the image
// cannot be read or the size is not usable. The flag is kept for callers; it changes nothing.
int GetImageInfo(const char* path, int fromBundle, int* width, int* height, unsigned char* buffer, int flag);

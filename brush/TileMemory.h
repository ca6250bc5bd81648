#pragma once
// The brush engine never owns pixel memory: every 64x64 RGBA tile it paints belongs to its owner (the paint
// document's cell cache). The owner installs its tile callback once at start-up; the brush engine calls it
// with the surface's context (set through DW_SetContext) for every tile fetch. Keeping it a provider lets the
// brush library stay below the document library, and lets tests hand in tile memory of their own.

// Returns the 16,384-byte memory of tile (x, y), or null. readonly is 1 for a read-only fetch, 0 for a write.
typedef unsigned char* (*DW_TileMemoryProvider)(void* context, int x, int y, int readonly);

// Installs the provider (null removes it). Call before painting; not meant to change while strokes run.
void DW_SetTileMemoryProvider(DW_TileMemoryProvider provider);

// What the tiled surface calls: the installed provider's answer, or null when none is installed.
unsigned char* DW_FetchTileMemory(void* context, int x, int y, int readonly);

#include "brush/TileMemory.h"

#include <atomic>

namespace {
// Set once by the owner at start-up, read by the painting thread: atomic so a late install is still seen whole.
std::atomic<DW_TileMemoryProvider> g_tileProvider{nullptr};
}

void DW_SetTileMemoryProvider(DW_TileMemoryProvider provider) { g_tileProvider.store(provider); }

unsigned char* DW_FetchTileMemory(void* context, int x, int y, int readonly) {
  DW_TileMemoryProvider provider = g_tileProvider.load();
  return provider ? provider(context, x, y, readonly) : nullptr;
}

#include "matting/MaxFlowGraph.h"

// Process-wide: the matting objects raise it from the main thread, the running segmentation's flow polls it.
std::atomic<bool> g_bStopOneCut{false};

namespace matting {
template class Graph<int, int, int>;
}  // namespace matting

/*
 * Holds the single definition of the shared draw-call counter, starting at zero.
 */
#include "engine/render/ccTypes.h"

namespace stage2d {

unsigned int g_uNumberOfDraws = 0;

}  // namespace stage2d

/*
 * Gives the node's grid calls empty bodies and reports every grid, null included, as inactive.
 */
#include "engine/scene/NodeRenderSeam.h"

namespace stage2d {
namespace node_render {

void retainGrid(CCGridBase*) {}
void releaseGrid(CCGridBase*) {}
bool isGridActive(CCGridBase*) { return false; }
void gridBeforeDraw(CCGridBase*) {}
void gridAfterDraw(CCGridBase*, CCNode*) {}

}  // namespace node_render
}  // namespace stage2d

// What the node asks of its grid. Grids are not built yet, so no node can hold one: these say "no grid"
// until the grid classes arrive and take them over.
#ifndef QUELLANE_ENGINE_SCENE_NODERENDERSEAM_H
#define QUELLANE_ENGINE_SCENE_NODERENDERSEAM_H

namespace stage2d {

class CCNode;
class CCGridBase;

namespace node_render {

void retainGrid(CCGridBase* grid);
void releaseGrid(CCGridBase* grid);
bool isGridActive(CCGridBase* grid);
void gridBeforeDraw(CCGridBase* grid);
void gridAfterDraw(CCGridBase* grid, CCNode* node);

}  // namespace node_render
}  // namespace stage2d

#endif

// What the node needs of two rendering classes (the grid and the shader program), kept behind a few
// functions so the node does not depend on their full definitions.
#ifndef QUELLANE_ENGINE_SCENE_NODERENDERSEAM_H
#define QUELLANE_ENGINE_SCENE_NODERENDERSEAM_H

namespace stage2d {

class CCNode;
class CCGridBase;
class CCGLProgram;

namespace node_render {

void retainGrid(CCGridBase* grid);
void releaseGrid(CCGridBase* grid);
bool isGridActive(CCGridBase* grid);
void gridBeforeDraw(CCGridBase* grid);
void gridAfterDraw(CCGridBase* grid, CCNode* node);

void retainProgram(CCGLProgram* program);
void releaseProgram(CCGLProgram* program);
// The shared program stored under a key of the shader cache; null when there is none.
CCGLProgram* programForKey(const char* key);
// Makes the program current and loads the built-in uniforms (projection and model-view).
void useProgramWithBuiltins(CCGLProgram* program);

}  // namespace node_render
}  // namespace stage2d

#endif

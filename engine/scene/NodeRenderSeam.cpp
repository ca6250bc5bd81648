#include "engine/scene/NodeRenderSeam.h"

#include "engine/scene/CCNode.h"

#if __has_include("engine/render/CCGrid.h")
#include "engine/render/CCGrid.h"
#define QUELLANE_HAVE_GRID 1
#endif
#if __has_include("engine/render/CCGLProgram.h")
#include "engine/render/CCGLProgram.h"
#define QUELLANE_HAVE_GL_PROGRAM 1
#endif

#if __has_include("engine/render/CCShaderCache.h")
#include "engine/render/CCShaderCache.h"
#define QUELLANE_HAVE_SHADER_CACHE 1
#endif

namespace stage2d {
namespace node_render {

#ifdef QUELLANE_HAVE_GRID
void retainGrid(CCGridBase* grid) { grid->retain(); }
void releaseGrid(CCGridBase* grid) { grid->release(); }
bool isGridActive(CCGridBase* grid) { return grid->isActive(); }
void gridBeforeDraw(CCGridBase* grid) { grid->beforeDraw(); }
void gridAfterDraw(CCGridBase* grid, CCNode* node) { grid->afterDraw(node); }
#else
// Without grid classes no grid can exist, so a node never holds one.
void retainGrid(CCGridBase*) {}
void releaseGrid(CCGridBase*) {}
bool isGridActive(CCGridBase*) { return false; }
void gridBeforeDraw(CCGridBase*) {}
void gridAfterDraw(CCGridBase*, CCNode*) {}
#endif

#ifdef QUELLANE_HAVE_GL_PROGRAM
void retainProgram(CCGLProgram* program) { program->retain(); }
void releaseProgram(CCGLProgram* program) { program->release(); }
void useProgramWithBuiltins(CCGLProgram* program) {
    program->use();
    program->setUniformsForBuiltins();
}
#else
void retainProgram(CCGLProgram*) {}
void releaseProgram(CCGLProgram*) {}
void useProgramWithBuiltins(CCGLProgram*) {}
#endif

#ifdef QUELLANE_HAVE_SHADER_CACHE
CCGLProgram* programForKey(const char* key) { return CCShaderCache::sharedShaderCache()->programForKey(key); }
#else
CCGLProgram* programForKey(const char*) { return nullptr; }
#endif

}  // namespace node_render
}  // namespace stage2d

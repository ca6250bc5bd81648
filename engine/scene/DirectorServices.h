// What the director asks of the platform layer (clock, frame timer, GL view) and of the rendering
// nodes (GL state cache, statistics labels, shared caches), behind a few functions.
#ifndef QUELLANE_ENGINE_SCENE_DIRECTORSERVICES_H
#define QUELLANE_ENGINE_SCENE_DIRECTORSERVICES_H

#include <cstdint>

#include "engine/scene/SceneFoundation.h"

namespace stage2d {

class CCEGLView;
class CCLabelTTF;
class EGLTouchDelegate;

namespace director_services {

struct Clock {
    int32_t seconds;
    int32_t microseconds;
};

// 0 on success.
int readClock(Clock* now);
void setFrameTimerInterval(double seconds);

CCSize viewDesignResolutionSize(CCEGLView* view);
CCSize viewVisibleSize(CCEGLView* view);
CCPoint viewVisibleOrigin(CCEGLView* view);
void viewSetViewPortInPoints(CCEGLView* view, float x, float y, float w, float h);
void viewSetTouchDelegate(CCEGLView* view, EGLTouchDelegate* delegate);
void viewSwapBuffers(CCEGLView* view);
// Stops the frame timer, detaches and deletes the view.
void viewEnd(CCEGLView* view);
void viewDelete(CCEGLView* view);

void blendFunc(unsigned int src, unsigned int dst);
void setProjectionMatrixDirty();
void invalidateGLStateCache();
void purgeRenderCaches();
void purgeCachedData(bool hasView);
void purgeFileUtilsCachedEntries();
void purgePlatformSingletons();

// Statistics labels: null when labels cannot be made.
CCLabelTTF* createLabel(const char* text, const char* font, float fontSize);
CCSize labelContentSize(CCLabelTTF* label);
void labelSetPosition(CCLabelTTF* label, const CCPoint& position);
void labelSetString(CCLabelTTF* label, const char* text);
void labelVisit(CCLabelTTF* label);
void labelRetain(CCLabelTTF* label);
void labelRelease(CCLabelTTF* label);

}  // namespace director_services
}  // namespace stage2d

#endif

/*
 * Carries out the director's requests by forwarding each to the platform or rendering class that
 * does the work. Which classes take part is settled while compiling: a header that is found
 * defines a macro, and the macro selects either the forwarding body or a substitute. Substitutes
 * do nothing or return a zero size, a zero point or a null label, so the director links and runs
 * the same way in both cases. No state is kept here between calls.
 */
#include "engine/scene/DirectorServices.h"

#include <epoxy/gl.h>

#include "engine/platform/CCTime.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCConfiguration.h"

// The platform layer and the rendering nodes are built beside the scene graph; each service below calls
// them where they are present and otherwise does what the director can do without them.
#if __has_include("engine/platform/CCEGLView.h")
#include "engine/platform/CCEGLView.h"
// Set at compile time only, so a header added later has no effect until this source is compiled
// again.
#define QUELLANE_HAVE_GL_VIEW 1
#endif
#if __has_include("engine/platform/CCApplication.h")
#include "engine/platform/CCApplication.h"
#define QUELLANE_HAVE_APPLICATION 1
#endif
#if __has_include("engine/platform/CCFileUtils.h")
#include "engine/platform/CCFileUtils.h"
#define QUELLANE_HAVE_FILE_UTILS 1
#endif
#if __has_include("engine/platform/CCUserDefault.h")
#include "engine/platform/CCUserDefault.h"
#define QUELLANE_HAVE_USER_DEFAULT 1
#endif
#if __has_include("engine/foundation/CCNotificationCenter.h")
#include "engine/foundation/CCNotificationCenter.h"
#define QUELLANE_HAVE_NOTIFICATION_CENTER 1
#endif
#if __has_include("engine/render/CCLabelTTF.h")
#include "engine/render/CCLabelTTF.h"
#define QUELLANE_HAVE_LABEL_TTF 1
#endif

namespace stage2d {
namespace director_services {

// A null now returns 0, the success value, without reading the clock. Otherwise now is written
// whatever the outcome, so the result has to be checked before the time is used.
int readClock(Clock* now) {
    if (!now) return 0;
    cc_timeval tv{};
    const int result = CCTime::gettimeofdayStage2d(&tv, nullptr);
    now->seconds = tv.tv_sec;
    now->microseconds = tv.tv_usec;
    return result;
}

void setFrameTimerInterval(double seconds) {
#ifdef QUELLANE_HAVE_APPLICATION
    // Without a shared application the interval is dropped, not remembered for later.
    if (CCApplication* application = CCApplication::sharedApplication()) application->setAnimationInterval(seconds);
#else
    (void)seconds;
#endif
}

#ifdef QUELLANE_HAVE_GL_VIEW
// The forwarding versions use the view unchecked, so callers must pass a non-null one.
CCSize viewDesignResolutionSize(CCEGLView* view) { return view->getDesignResolutionSize(); }
CCSize viewVisibleSize(CCEGLView* view) { return view->getVisibleSize(); }
CCPoint viewVisibleOrigin(CCEGLView* view) { return view->getVisibleOrigin(); }
void viewSetViewPortInPoints(CCEGLView* view, float x, float y, float w, float h) {
    view->setViewPortInPoints(x, y, w, h);
}
void viewSetTouchDelegate(CCEGLView* view, EGLTouchDelegate* delegate) { view->setTouchDelegate(delegate); }
void viewSwapBuffers(CCEGLView* view) { view->swapBuffers(); }
void viewEnd(CCEGLView* view) { view->end(); }
void viewDelete(CCEGLView* view) { delete view; }
#else
// With only a forward declaration of CCEGLView no member can be called, so these ignore their
// arguments. Callers have to cope with a zero size, for example before dividing by a width.
CCSize viewDesignResolutionSize(CCEGLView*) { return CCSizeZero; }
CCSize viewVisibleSize(CCEGLView*) { return CCSizeZero; }
CCPoint viewVisibleOrigin(CCEGLView*) { return CCPointZero; }
void viewSetViewPortInPoints(CCEGLView*, float, float, float, float) {}
void viewSetTouchDelegate(CCEGLView*, EGLTouchDelegate*) {}
void viewSwapBuffers(CCEGLView*) {}
void viewEnd(CCEGLView*) {}
void viewDelete(CCEGLView*) {}
#endif

// Goes through the state cache instead of calling glBlendFunc directly, so the cache's record of
// the blend mode stays in step with GL.
void blendFunc(unsigned int src, unsigned int dst) {
    ccGLBlendFunc(src, dst);
}

void setProjectionMatrixDirty() {
    ccSetProjectionMatrixDirty();
}

// Needed after GL state has been changed without the cache: its stale record could otherwise make
// a later call skip a change that GL still needs.
void invalidateGLStateCache() {
    ccGLInvalidateStateCache();
}

void purgeRenderCaches() {}

// Clears file lookups only, and the flag makes no difference to that.
void purgeCachedData(bool) {
    purgeFileUtilsCachedEntries();
}

void purgeFileUtilsCachedEntries() {
#ifdef QUELLANE_HAVE_FILE_UTILS
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
#endif
}

void purgePlatformSingletons() {
#ifdef QUELLANE_HAVE_FILE_UTILS
    CCFileUtils::purgeFileUtils();
#endif
    // Outside any condition because the CCConfiguration header is included unconditionally, unlike
    // those of its neighbours.
    CCConfiguration::purgeConfiguration();
#ifdef QUELLANE_HAVE_USER_DEFAULT
    CCUserDefault::purgeSharedUserDefault();
#endif
#ifdef QUELLANE_HAVE_NOTIFICATION_CENTER
    CCNotificationCenter::purgeNotificationCenter();
#endif
}

#ifdef QUELLANE_HAVE_LABEL_TTF
// Retain and release are separate services, so a caller that keeps the label must pair labelRetain
// with labelRelease.
CCLabelTTF* createLabel(const char* text, const char* font, float fontSize) {
    return CCLabelTTF::create(text, font, fontSize);
}
CCSize labelContentSize(CCLabelTTF* label) { return label->getContentSize(); }
void labelSetPosition(CCLabelTTF* label, const CCPoint& position) { label->setPosition(position); }
void labelSetString(CCLabelTTF* label, const char* text) { label->setString(text); }
void labelVisit(CCLabelTTF* label) { label->visit(); }
void labelRetain(CCLabelTTF* label) { label->retain(); }
void labelRelease(CCLabelTTF* label) { label->release(); }
#else
// Always null in this build; the other label functions then accept that null because they never
// touch their argument.
CCLabelTTF* createLabel(const char*, const char*, float) { return nullptr; }
CCSize labelContentSize(CCLabelTTF*) { return CCSizeZero; }
void labelSetPosition(CCLabelTTF*, const CCPoint&) {}
void labelSetString(CCLabelTTF*, const char*) {}
void labelVisit(CCLabelTTF*) {}
void labelRetain(CCLabelTTF*) {}
void labelRelease(CCLabelTTF*) {}
#endif

}  // namespace director_services
}  // namespace stage2d

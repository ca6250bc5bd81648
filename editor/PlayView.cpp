/*
 * Replays a copied document on a layer that claims touches, running copy, open, fit and start in
 * that order; a failed copy or open ends the sequence before anything is scheduled, while init()
 * still succeeds.
 */
#include "editor/PlayView.h"

#include "engine/scene/CCTouch.h"

using namespace stage2d;

PlayView* PlayView::create(const char* path, int x, int y, int width, int height) {
    PlayView* view = new PlayView(path, x, y, width, height);
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

PlayView::PlayView(const char* path, int x, int y, int width, int height)
    : ReplayHost(32, 0.2f / 32, true), openPath_(path ? path : ""), x_(x), y_(y), width_(width), height_(height) {}

PlayView::~PlayView() { removeAllChildrenWithCleanup(true); }

bool PlayView::init() {
    if (!CCLayer::init()) return false;
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(-10);
    setTouchEnabled(true);
    observePlayback();
    openImageFromFile(openPath_.c_str());
    return true;
}

void PlayView::openImageFromFile(const char* path) {
    // A null path skips the copying, so open() works on the copy made earlier.
    if (path && !player_.copySource(path)) return;
    if (!player_.open()) return;
    player_.fit(x_, y_, width_, height_);
    player_.start();
    schedulePlay();
}

bool PlayView::ccTouchBegan(CCTouch* touch, CCEvent*) {
    const CCSize size = getContentSize();
    // The touch is compared in the layer's own coordinates; one outside its rectangle is left to
    // others.
    return CCRect(0, 0, size.width, size.height).containsPoint(convertTouchToNodeSpace(touch));
}

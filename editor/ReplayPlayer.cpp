/*
 * Replays a recorded document through one playback handle. A source is chosen with copySource or
 * useSource, open() builds a fresh playback document from it, start() resets the counters, and
 * each tick advances one event and posts the percentage reached. handle_ is the gate for the rest:
 * while it is null, ticks, fitting and drawing return at once. The paths of the source and the
 * playback outlive the handle, so files are removed separately from closing.
 */
#include "editor/ReplayPlayer.h"

#include <cmath>

#include "document/FileHelpers.h"
#include "editor/TemporaryDocuments.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/platform/CCCommon.h"
#include "engine/scene/CCDirector.h"

using namespace stage2d;

namespace {

constexpr int kCanvasSide = 2048;
constexpr int kBlurPlugin = 2;

}  // namespace

ReplayPlayer::ReplayPlayer(int speed, float step, bool stopsPlugin)
    : speed_(speed), step_(step), stopsPlugin_(stopsPlugin) {}

ReplayPlayer::~ReplayPlayer() {
    // The playback is closed first, because its own document is among the files removed next.
    releasePlayData();
    // The copy of the recording and the playback document are the player's own: they go with it.
    removePlaybackFile();
    removeSourceCopy();
}

void ReplayPlayer::removeSourceCopy() {
    // Only a copy made by copySource is deleted; a path given to useSource stays the caller's
    // file.
    if (ownsSource_) removeTemporaryDocument(sourcePath_);
    ownsSource_ = false;
}

int ReplayPlayer::NotifyPlayRefreshCallback(int, int) { return 0; }

bool ReplayPlayer::copySource(const char* path) {
    removeSourceCopy();
    sourcePath_ = newTemporaryDocumentPath();
    if (!path || CopyFile(path, sourcePath_.c_str()) != 0) {
        CCLog("Replay: cannot copy %s for the replay", path ? path : "(null)");
        // The empty path makes the next open() return false instead of replaying a document that
        // was not copied.
        sourcePath_.clear();
        return false;
    }
    ownsSource_ = true;
    return true;
}

void ReplayPlayer::useSource(const char* path) {
    removeSourceCopy();
    sourcePath_ = path ? path : "";
}

bool ReplayPlayer::open() {
    // The old playback closes before its file goes, and total_ drops to 0 so that a failed open
    // reports no events.
    releasePlayData();
    removePlaybackFile();
    total_ = 0;
    if (sourcePath_.empty()) return false;
    playbackPath_ = newTemporaryDocumentPath();
    handle_ = DWD_PB_OpenDatabaseAndTable2(playbackPath_.c_str(), sourcePath_.c_str(), NotifyPlayRefreshCallback,
                                           -kCanvasSide / 2, -kCanvasSide / 2, kCanvasSide, kCanvasSide);
    if (!handle_) {
        CCLog("Replay: cannot open a playback of %s", sourcePath_.c_str());
        return false;
    }
    total_ = DWD_PB_GetMaxEventIndex(handle_);
    return true;
}

void ReplayPlayer::fit(int x, int y, int w, int h) {
    if (!handle_) return;
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const float vw = visible.width, vh = visible.height;
    // An empty rectangle or visible area has no proportions to fit by.
    if (w <= 0 || h <= 0 || !(vw > 0) || !(vh > 0)) return;
    const float ratio = static_cast<float>(h) / static_cast<float>(w);
    float side = 0;
    // The tighter dimension decides the side of the square canvas window. With a visible area of
    // 1000 x 500, a part 500 wide and 1000 high has ratio 2 against 0.5, so side = 1000 * 2048 /
    // 500 = 4096: each view unit then covers two canvas units, and the 500 visible ones show all
    // 1000.
    if (ratio >= vh / vw && h > vh) {
        side = std::ceil(static_cast<float>(h) * kCanvasSide / vh);
    } else if (ratio < vh / vw && w > vw) {
        side = std::ceil(static_cast<float>(w) * kCanvasSide / vw);
    } else {
        return;
    }
    DWD_MoivingToPos(handle_, static_cast<int>(static_cast<float>(x) + static_cast<float>(w) / 2 - side / 2),
                     static_cast<int>(static_cast<float>(y) + static_cast<float>(h) / 2 - side / 2),
                     static_cast<int>(side), static_cast<int>(side));
    DWD_StartRefreshing(handle_);
}

void ReplayPlayer::start() {
    paused_ = false;
    progress_ = 0;
    current_ = 0;
}

void ReplayPlayer::play() {
    // The exact comparison works because progress_ is capped at 1 and a finished replay divides
    // total_ by itself.
    if (!handle_ || paused_ || progress_ == 1.0f) return;
    playEvent(true);
    setPlayProgress();
}

void ReplayPlayer::playEvent(bool mode) {
    const int index = DWD_PB_PlayBackNextEvent(handle_, mode);
    if (index >= 0) {
        current_ = index;
    } else {
        current_ = total_;  // nothing more to replay
    }
}

void ReplayPlayer::setPlayProgress() {
    // No events: finished from the start.
    progress_ = total_ > 0 ? std::fmin(1.0f, static_cast<float>(current_) / static_cast<float>(total_)) : 1.0f;
    // The fraction is cut to a whole percentage: event 37 of 150 posts 24.
    CCNotificationCenter::sharedNotificationCenter()->postNotification(
        "notificationPlayProgressValue", CCInteger::create(static_cast<int>(progress_ * 100)));
}

bool ReplayPlayer::setSpeed(int speed) {
    if (speed < 1) return false;
    speed_ = speed;
    // Speed 4 gives a tick every 0.05 s. The running schedule keeps its old interval until the
    // host schedules again, which it does when this returns true.
    step_ = 0.2f / static_cast<float>(speed);
    return true;
}

void ReplayPlayer::releasePlayData() {
    if (!handle_) return;
    if (stopsPlugin_) {
        // Nothing is registered on a playback; the calls do nothing then.
        DWD_StopPlugin(handle_, kBlurPlugin);
        DWD_UnregisterPlugin(handle_, kBlurPlugin);
    }
    DWD_PB_Close_Database(handle_);
    // A null handle makes a second call harmless to repeat; playbackPath_ stays, so the closed
    // file can still be copied.
    handle_ = nullptr;
}

void ReplayPlayer::removePlaybackFile() {
    removeTemporaryDocument(playbackPath_);
    playbackPath_.clear();
}

// The returned path points into playbackPath_, so it holds only until removePlaybackFile, the next
// open() or the end of the player.
void ReplayPlayer::playEdit(const char** path, DW_RECT* rect, BRUSH_INFO* brush) {
    *path = playbackPath_.c_str();
    handle_ = DWD_PB_EnterEdit(handle_, playbackPath_.c_str(), &rect->left, &rect->top, &rect->width, &rect->height,
                               brush->name, brush->params);
}

void ReplayPlayer::draw(CCSize nodeSize) {
    if (!handle_) return;
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const float vw = visible.width, vh = visible.height;
    // A visible area of 1024 x 768 gives left 512 and bottom 640, so equal margins remain on
    // opposite sides of the 2048 canvas.
    const float left = (kCanvasSide - vw) / 2, bottom = (kCanvasSide - vh) / 2;
    if (DWD_CanvasDisplayPrepare(handle_) > 0) CCDirector::sharedDirector()->setNeedsRedraw();  // more to come
    DWD_CanvasDisplay2(handle_, qvpoint{left, bottom}, qvpoint{vw + left, vh + bottom},
                       qvpoint{0, vh - nodeSize.height}, qvpoint{nodeSize.width, vh});
}

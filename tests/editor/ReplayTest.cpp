/*
 * Records short brush strokes into document files and checks how PlayView and PlayPanel replay
 * them. A test calls record(), opens a node on the file, steps frames of 1/30 s and compares the
 * player's event counter, the progress notifications and the files on disk with what it expects.
 * Speed, pause and restart reach the player as notifications sent by post(). Nodes passed to
 * keep() carry a reference of the test's own, so they must be released and the autorelease pool
 * drained before their players let go of their documents.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "brush/BrushEngine.h"
#include "document/ContextInfo.h"
#include "document/DocumentInterface.h"
#include "editor/PlayPanel.h"
#include "editor/PlayView.h"
#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/scene/CCScene.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;

namespace {

const char* const kProgress = "notificationPlayProgressValue";

// Callback for DWD_OpenDatabaseAndTable2 in record(); it ignores both arguments and answers 0.
int quiet(int, int) { return 0; }

// An empty path counts as no file, without asking the system. F_OK asks for existence alone, not
// for read or write permission.
bool fileExists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

// Notifications that carry a value, such as the speed, pass it as object; the pause and restart
// ones leave it null.
void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

// Replays in a 320 x 240 view of documents recorded in a folder of the test's own.
class ReplayTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/quellane-replay-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // record() asks for its pen by package name, so the package is opened before a test body
        // runs.
        ASSERT_EQ(0, DW_Init(QUELLANE_RESOURCES_BUILD_DIR "/brush.dat"));
    }
    // The order matters: nodes first, then the pool's leftover references, then the shared
    // context, and the base fixture after these. The folder is deleted last, once the documents in
    // it are closed.
    void TearDown() override {
        // Players close their documents here, on this test's GL context.
        for (CCNode* node : owned) {
            // Removing the node drops the scene's reference and release() drops the one from new.
            // A reference held through the pool can still keep the node alive until drainPool().
            node->removeFromParent();
            node->release();
        }
        drainPool();
        CQVContextInfo::GetCQVContextInfo()->FreeAll(nullptr);
        GuiTest::TearDown();
        // If mkdtemp failed, folder is still empty and the command removes nothing, because gtest
        // runs TearDown even after a fatal failure in SetUp.
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    // A document with `strokes` red horizontal strokes of pen_1 across the canvas's centre.
    std::string record(const std::string& name, int strokes) {
        // Zero strokes is allowed and gives a document in which a pen was created but nothing
        // drawn.
        const std::string path = folder + "/" + name;
        DWD_HANDLE h = DWD_OpenDatabaseAndTable2(path.c_str(), quiet, -512, -512, 1024, 1024, 1024, 1024);
        EXPECT_NE(h, nullptr);
        void* pen = DWD_CreateBrushFromPackage(h, "pen_1.bru");
        EXPECT_NE(pen, nullptr);
        DWD_SetBrushParam(h, pen, 0, 1.0f);
        for (int s = 0; s < strokes; ++s) {
            DWD_BeginOneStroke(h);
            // Each stroke has 13 points, x from -60 to 60 in steps of 10. Stroke s lies at y = 6s
            // - 6, so three strokes lie at -6, 0 and 6, around the centre. The colour has its red
            // in the lowest byte.
            for (int x = -60; x <= 60; x += 10) DWD_StrokeTo(h, pen, 0x000000FF, x, s * 6 - 6, 1.0f, 0.02f);
            DWD_EndOneStroke(h);
        }
        DWD_DestroyBursh(h, pen);
        // Waiting before the close means that the file behind the returned path is complete when a
        // test opens or copies it.
        DWD_WaitFinishSaving(h);
        DWD_CloseDatabase(h);
        return path;
    }
    // What the main loop does every frame: the touch dispatcher's handlers of removed layers go, and with them
    // their hold on the layers.
    static void drainPool() { CCPoolManager::sharedPoolManager()->pop(); }
    // Expects a node fresh from new, whose first reference belongs to the test; addChild takes a
    // second one for the scene. Whoever releases a kept node early must also take it out of owned,
    // or TearDown releases it again.
    template <typename T>
    T* keep(T* node) {
        owned.push_back(node);
        scene->addChild(node);
        return node;
    }
    PlayView* openView(const std::string& path) {
        auto* view = new PlayView(path.c_str(), -100, -100, 200, 200);
        EXPECT_TRUE(view->init());
        view->setContentSize(CCSize(320, 240));
        return keep(view);
    }
    // Frames of 1/30 s; the events the view's player reached after each.
    std::vector<int> frames(const ReplayPlayer& player, int n) {
        // Entry i is the event counter after i + 1 frames, so the value before the first frame is
        // not in the list; ticks() takes that one separately.
        std::vector<int> reached;
        for (int i = 0; i < n; ++i) {
            step(1.0f / 30);
            reached.push_back(player.getCurrentEvent());
        }
        return reached;
    }
    // Looks for one red pixel in a block of 160 x 40 around the view's centre. It tries up to 30
    // frames, stepping between them, so paint that shows up a few frames after its event is still
    // found.
    bool showsRed() {
        for (int attempt = 0; attempt < 30; ++attempt) {
            drawFrame();
            for (int y = 100; y < 140; ++y) {
                for (int x = 80; x < 240; ++x) {
                    const rendertest::RGBA p = pixelFromTop(x, y);
                    // Red must be strong while green and blue are weak, so white or grey pixels,
                    // whose channels are equal, do not count.
                    if (p.r > 150 && p.g < 80 && p.b < 80) return true;
                }
            }
            step(1.0f / 30);
        }
        return false;
    }

    std::string folder;
    // The nodes still to be released by TearDown, in the order they were opened.
    std::vector<CCNode*> owned;
};

// How many of the frames moved the replay on.
int ticks(const std::vector<int>& reached, int before) {
    // Compares each entry with the one before it, starting from the given value: {5, 6, 6, 7}
    // after 5 gives 2. A frame that advances several events at once still counts as one.
    int n = 0;
    for (int event : reached) {
        n += event != before;
        before = event;
    }
    return n;
}

TEST_F(ReplayTest, AtFullSpeedOneEventAFrameUntilTheStrokesShow) {
    const std::string recorded = record("strokes.qvdb", 3);
    // The recorder has to exist before the view is opened, so that the first report cannot be
    // missed.
    editortest::EngineRecorder heard({kProgress});
    PlayView* view = openView(recorded);
    const ReplayPlayer& player = view->getPlayer();
    const int total = player.getTotalEvents();
    ASSERT_GT(total, 3);
    EXPECT_NE(player.getSourcePath(), recorded) << "a copy is replayed";

    step(1.0f / 30);  // the timer starts
    int frames = 0;
    // The limit of twice the event count ends the loop if the replay gets stuck short of its end.
    while (player.getProgress() < 1 && frames < 2 * total) {
        const int before = player.getCurrentEvent();
        step(1.0f / 30);
        ++frames;
        ASSERT_GT(player.getCurrentEvent(), before) << "frame " << frames;
    }
    const std::vector<int> progress = heard.values(kProgress);
    // Equality also shows that the frame which started the timer sent no report, since it is not
    // counted in frames.
    EXPECT_EQ(progress.size(), static_cast<size_t>(frames)) << "one event and one report a frame";
    EXPECT_LE(frames, total);
    EXPECT_EQ(progress.back(), 100);
    // The reports are whole numbers ending at 100, so a strict rise from one event to the next
    // needs a short recording; several hundred events would have to share values.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_LT(progress[i - 1], progress[i]);
    step(1.0f / 30, 5);
    EXPECT_EQ(heard.values(kProgress).size(), progress.size()) << "a finished replay ticks quietly";
    EXPECT_TRUE(showsRed());
}

TEST_F(ReplayTest, SpeedPauseAndAgain) {
    const std::string recorded = record("strokes.qvdb", 4);
    PlayView* view = openView(recorded);
    const ReplayPlayer& player = view->getPlayer();
    // Three frames get the replay under way, so the speed change below meets a running timer.
    step(1.0f / 30, 3);

    post("notificationPlaySpeedValue", CCInteger::create(4));
    // 0.05 s is one and a half frames of 1/30 s, so the timer can fire on the second frame at the
    // earliest.
    EXPECT_FLOAT_EQ(player.getStep(), 0.05f);
    int at = player.getCurrentEvent();
    // The new timer starts on the next frame, then fires on every second one.
    const std::vector<int> reached = frames(player, 13);
    // Of 13 frames the first starts the timer and the other 12 give 12 / 2 = 6 ticks. If the time
    // left over after a tick were carried on, 0.4 s / 0.05 s would give 8.
    EXPECT_EQ(ticks(reached, at), 6) << "every second frame";
    // Frame one starts the timer, frame two is too early at 1/30 s, and frame three fires.
    EXPECT_EQ(ticks({reached[0], reached[1], reached[2]}, at), 1);

    post("notificationPlayOrPause");
    at = player.getCurrentEvent();
    EXPECT_EQ(ticks(frames(player, 6), at), 0) << "paused";
    // The same notification pauses and resumes, so the number of posts decides the state.
    post("notificationPlayOrPause");
    // Two frames make one tick at this speed, and the replay goes on from the event where it
    // paused, without skipping any.
    EXPECT_EQ(frames(player, 2).back(), at + 1) << "on with the next event";

    // Kept as a string of its own, because the restart gives the player another playback path.
    const std::string firstPlayback = player.getPlaybackPath();
    post("notificationPlayAgain");
    EXPECT_FALSE(fileExists(firstPlayback)) << "again removes the old playback document";
    EXPECT_TRUE(fileExists(player.getPlaybackPath()));
    EXPECT_EQ(player.getCurrentEvent(), 0);
    EXPECT_EQ(player.getSpeed(), 4);
    // One frame starts the timer and the remaining eight give 8 / 2 = 4 ticks, counted from event
    // 0.
    EXPECT_EQ(ticks(frames(player, 9), 0), 4) << "from the first event at the same speed";
}

TEST_F(ReplayTest, NothingToReplayIsFinishedAtOnceAndAFailedCopyReplaysNothing) {
    const std::string empty = record("empty.qvdb", 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(empty.c_str(), &db), SQLITE_OK);
    // Creating and setting up a pen may leave events even without strokes, so the table is emptied
    // to make sure that there is nothing to replay.
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM EventDataInfo", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    editortest::EngineRecorder heard({kProgress});
    PlayView* view = openView(empty);
    ASSERT_NE(view->getPlayer().getHandle(), nullptr);
    EXPECT_LE(view->getPlayer().getTotalEvents(), 0);
    step(1.0f / 30, 4);
    // Four frames bring exactly one report, straight at 100: an empty replay counts as complete
    // and does not repeat itself.
    EXPECT_EQ(heard.values(kProgress), (std::vector<int>{100}));
    drawFrame();

    // The first view stays in the scene and keeps being stepped, so the silence checked at the end
    // covers it as well as the view without a document.
    heard.clear();
    PlayView* missing = openView(folder + "/no such document.qvdb");
    // A view whose recording cannot be copied still initialises, as openView() checks, and can be
    // stepped and drawn without a document.
    EXPECT_EQ(missing->getPlayer().getHandle(), nullptr);
    EXPECT_TRUE(missing->getPlayer().getSourcePath().empty());
    step(1.0f / 30, 3);
    drawFrame();
    EXPECT_TRUE(heard.heard.empty());
}

// What the temporary folder holds beside the test's own recordings.
std::vector<std::string> temporaryDocuments() {
    // Looks at the top level alone, so recordings inside a test's own subfolder are not listed. A
    // folder that cannot be opened gives an empty list.
    std::vector<std::string> found;
    const char* tmp = std::getenv("TMPDIR");
    DIR* dir = opendir(tmp ? tmp : "/tmp");
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The length test comes first, since compare() would otherwise start at a wrapped position
        // for names shorter than the suffix.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".qvdb") == 0) found.push_back(name);
    }
    closedir(dir);
    return found;
}

TEST_F(ReplayTest, AReplaysTemporaryDocumentsGoWithIt) {
    const std::string recorded = record("strokes.qvdb", 1);
    // Taken after the recording and before the first player, so any difference at the end comes
    // from the players.
    const std::vector<std::string> before = temporaryDocuments();
    PlayView* view = openView(recorded);
    // These paths are copied because they are checked after the view that supplied them is gone.
    const std::string source = view->getPlayer().getSourcePath();
    const std::string playback = view->getPlayer().getPlaybackPath();
    EXPECT_TRUE(fileExists(source));
    EXPECT_TRUE(fileExists(playback));

    // A panel replays the document it is given, about five events a second, and never removes it.
    auto* panel = new PlayPanel(recorded.c_str());
    ASSERT_TRUE(panel->init());
    keep(panel);
    EXPECT_EQ(panel->getPlayer().getSourcePath(), recorded);
    EXPECT_FLOAT_EQ(panel->getPlayer().getStep(), 0.2f);
    // A step of 0.2 s is six frames. After the starting frame, 30 frames allow 30 / 6 = 5 ticks;
    // if rounding delays a tick to the seventh frame, 4 remain, hence the range below.
    const int ticked = ticks(frames(panel->getPlayer(), 31), 0);
    EXPECT_GE(ticked, 4);
    EXPECT_LE(ticked, 5);
    const std::string panelPlayback = panel->getPlayer().getPlaybackPath();
    EXPECT_TRUE(fileExists(panelPlayback));

    // Does by hand what TearDown does, so that the files can be checked while the test is still
    // running.
    for (CCNode* node : owned) {
        node->removeFromParent();
        node->release();
    }
    // Without this, TearDown would release the same nodes a second time.
    owned.clear();
    // Must come before the file checks: a reference left in the pool would keep a player, and with
    // it its files, in place.
    drainPool();
    EXPECT_FALSE(fileExists(source)) << "the view's copy of the recording";
    EXPECT_FALSE(fileExists(playback));
    EXPECT_FALSE(fileExists(panelPlayback));
    EXPECT_TRUE(fileExists(recorded)) << "the panel's document is the user's";
    EXPECT_EQ(temporaryDocuments(), before);
}

TEST_F(ReplayTest, TheDocumentHandedToEditingLastsAsLongAsTheReplay) {
    const std::string recorded = record("strokes.qvdb", 2);
    PlayView* view = openView(recorded);
    step(1.0f / 30, 6);
    const char* path = nullptr;
    DW_RECT rect{0, 0, 0, 0};
    BRUSH_INFO brush{};
    view->playEdit(&path, &rect, &brush);
    ASSERT_NE(path, nullptr);
    // The view hands out a bare pointer, so the text is copied before the view that may own it is
    // released.
    const std::string edited = path;
    EXPECT_EQ(edited, view->getPlayer().getPlaybackPath());
    EXPECT_EQ(rect.width, 2048) << "the playback's view";
    // The editor copies it once the playback is closed, while the replay still stands.
    view->releasePlayData();
    // releasePlayData() closes the playback but leaves its file, which goes with the view further
    // down.
    EXPECT_TRUE(fileExists(edited));
    // Taken off the list first, because the view is released here and not by TearDown.
    owned.pop_back();
    view->removeFromParent();
    view->release();
    drainPool();
    EXPECT_FALSE(fileExists(edited));
}

}  // namespace

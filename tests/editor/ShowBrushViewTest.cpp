/*
 * Checks a brush preview that paints a sample stroke, tick by tick, into a scratch document of its
 * own. Setting the view's size creates that document, showBrush() clears it and starts a stroke,
 * and animate() steps frames until the stroke ends. The results are read back as pixels through
 * Canvas, or as files and open descriptors on disk. The view has to be released and the pool
 * drained before its last scratch file is gone.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "brush/BrushEngine.h"
#include "brush/BrushPackage.h"
#include "document/ContextInfo.h"
#include "editor/ShowBrushView.h"
#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;

namespace {

// The open file descriptors of this process on the file.
int openDescriptors(const std::string& path) {
    // Linux lists a process's descriptors as links in /proc/self/fd. The result is -1 if that
    // folder cannot be read, which differs from 0 for a file nobody holds open.
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return -1;
    while (dirent* entry = readdir(fds)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink adds no terminating zero, so one byte is kept free for the one written below.
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        // The entries . and .. are no links, so readlink fails on them and they are passed over.
        if (n <= 0) continue;
        target[n] = 0;
        // Compares the beginning alone, because Linux appends a note to the target of a deleted
        // file. Companion files whose names start with the path count too.
        if (std::string(target).rfind(path, 0) == 0) ++count;
    }
    closedir(fds);
    return count;
}

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Which columns of the scratch canvas (x from -512) hold paint, and the colour at a canvas point.
struct Canvas {
    std::vector<unsigned char> rgba;
    static constexpr int kSide = 1024;
    // Copies the active layer once, 1024 x 1024 pixels of 4 bytes; paint added later does not show
    // in this object.
    explicit Canvas(DWD_HANDLE document) : rgba(static_cast<size_t>(kSide) * kSide * 4) {
        const DW_RECT all{-512, -512, kSide, kSide};
        DWD_PaintLayer_CopyToContinuousMemory(document, DWD_Layer_GetActive(document), all, rgba.data());
    }
    // Takes x from -512 to 511. Any non-zero alpha, the fourth byte of a pixel, counts as paint; x
    // = -200 is column 312 of the buffer.
    bool columnPainted(int x) const {
        for (int row = 0; row < kSide; ++row) {
            if (rgba[(static_cast<size_t>(row) * kSide + static_cast<size_t>(x + 512)) * 4 + 3] != 0) return true;
        }
        return false;
    }
    int paintedColumns() const {
        int n = 0;
        for (int x = -512; x < 512; ++x) n += columnPainted(x);
        return n;
    }
    // Points into rgba, so the result is valid as long as this Canvas. The point (-100, -10) is
    // row 502, column 412.
    const unsigned char* at(int x, int y) const {
        return &rgba[(static_cast<size_t>(y + 512) * kSide + static_cast<size_t>(x + 512)) * 4];
    }
};

// A preview 200 x 100 in a 320 x 240 view; the stroke's points run from canvas x -200 (t = 0) to 200 (t = 400).
class ShowBrushViewTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Not autoreleased, so the scratch document closes in this test, on this test's GL context.
        view = new ShowBrushView();
        view->init();
        scene->addChild(view);
    }
    void TearDown() override {
        closeView();
        // closeView() comes first, and the pool then gives up what may be the last reference to
        // the view, before the shared context is freed.
        CCPoolManager::sharedPoolManager()->pop();  // the touch dispatcher's hold goes as in a frame
        CQVContextInfo::GetCQVContextInfo()->FreeAll(nullptr);
        GuiTest::TearDown();
    }
    void closeView() {
        // Lets a test close the view itself; the second call, from TearDown, then does nothing.
        if (!view) return;
        view->removeFromParent();
        view->release();
        view = nullptr;
    }
    // Steps frames of 1/30 s until the stroke ends; the steps seen, one per painting tick.
    std::vector<int> animate() {
        std::vector<int> steps;
        // The limit of 200 frames keeps a stroke that does not end from hanging the test. Frames
        // between two ticks leave the step unchanged and are not recorded.
        for (int frame = 0; frame < 200 && view->isStroking(); ++frame) {
            const int before = view->getStep();
            step(1.0f / 30);
            if (view->getStep() != before) steps.push_back(view->getStep());
        }
        return steps;
    }
    ShowBrushView* view = nullptr;
};

TEST_F(ShowBrushViewTest, AStrokeOf22PointsCrossesTheViewThenEnds) {
    view->setContentSize(CCSize(200, 100));
    ASSERT_NE(view->getDocument(), nullptr);
    view->showBrush("brush_1");
    ASSERT_TRUE(view->isStroking());
    EXPECT_EQ(view->getStep(), 0) << "the first point paints at t = 0";
    std::vector<int> expected;
    // showBrush() has painted t = 0 already, so the ticks show 20, 40 and so on. The right end is
    // t = 400, and the stroke is over once t reaches 420.
    for (int t = 20; t <= 420; t += 20) expected.push_back(t);
    EXPECT_EQ(animate(), expected) << "21 ticks after the first point";
    EXPECT_FALSE(view->isStroking());

    const Canvas canvas(view->getDocument());
    EXPECT_TRUE(canvas.columnPainted(-200));
    EXPECT_TRUE(canvas.columnPainted(0));
    EXPECT_TRUE(canvas.columnPainted(150)) << "the brush trails its last points a little";
    EXPECT_FALSE(canvas.columnPainted(-260));
    EXPECT_FALSE(canvas.columnPainted(260));
    drawFrame();
}

TEST_F(ShowBrushViewTest, BlurBrushesGetABandAndAMissingBrushPaintsNothing) {
    view->setContentSize(CCSize(200, 100));
    // The canvas needs paint on it first: a refused name is told from an unknown one by whether
    // the old stroke survives.
    view->showBrush("brush_1");
    animate();
    const std::string sixty(60, 'b');
    view->showBrush(sixty.c_str());
    EXPECT_GT(Canvas(view->getDocument()).paintedColumns(), 0) << "a name over 59 characters is refused whole";

    view->showBrush("Blur_nonesuch");  // no such brush in the package
    EXPECT_FALSE(view->isStroking());
    const Canvas band(view->getDocument());
    // Eight cells share 512 columns, so each is 64 wide and the band covers x from -256 to 255.
    EXPECT_EQ(band.paintedColumns(), 512) << "cells -4 .. 3 across, the stroke cleared";
    EXPECT_TRUE(band.columnPainted(-256));
    EXPECT_TRUE(band.columnPainted(255));
    EXPECT_FALSE(band.columnPainted(-257));
    // The two samples lie in different cells: -100 falls in -128 .. -65 and 100 in 64 .. 127.
    const unsigned char* left = band.at(-100, -10);
    const unsigned char* right = band.at(100, -10);
    EXPECT_EQ(left[3], 255);
    EXPECT_EQ(right[3], 255);
    // Compares the three colour bytes alone, since both alphas were just found to be 255.
    EXPECT_NE(std::vector<unsigned char>(left, left + 3), std::vector<unsigned char>(right, right + 3));

    // 59 characters is the longest name accepted. It is looked up and not found, so the band is
    // cleared and nothing takes its place.
    const std::string fiftyNine(59, 'b');
    view->showBrush(fiftyNine.c_str());
    EXPECT_EQ(Canvas(view->getDocument()).paintedColumns(), 0) << "an unknown brush only clears";
}

TEST_F(ShowBrushViewTest, ANewLayoutKeepsOneScratchDocumentAndThePackage) {
    // Closes the brush package, so that the view has to open it when it gets its size.
    DW_Exit();
    view->setContentSize(CCSize(200, 100));
    EXPECT_NE(BrushPackageHandle(), nullptr) << "the view opens the package when none is open";
    const void* package = BrushPackageHandle();
    const std::string first = view->getDocumentPath();
    const int descriptors = openDescriptors(first);
    // Proves that the count sees the open document; without it the 0 expected below would mean
    // little.
    ASSERT_GT(descriptors, 0);
    view->showBrush("brush_1");
    // At most one step of 20 falls in a frame, so the stroke is still under way when the size
    // changes.
    step(1.0f / 30, 4);

    view->setContentSize(CCSize(150, 100));
    const std::string second = view->getDocumentPath();
    EXPECT_NE(second, first);
    EXPECT_FALSE(fileExists(first)) << "the previous scratch file goes";
    EXPECT_EQ(openDescriptors(first), 0) << "and its document is closed";
    EXPECT_TRUE(fileExists(second));
    EXPECT_GT(openDescriptors(second), 0);
    EXPECT_EQ(BrushPackageHandle(), package) << "an open package is not opened again";
    EXPECT_FALSE(view->isStroking());
    view->showBrush("brush_1");
    // The end is twice the width plus one step: 400 + 20 for a width of 200, 300 + 20 for 150.
    EXPECT_EQ(animate().back(), 300 + 20) << "the new width bounds the stroke";

    closeView();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_FALSE(fileExists(second)) << "the last scratch file goes with the view";
}

}  // namespace

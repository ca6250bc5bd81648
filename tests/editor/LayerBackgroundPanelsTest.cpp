// The layer panel (reload arithmetic, background thumbnail, the background cell's touch) and the
// background panel (grid, zoom, narrow panels, long names) against the recording drawing view.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

#include "editor/BackgroundPanel.h"
#include "editor/CCMyControlSlider.h"
#include "editor/CIScrollView.h"
#include "editor/CITableView.h"
#include "editor/CIToolTip.h"
#include "editor/LayerPanel.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCString.h"
#include "engine/gui/CCControlButton.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCScene.h"
#include "kits/fileio/AtomicWrite.h"
#include "kits/imageio/ImageEncoder.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/editor/FakeDrawView.h"
#include "tests/engine/gui/GuiTestSupport.h"
#include "tests/support/TempFolder.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// Counts one engine notification.
class Counter : public CCObject {
public:
    // Keeps the pointer and not a copy of the name, because the destructor needs it again; pass a
    // string literal or something else that outlives the counter.
    explicit Counter(const char* name) : name_(name) {
        CCNotificationCenter::sharedNotificationCenter()->addObserver(this, callfuncO_selector(Counter::heard), name,
                                                                      nullptr);
    }
    // Counters live on a test's stack, so the registration must end with them.
    ~Counter() override { CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, name_); }
    void heard(CCObject*) { ++count; }
    int count = 0;

private:
    const char* name_;
};

class LayerPanelTest : public guitest::GuiTest {
protected:
    // Room for a whole panel with space to drag it.
    int targetWidth() const override { return 400; }
    // Leaves room above the 298 high panel for the drag test, which raises its origin to y = 20.
    int targetHeight() const override { return 480; }
    // The list's view is 200 high: 298 = 200 + 25 (strip) + 50 (background cell) + 23 (title bar).
    LayerPanel* make(DrawViewInterface* v) {
        // The second size is one row, 50 high like the rows the fake view reports.
        LayerPanel* panel = LayerPanel::create(CCSize(200, 298), CCSize(200, 50), v);
        scene->addChild(panel);
        return panel;
    }
    // Returns the offset the panel settles on from a chosen start. The table is reloaded first so
    // that its content height fits the new layer count, then the offset is forced without
    // animation, and only then does the panel's own reload, the step under test, run.
    float reloadFrom(LayerPanel* panel, int layers, float y) {
        view.layerCount = layers;
        panel->getTableView()->reloadData();
        panel->getTableView()->setContentOffset(CCPoint(0, y), false);
        panel->tableViewReload();
        return panel->getTableView()->getContentOffset().y;
    }
    editortest::FakeDrawView view;
};

TEST_F(LayerPanelTest, AReloadKeepsTheListWithinItsRows) {
    LayerPanel* panel = make(&view);
    ASSERT_FLOAT_EQ(panel->getTableView()->getViewSize().height, 200);
    // An offset of view height minus content height puts the first row at the top. Three rows give
    // 200 - 150 = 50.
    EXPECT_FLOAT_EQ(reloadFrom(panel, 3, 0), 50) << "all rows fit: the first at the top";
    // Six rows are 300 high, so the valid offsets run from 200 - 300 = -100 to 0. A start of 20 is
    // pulled back to 0, -150 to -100, and -60 lies inside and stays.
    EXPECT_FLOAT_EQ(reloadFrom(panel, 6, 20), 0);
    EXPECT_FLOAT_EQ(reloadFrom(panel, 6, -150), -100);
    EXPECT_FLOAT_EQ(reloadFrom(panel, 6, -60), -60);
    view.layerCount = 6;
    panel->getTableView()->setContentOffset(CCPoint(0, 0), false);
    // The fake view does not raise its layer count on an add, so the shift of one 50 high row
    // comes from the panel remembering the add until its reload.
    panel->onAddLayer(nullptr, CCControlEventTouchUpInside);
    panel->tableViewReload();
    EXPECT_FLOAT_EQ(panel->getTableView()->getContentOffset().y, -50) << "one row down after an add";
    EXPECT_EQ(view.callsNamed("addLayer").size(), 1u);
}

// The recorder has a later priority than the panel, so its count stays 0 only if the panel claims
// both row taps.
TEST_F(LayerPanelTest, ARowTouchedThroughTheDispatcherIsChosenAndTheTitleBarStillDrags) {
    view.layerCount = 3;
    LayerPanel* panel = make(&view);
    panel->setPosition(CCPoint(20, 10));
    panel->tableViewReload();
    editortest::TouchRecorder* below = editortest::TouchRecorder::create(1);
    scene->addChild(below);
    // The list spans y 85..285 of the scene; its three rows lie top down from 285, 50 each.
    for (const auto& [y, row] : {std::pair<float, int>{260, 0}, {160, 2}}) {
        // Clears what the reload and the previous tap logged, so exactly one call has to come from
        // this tap.
        view.clear();
        // Row 0 covers y 235..285 and row 2 covers 135..185, so 260 and 160 hit them near the
        // middle.
        tap(CCPoint(120, y));
        const auto touched = view.callsNamed("tableCellTouched");
        ASSERT_EQ(touched.size(), 1u) << "the list inside the panel gets the touch at y " << y;
        EXPECT_EQ(touched[0].args[0], row);
    }
    EXPECT_EQ(below->began, 0) << "the panel keeps the touches from what lies below";
    // A touch that slides (too little to scroll) off its row onto the next chooses neither.
    view.clear();
    // The border between rows 0 and 1 is at y 235; the touch starts 3 above it and ends 2 below.
    touchBegin(1, CCPoint(120, 238));
    touchMove(1, CCPoint(120, 233));
    touchEnd(1, CCPoint(120, 233));
    EXPECT_TRUE(view.callsNamed("tableCellTouched").empty());

    // The bar spans y 285..308.
    view.clear();
    // The finger moves by (30, 10), which takes the panel from (20, 10) to (50, 20).
    touchBegin(1, CCPoint(100, 295));
    touchMove(1, CCPoint(130, 305));
    touchEnd(1, CCPoint(130, 305));
    EXPECT_NEAR(panel->getPositionX(), 50, 1e-3);
    EXPECT_NEAR(panel->getPositionY(), 20, 1e-3);
    EXPECT_TRUE(view.callsNamed("tableCellTouched").empty()) << "a drag on the bar chooses no row";
}

// A new size has to reach each part: the list gets 398 - 25 - 50 - 23 = 300, the strip takes the
// full width, and the title bar moves to 398 - 23 = 375.
TEST_F(LayerPanelTest, ALaterSizeLaysTheListAndTheStripOutAgain) {
    view.layerCount = 6;
    LayerPanel* panel = make(&view);
    panel->setContentSize(CCSize(260, 398));
    CITableView* list = panel->getTableView();
    EXPECT_FLOAT_EQ(list->getViewSize().width, 260);
    EXPECT_FLOAT_EQ(list->getViewSize().height, 300) << "the height above the background cell and the strip";
    EXPECT_FLOAT_EQ(list->getContentOffset().y, 0) << "the six rows fit: the first at the top";
    EXPECT_FLOAT_EQ(panel->getBottomBar()->getContentSize().width, 260);
    // Both buttons keep their distance from the right edge, 55 for add and 25 for delete: 260 - 55
    // = 205 and 260 - 25 = 235.
    EXPECT_FLOAT_EQ(panel->getButtonAdd()->getPositionX(), 205);
    EXPECT_FLOAT_EQ(panel->getButtonDelete()->getPositionX(), 235);
    EXPECT_FLOAT_EQ(panel->getPanelBar()->getPositionY(), 375);
}

TEST_F(LayerPanelTest, TheThumbnailFitsItsBoxAndAnUnreadableImageKeepsTheOldOne) {
    const std::string folder = testsupport::makeTempFolder("layer-panel-XXXXXX");
    imageio::Bitmap picture;
    // A 2:1 picture is limited by its width: scaled to 59 wide it would be 29.5 high, and the
    // fraction is dropped to give 29.
    picture.width = 1000;
    picture.height = 500;
    // Four bytes per pixel, each 200; the content does not matter here, only the proportions.
    picture.rgba.assign(1000 * 500 * 4, 200);
    std::vector<uint8_t> png;
    ASSERT_TRUE(imageio::encodeImage(picture, imageio::EncodeFormat::Png, png));
    const std::string path = folder + "/wide.png";
    ASSERT_TRUE(fileio::writeFileAtomically(path, png.data(), png.size()));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // panel tries to read it.
    std::ofstream(folder + "/broken.png") << "not a picture";

    LayerPanel* panel = make(&view);
    // The text "null" means no background, the same text the background panel passes on for its
    // bg_none button.
    panel->setBackgroundCell(CCString::create("null"));
    ASSERT_NE(panel->getBackgroundThumb(), nullptr) << "no background shows the content image";
    panel->setBackgroundCell(CCString::create(path));
    CCSprite* thumb = panel->getBackgroundThumb();
    ASSERT_NE(thumb, nullptr);
    EXPECT_FLOAT_EQ(thumb->getContentSize().width, 59);
    EXPECT_FLOAT_EQ(thumb->getContentSize().height, 29);
    // One file exists but cannot be decoded, the other does not exist. Comparing the sprite
    // pointer shows that neither failure replaced the thumbnail.
    for (const std::string& bad : {folder + "/broken.png", folder + "/missing.png"}) {
        panel->setBackgroundCell(CCString::create(bad));
        EXPECT_EQ(panel->getBackgroundThumb(), thumb) << bad;
    }
    testsupport::removeTree(folder);
}

TEST_F(LayerPanelTest, TheBackgroundCellOpensTheBackgroundPanelAndNoViewMeansNoChange) {
    make(&view);
    Counter opened("notificationBackgroundPanelOpen");
    // With the panel at the origin the background cell spans y 25..75, above the strip. The tap at
    // 50 is inside it, while the one at 80 falls in the list and must not open anything.
    tap(CCPoint(100, 50));
    EXPECT_EQ(opened.count, 1);
    tap(CCPoint(100, 80));
    EXPECT_EQ(opened.count, 1);

    // A panel without a view must get through add, delete and reload without using one.
    LayerPanel* lonely = make(nullptr);
    lonely->onAddLayer(nullptr, CCControlEventTouchUpInside);
    lonely->onDeleteLayer(nullptr, CCControlEventTouchUpInside);
    lonely->tableViewReload();
    // Covers both halves of the test: neither the taps nor the panel without a view left a call in
    // the log.
    EXPECT_TRUE(view.calls.empty());
}

class BackgroundPanelTest : public guitest::GuiTest {
protected:
    // The size is set after the view and the names, so that the layout it triggers builds the grid
    // from them. With no names given, no file is read and the panel uses what it already has.
    BackgroundPanel* make(float width, DrawViewInterface* v, const std::string& names = "") {
        BackgroundPanel* panel = BackgroundPanel::create();
        panel->setView(v);
        if (!names.empty()) {
            const std::string path = folder + "/names.txt";
            // Written by a temporary stream, which has closed the file by the time the panel reads
            // it on the next line.
            std::ofstream(path) << names;
            panel->readBackgroundImageNameFromFile(path.c_str());
        }
        panel->setContentSize(CCSize(width, 200));
        scene->addChild(panel);
        return panel;
    }
    void TearDown() override {
        testsupport::removeTree(folder);
        GuiTest::TearDown();
    }
    // Made afresh for each test, since gtest builds a new fixture object per test, and removed in
    // TearDown.
    std::string folder = testsupport::makeTempFolder("background-panel-XXXXXX");
    editortest::FakeDrawView view;
};

TEST_F(BackgroundPanelTest, TheGridHasWholeRowsAndANarrowPanelOneColumn) {
    // Seven names in three columns need three rows, the last holding one button: 3 * 76 + 16 =
    // 244.
    BackgroundPanel* panel = make(300, &view, "bg_none bg_paper bg_grid bg_dots bg_linen bg_paper bg_grid");
    ASSERT_NE(panel->getScrollView(), nullptr);
    CCNode* grid = panel->getScrollView()->getContainer();
    EXPECT_FLOAT_EQ(grid->getContentSize().height, 244);
    // Tags count from 1 in the order of the names, so tag 4 is the fourth button. Its x of 46 is
    // that of the first column, as the narrow panel's single column shows.
    auto* fourth = grid->getChildByTag(4);
    ASSERT_NE(fourth, nullptr);
    EXPECT_FLOAT_EQ(fourth->getPositionX(), 46) << "three columns: the fourth starts the second row";

    // At a width of 80 there is room for one column, so three names give three rows and the third
    // button keeps x = 46.
    BackgroundPanel* narrow = make(80, &view, "bg_none bg_paper bg_grid");
    CCNode* column = narrow->getScrollView()->getContainer();
    EXPECT_FLOAT_EQ(column->getContentSize().height, 3 * 76 + 16);
    EXPECT_FLOAT_EQ(column->getChildByTag(3)->getPositionX(), 46);
}

TEST_F(BackgroundPanelTest, ALaterWidthRebuildsTheGridAndMovesTheStripWithoutStaleTooltips) {
    editortest::BridgeRecorder bridge;
    BackgroundPanel* panel = make(300, &view, "bg_none bg_paper bg_grid bg_dots");
    // Taken before the resize, because an unchanged count means that the rebuilt grid replaced its
    // tooltip and did not add another.
    const int tips = panel->getToolTips()->GetCount();
    panel->setContentSize(CCSize(170, 200));
    // At a width of 170 the four names take two columns and two rows, 2 * 76 + 16 = 168 high.
    EXPECT_EQ(panel->getToolTips()->GetCount(), tips) << "the old grid's tooltip went with it";
    EXPECT_FLOAT_EQ(panel->getScrollView()->getContainer()->getContentSize().height, 2 * 76 + 16)
        << "two columns";
    // Discards the calls made while building and resizing, so the loop below sees only those
    // caused by the move.
    bridge.toolTips.clear();
    panel->setPosition(CCPoint(5, 5));  // sends every tooltip's rectangle again (ASan: none of a freed button)
    int imports = 0;
    for (const auto& call : bridge.toolTips) {
        if (call.text != "Import an image" || !call.show) continue;
        ++imports;
        // The button's centre is 40 in from the right edge of the panel, which now starts at x =
        // 5: 5 + 170 - 40 = 135.
        EXPECT_FLOAT_EQ(call.x + call.width / 2, 5 + 170 - 40) << "the import button at the strip's right end";
    }
    // Exactly one shown tooltip with this text: none would mean it was lost in the resize, two
    // that a stale one survived.
    EXPECT_EQ(imports, 1);
}

TEST_F(BackgroundPanelTest, ZoomPreviewsWhileMovingAndRecordsOnRelease) {
    BackgroundPanel* panel = make(300, &view);
    view.clear();
    // A drag of the thumb from 1.0 to 2.5 (just past, as the label truncates) on the 0.2 .. 5 track.
    CCMyControlSlider* slider = panel->getZoomSlider();
    // Turns a ratio into a fraction of the track, whose range is 5 - 0.2 = 4.8. Ratio 1.0 lies at
    // 0.8 / 4.8, about 0.167, and 2.5 at 2.3 / 4.8, about 0.479.
    const auto at = [&](float ratio) { return editortest::trackPoint(slider, (ratio - 0.2f) / 4.8f); };
    touchBegin(1, at(1.0f));
    touchMove(1, at(1.5f));
    touchMove(1, at(2.5002f));
    touchEnd(1, at(2.5002f));
    const auto ratios = view.callsNamed("setBackgroundRatio");
    // The loop runs to size - 1, so the list must not be empty; at least three entries also show
    // that the moves sent previews before the release.
    ASSERT_GE(ratios.size(), 3u);
    for (size_t i = 0; i + 1 < ratios.size(); ++i) EXPECT_FALSE(ratios[i].record) << i;
    EXPECT_TRUE(ratios.back().record);
    EXPECT_NEAR(ratios.back().args[0], 2.5, 1e-3);
    EXPECT_STREQ(panel->getZoomLabel()->getString(), "250%");

    view.clear();
    // Above the track's end, so both the label and the value sent are held at 5. It counts as a
    // preview, with the record flag off.
    panel->setZoomRatio(7);
    EXPECT_STREQ(panel->getZoomLabel()->getString(), "500%");
    // An exact count works because the fake view does not log its ratio getter.
    ASSERT_EQ(view.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(view.calls[0].args[0], 5.0);
    EXPECT_FALSE(view.calls[0].record);
}

TEST_F(BackgroundPanelTest, GridButtonsSetTheirImageAndOverlongNamesAreSkipped) {
    // A 600 character name must get no working button: the press for tag 3 below adds no call,
    // which is why only two are expected.
    const std::string longName(600, 'x');
    BackgroundPanel* panel = make(300, &view, "bg_none bg_paper " + longName);
    CCNode* grid = panel->getScrollView()->getContainer();
    view.clear();
    // The paper button is pressed before the bg_none one on purpose. A normal name gets ".png"
    // added, while bg_none sends "null" and leaves the panel's current image name at bg_paper.png.
    panel->onBackgroundBtn(grid->getChildByTag(2), CCControlEventTouchUpInside);
    panel->onBackgroundBtn(grid->getChildByTag(1), CCControlEventTouchUpInside);
    panel->onBackgroundBtn(grid->getChildByTag(3), CCControlEventTouchUpInside);
    ASSERT_EQ(view.calls.size(), 2u);
    EXPECT_EQ(view.calls[0].text, "bg_paper.png");
    EXPECT_EQ(view.calls[1].text, "null");
    EXPECT_STREQ(panel->getCurrentBackgroundImageName(), "bg_paper.png");

    BackgroundPanel* lonely = make(300, nullptr);
    // Without a view the ratio of -1 is not shown, and the label keeps a different text from the
    // bare percentage it has with one.
    lonely->setZoomRatio(-1);
    // The button press only has to come back without touching the missing view.
    lonely->onBackgroundBtn(lonely->getScrollView()->getContainer()->getChildByTag(1), CCControlEventTouchUpInside);
    EXPECT_STREQ(lonely->getZoomLabel()->getString(), "Zoom: 100%") << "no document ratio without a view";
}

}  // namespace

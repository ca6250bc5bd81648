// The brushes and eraser bars: slider labels, restoring a brush's recorded settings, reordering the
// favourites by dragging the current brush, and the favourite-brush file kept whole when a write fails.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "editor/BrushConfig.h"
#include "editor/AddBrushPanel.h"
#include "editor/BrushesBar.h"
#include "editor/EraserBar.h"
#include "editor/ManageFile.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCControlSlider.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/scene/CCScene.h"
#include "editor/CITabView.h"
#include "tests/editor/FakeDrawView.h"
#include "tests/engine/gui/GuiTestSupport.h"
#include "tests/support/TempFolder.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// Private folders for the whole program (the add-brush panel's previews write scratch documents), set before
// GLib first looks the folders up.
const std::string kHome = testsupport::makeProgramFolders("brush-bars-XXXXXX");

// The names fill the row's eight slots exactly, and their order is the baseline that the
// reordering and cancelling tests compare against. No eraser is among them, so eraser_1 and
// eraser_2 can serve as recognisable newcomers.
const std::vector<std::string> kEight = {"brush_1", "brush_2", "brush_3",      "pen_1",
                                         "pen_2",   "Blur_1",  "decoration_1", "pencil_1"};

// Replaces the whole file, one name to a line; an empty list leaves an empty file. A test that
// wants another list calls this before it creates the bar or panel.
void writeFavourites(const std::vector<std::string>& names) {
    std::ofstream out(ManageFile::configFavouriteBrushFile(), std::ios::trunc);
    for (const auto& n : names) out << n << "\n";
}

// Splits at any white space, so line ends don't matter here but a name with a space in it would
// come back as two. A missing file reads as an empty list. Tests that care about exact bytes
// compare the raw file instead.
std::vector<std::string> readFavourites() {
    std::ifstream in(ManageFile::configFavouriteBrushFile());
    std::vector<std::string> names;
    for (std::string n; in >> n;) names.push_back(n);
    return names;
}

// Every test starts from a favourite file holding kEight and a fresh recording delegate, because
// gtest builds a new fixture object for each test. The bar is created by the test itself, which
// leaves room to change the file first.
class BrushesBarTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        writeFavourites(kEight);
    }
    void TearDown() override {
        testsupport::removeTree(ManageFile::configFavouriteBrushFile());
        GuiTest::TearDown();
    }
    // A bar 40 high at (0, 100): slots every 30 from x 90, centre line y 121.
    BrushesBar* makeBar() {
        BrushesBar* bar = BrushesBar::create();
        // The delegate is in place before the bar gets its size, so anything the layout sent would
        // be recorded. ARecordedBrushRestoresItsSettingsInOrder relies on this when it counts
        // every call since the bar was made.
        bar->setBrushDelegate(&view);
        bar->setPosition(CCPoint(0, 100));
        bar->setContentSize(CCSize(900, 40));
        scene->addChild(bar);
        return bar;
    }
    // Runs write while no file may grow past 16 bytes (a favourite file is longer, so writing it fails part
    // way; permissions would not stop root) and tells whether the favourite file is as it was.
    bool keepsTheFileThroughAFailedWrite(const std::function<void()>& write) {
        // The content is taken before the limit is set and compared byte for byte afterwards, so a
        // file cut to 16 bytes, emptied or missing all count as a change.
        const std::string before = testsupport::readFile(ManageFile::configFavouriteBrushFile());
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // Exceeding the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write call returns an error instead, which is the failure the tests
        // want.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = old;
        // Only the soft limit goes down. The hard limit keeps its value, so even an unprivileged
        // process may raise the soft one again below.
        tiny.rlim_cur = 16;
        if (setrlimit(RLIMIT_FSIZE, &tiny) != 0) return false;
        write();
        // The limit holds for the whole process, so it must be lifted as soon as write returns, or
        // later files, such as other tests' favourites, would be cut short too.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        return testsupport::readFile(ManageFile::configFavouriteBrushFile()) == before;
    }
    // Drags the current brush, the first, to between slots 2 and 3 and lets it go there.
    void dropFirstBrushOnThirdSlot() {
        // Slot n lies at 90 + 30n, so 165 is halfway between slot 2 at 150 and slot 3 at 180.
        // Taking the brush out of slot 0 moves the two behind it left, so it ends at index 2. The
        // file isn't written by the release; the caller has to step the clock past the delay.
        touchBegin(1, CCPoint(90, 121));
        touchMove(1, CCPoint(95, 121));  // drag inside the current brush starts the drag
        touchMove(1, CCPoint(165, 121));  // between slots 2 and 3
        touchEnd(1, CCPoint(165, 121));
    }
    editortest::FakeDrawView view;
};

TEST_F(BrushesBarTest, LabelsShowFourCharactersOfTheValue) {
    BrushesBar* bar = makeBar();
    const struct {
        int setting;
        float value;
        const char* text;
    } cases[] = {{3, 2.75f, "Radius:2.75"}, {3, -1.25f, "Radius:-1.2"}, {0, 0.125f, "Opaque:0.12"},
                 {3, 1, "Radius:1"},        {0, 0.5f, "Opaque:0.5"},     {4, 0.125f, "Hardness:0.12"},
                 {3, 9, "Radius:5"}};
    for (const auto& c : cases) {
        // Setting the value from code is enough to update the label and tell the delegate; no
        // touch is needed.
        bar->getSlider(c.setting)->setValue(c.value);
        EXPECT_STREQ(bar->getLabel(c.setting)->getString(), c.text) << c.value;
    }
    // Only the last call is examined, so the out-of-range case must stay last in the table: 9 is
    // clamped to 5 for setting 3.
    const auto props = view.callsNamed("setBrushProperty");
    ASSERT_FALSE(props.empty());
    EXPECT_EQ(props.back().args[0], 3);
    EXPECT_EQ(props.back().args[1], 5) << "the clamped value reaches the delegate";
}

TEST_F(BrushesBarTest, ALaterHeightRefitsTheSlotsAndMovesWhatFollowsThem) {
    BrushesBar* bar = makeBar();
    const unsigned int children = bar->getChildrenCount();
    // Both heights used here fit one rule: the first slot at height + 50, a pitch of height - 10
    // and a centre line at height / 2 + 1. For 60 that gives 110, 50 and 31; for 40 it gives 90,
    // 30 and 21.
    bar->setContentSize(CCSize(900, 60));  // buttons 40 square, slots every 50 from x 110, centre line y 31
    // An unchanged count shows that the second layout leaves no buttons, labels or sliders of the
    // first one behind.
    EXPECT_EQ(bar->getChildrenCount(), children);
    ASSERT_EQ(bar->getBrushButtons().size(), 8u);
    // The first and last slots are enough to catch a wrong start or a wrong pitch: they should be
    // at 110 and 460.
    for (int i : {0, 7}) {
        CCControlButton* button = bar->getBrushButtons()[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(button->getPositionX(), 110 + 50 * i) << i;
        EXPECT_FLOAT_EQ(button->getPositionY(), 31) << i;
        EXPECT_FLOAT_EQ(button->getContentSize().width, 40) << i;
        EXPECT_FLOAT_EQ(bar->getButtonPositions()[static_cast<size_t>(i)].x, 110 + 50 * i) << i;
    }
    // The replace button takes the ninth slot and the separator the tenth; the sliders start after it.
    CCLabelTTF* radius = bar->getLabel(3);
    // Subtracting width times anchor from the position gives the label's left edge, which must lie
    // to the right of the separator at 110 + 450 = 560.
    EXPECT_GT(radius->getPositionX() - radius->getContentSize().width * radius->getAnchorPoint().x, 110 + 50 * 9);
    EXPECT_FLOAT_EQ(bar->getSlider(3)->getPositionY(), 31);
    // At the old pitch slot 7 was at 300 and now it is at 460, so positions kept from the first
    // layout would not match this button.
    bar->selectBrush(bar->getBrushButtons()[7], CCControlEventTouchUpInside);
    EXPECT_EQ(bar->getButtonIndex(bar->getBrushButtons()[7]), 7) << "a button's slot is found at its new place";
}

TEST_F(BrushesBarTest, ARecordedBrushRestoresItsSettingsInOrder) {
    // Four different values make any mix-up between settings visible, and each is exact in binary,
    // so the float can be compared as a double below.
    BrushConfig::sharedBrushConfig()->recordBrushParam("brush_2", 1.5f, 0.25f, 0.75f, 0.5f);
    BrushesBar* bar = makeBar();
    bar->selectBrush(bar->getBrushButtons()[1], CCControlEventTouchUpInside);
    // The count covers everything since the bar was created: one setBrush and four settings.
    // Creating and sizing the bar must therefore send nothing to the delegate.
    ASSERT_EQ(view.calls.size(), 5u);
    EXPECT_EQ(view.calls[0].name, "setBrush");
    EXPECT_EQ(view.calls[0].text, "brush_2");
    // The record's four values go out as settings 3, 0, 5 and 4 in turn, the same numbering that
    // modifyBrushParam uses for them.
    const int settings[] = {3, 0, 5, 4};
    const double values[] = {1.5, 0.25, 0.75, 0.5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(view.calls[i + 1].args[0], settings[i]) << i;
        EXPECT_DOUBLE_EQ(view.calls[i + 1].args[1], values[i]) << i;
    }
    EXPECT_EQ(bar->getCurrentBrush(), 1);
}

TEST_F(BrushesBarTest, DraggingTheCurrentBrushReordersTheFileAndLaterWritesKeepTheOrder) {
    BrushesBar* bar = makeBar();
    ASSERT_EQ(bar->getButtonPositions().size(), 8u);
    EXPECT_FLOAT_EQ(bar->getButtonPositions()[0].x, 90);
    dropFirstBrushOnThirdSlot();
    // Five steps of 0.1 s. The write falls due somewhere between 0.5 s and 1 s after the drop, and
    // the two checks bracket it.
    step(0.1f, 5);
    EXPECT_EQ(readFavourites(), kEight) << "0.5 s: not yet";
    step(0.1f, 5);
    const std::vector<std::string> reordered = {"brush_2", "brush_3", "brush_1",      "pen_1",
                                                "pen_2",   "Blur_1",  "decoration_1", "pencil_1"};
    EXPECT_EQ(readFavourites(), reordered);
    EXPECT_EQ(bar->getBrushNames(), reordered);
    EXPECT_EQ(bar->getCurrentBrush(), 2) << "the current brush moved with its button";

    // addBrush puts the new name in the current brush's place, index 2 after the drag, instead of
    // inserting it. It writes at once, as no step comes before the file is read. Had the bar kept
    // its old order in memory, this write would undo the drag.
    bar->addBrush("eraser_2");
    std::vector<std::string> expected = reordered;
    expected[2] = "eraser_2";
    EXPECT_EQ(readFavourites(), expected);

    // A drop on the brush's own slot writes nothing.
    const std::string before = testsupport::readFile(ManageFile::configFavouriteBrushFile());
    // After the reordering the current brush sits in slot 2, at x 150. A shift of 2 leaves it in
    // that slot.
    touchBegin(1, CCPoint(150, 121));
    touchMove(1, CCPoint(152, 121));
    touchEnd(1, CCPoint(152, 121));
    // 1.2 s is longer than the write delay shown above, so a write that was wrongly scheduled
    // would have happened by now.
    step(0.1f, 12);
    EXPECT_EQ(testsupport::readFile(ManageFile::configFavouriteBrushFile()), before);
}

// A favourite file longer than the row: its names past the eighth slot stay in the file, after the row's
// eight in their new order.
TEST_F(BrushesBarTest, NamesPastTheEightSlotsAreWrittenAfterThem) {
    std::vector<std::string> ten = kEight;
    ten.push_back("eraser_1");
    ten.push_back("eraser_2");
    writeFavourites(ten);
    // The bar reads ten names but has buttons for only eight, so a write built from the buttons
    // alone would lose the last two.
    BrushesBar* bar = makeBar();
    dropFirstBrushOnThirdSlot();
    step(0.1f, 10);
    const std::vector<std::string> reordered = {"brush_2", "brush_3",      "brush_1",  "pen_1",    "pen_2",
                                                "Blur_1",  "decoration_1", "pencil_1", "eraser_1", "eraser_2"};
    EXPECT_EQ(readFavourites(), reordered);
    // The list in memory holds all ten names as well, in the same order as the file.
    EXPECT_EQ(bar->getBrushNames(), reordered);
}

// The dropped brush grabbed again before its delayed write and held while the write comes due: nothing is written
// while the row is held, and once it is let go the file, the list and the tags follow the row, every name once.
TEST_F(BrushesBarTest, AWriteDueWhileTheRowIsHeldWaitsAndKeepsEveryName) {
    BrushesBar* bar = makeBar();
    dropFirstBrushOnThirdSlot();
    // Only 0.3 s have passed since the drop, so the write is still pending when the second touch
    // takes hold of the brush at its new place, slot 2.
    step(0.1f, 3);
    touchBegin(2, CCPoint(150, 121));
    touchMove(2, CCPoint(153, 121));
    // This brings the time since the drop to 1.3 s, well past the moment the write would normally
    // happen.
    step(0.1f, 10);
    EXPECT_EQ(readFavourites(), kEight) << "held: not yet";
    touchEnd(2, CCPoint(153, 121));
    step(0.1f, 10);
    const std::vector<std::string> reordered = {"brush_2", "brush_3", "brush_1",      "pen_1",
                                                "pen_2",   "Blur_1",  "decoration_1", "pencil_1"};
    EXPECT_EQ(readFavourites(), reordered);
    EXPECT_EQ(bar->getBrushNames(), reordered);
    // Looks the buttons up by slot, so a missing button or one carrying its tag from before the
    // drag shows up at its exact position.
    for (int i = 0; i < 8; ++i) {
        CCControlButton* b = bar->getButtonFromPos(i, 0);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->getTag(), i) << "tags renumbered slot by slot";
    }
    EXPECT_EQ(bar->getCurrentBrush(), 2);
}

// A touch the platform cancels (grab broken, focus gone) mid-drag: the row is as before the drag, nothing is
// written, and the next touch is a touch of its own.
TEST_F(BrushesBarTest, ACancelledDragPutsTheRowBackAndWritesNothing) {
    BrushesBar* bar = makeBar();
    const unsigned int children = bar->getChildrenCount();
    touchBegin(1, CCPoint(90, 121));
    touchMove(1, CCPoint(95, 121));
    touchMove(1, CCPoint(165, 121));
    // A single step of 0.1 s stops the sliding buttons part way, so the cancel has to deal with
    // movements that are still running as well as with the dragged brush.
    step(0.1f, 1);  // the buttons that make room are on their way
    touchCancel(1, CCPoint(165, 121));
    // Long enough for the buttons to return and for a leftover delayed write to reach the file.
    step(0.1f, 12);
    EXPECT_EQ(readFavourites(), kEight);
    EXPECT_EQ(bar->getBrushNames(), kEight);
    EXPECT_EQ(bar->getChildrenCount(), children) << "the drag image is gone";
    for (int i = 0; i < 8; ++i) {
        CCControlButton* b = bar->getButtonFromPos(i, 0);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->getTag(), i);
        EXPECT_FLOAT_EQ(b->getPositionX(), bar->getButtonPositions()[static_cast<size_t>(i)].x) << i;
    }
    // x 180 is slot 3. The tap must select that brush in the ordinary way, which would fail if the
    // cancelled drag were still in force.
    tap(CCPoint(180, 121));
    EXPECT_EQ(bar->getCurrentBrush(), 3);
}

TEST_F(BrushesBarTest, AFailedWriteKeepsTheOldFile) {
    BrushesBar* bar = makeBar();
    // addBrush suits this check because it writes before it returns, while the limit is still in
    // force. The write after a drag comes later, from a step of the clock.
    EXPECT_TRUE(keepsTheFileThroughAFailedWrite([&] { bar->addBrush("eraser_2"); }));
}

// First three names and then none: with fewer than eight, neither the replace button, a refresh
// nor a touch beside the buttons may reach for a name that isn't there.
TEST_F(BrushesBarTest, AShortListIndexesNothingPastItsEnd) {
    writeFavourites({"brush_1", "pen_1", "Blur_1"});
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    int opened = 0;
    // Derives from CCObject because the notification centre calls its observers through a CCObject
    // member pointer. It counts how often the add-brush panel is asked for.
    struct Counter : CCObject {
        int* n;
        void heard(CCObject*) { ++*n; }
    } counter;
    counter.n = &opened;
    centre->addObserver(&counter, callfuncO_selector(Counter::heard), "notificationActiveAddBrushPanel", nullptr);
    BrushesBar* bar = makeBar();
    EXPECT_EQ(bar->getBrushButtons().size(), 3u);
    // With only three favourites the replace button must not ask for the panel, so the count stays
    // at zero.
    bar->replaceBrush(nullptr, CCControlEventTouchUpInside);
    EXPECT_EQ(opened, 0);
    bar->refreshBrushes();
    EXPECT_EQ(bar->getCurrentBrush(), 0);
    // A touch on the bar right of the buttons reaches no slider through the bar.
    tap(CCPoint(bar->getButtonPositions().back().x + 60, 121));
    // The observer is a local variable, so it has to be taken off the shared centre before the
    // test returns.
    centre->removeObserver(&counter, "notificationActiveAddBrushPanel");

    writeFavourites({});
    BrushesBar* empty = makeBar();
    // Drops whatever the earlier bar sent, so the count below covers only the four actions on the
    // empty one.
    view.clear();
    empty->setCurrentBrush();
    empty->refreshBrushes();
    empty->getSlider(3)->setValue(1);
    empty->addBrush("pen_2");
    // The single call comes from the slider, which works without a brush. Setting the current
    // brush, refreshing and adding send nothing when the list is empty.
    ASSERT_EQ(view.calls.size(), 1u);
    EXPECT_EQ(view.calls[0].name, "setBrushProperty") << "no brush name is used";
}

// The first eraser counts as chosen from the start, so selecting it again is silent, while
// selecting the second one names it to the delegate. The eraser names do not come from the
// favourite file, which holds only kEight here.
TEST_F(BrushesBarTest, ChoosingTheCurrentEraserSendsNothing) {
    EraserBar* bar = EraserBar::create();
    bar->setBrushDelegate(&view);
    bar->setContentSize(CCSize(900, 40));
    scene->addChild(bar);
    ASSERT_EQ(bar->getEraserNames(), (std::vector<std::string>{"eraser_1", "eraser_2"}));
    ASSERT_EQ(bar->getEraserButtons().size(), 2u);
    bar->selectEraser(bar->getEraserButtons()[0], CCControlEventTouchUpInside);
    EXPECT_TRUE(view.calls.empty());
    bar->selectEraser(bar->getEraserButtons()[1], CCControlEventTouchUpInside);
    ASSERT_FALSE(view.calls.empty());
    EXPECT_EQ(view.calls[0].text, "eraser_2");
    // Even the same size given again must leave two buttons, not four.
    bar->setContentSize(CCSize(900, 40));
    EXPECT_EQ(bar->getEraserButtons().size(), 2u) << "a new layout replaces the buttons";
}

// The expected counts fit n columns needing a width of 40n + 10: 90 just holds two, 80 only one,
// and 300 holds seven, since eight would need 330. Widths too small for one column, zero and
// negative ones included, still give one.
TEST(AddBrushPanelLayout, CataloguePagesHaveAtLeastOneColumnAndGapsOfTen) {
    const struct {
        float width;
        int columns;
    } cases[] = {{300, 7}, {60, 1}, {29, 1}, {0, 1}, {-5, 1}, {90, 2}, {80, 1}};
    for (const auto& c : cases) EXPECT_EQ(AddBrushPanel::columnsFor(c.width), c.columns) << c.width;
}

// Takes over the favourite file, the scene and the touch helpers from the bar's fixture. The bar's
// own tests are not run again, since gtest ties each test to the fixture it names.
class AddBrushPanelTest : public BrushesBarTest {
protected:
    // The picker 300 x 480 at (0, -250): its favourites row at y 167, the first catalogue row in view too.
    AddBrushPanel* makePanel() {
        AddBrushPanel* panel = AddBrushPanel::create();
        panel->setContentSize(CCSize(300, 480));
        panel->setPosition(CCPoint(0, -250));
        scene->addChild(panel);
        // Chooses the first tab explicitly, so firstBrush has a known catalogue page to search.
        panel->getTabView()->onSelectTab(panel->getTabView()->getTabButton(0), CCControlEventTouchUpInside);
        return panel;
    }
    // Slots are given in the panel's own coordinates while touches use world ones, so slot
    // positions pass through here before they are touched.
    CCPoint world(AddBrushPanel* panel, CCPoint local) { return panel->convertToWorldSpace(local); }
    // A node's position is relative to its parent, so the parent does the conversion, not the
    // button. In these tests the brush found this way is brush_1.
    CCPoint firstBrush(AddBrushPanel* panel) {
        CCNode* b = panel->getTabView()->getTab(0)->getChildByTag(0);
        return b->getParent()->convertToWorldSpace(b->getPosition());
    }
    std::vector<std::string> rowNames(AddBrushPanel* panel) {
        std::vector<std::string> names;
        for (const auto& item : panel->getFavourites()) names.push_back(item.strName);
        return names;
    }
};

TEST_F(AddBrushPanelTest, ABrushDraggedIntoAFullRowPushesTheLastOneOut) {
    AddBrushPanel* panel = makePanel();
    // The file holds eight names but the panel's row takes seven, so pencil_1 is not among them.
    ASSERT_EQ(panel->getFavourites().size(), 7u);
    const std::vector<CCPoint> S = panel->getSlots();
    const CCPoint from = firstBrush(panel);
    ASSERT_GT(from.y, 0);
    touchBegin(1, from);
    touchMove(1, CCPoint(from.x + 3, from.y));
    // The point halfway between slots 2 and 3 counts as drop index 3, the right-hand one. In the
    // brushes bar a drop halfway between two slots ended in the left-hand one.
    touchMove(1, world(panel, CCPoint((S[2].x + S[3].x) / 2, S[0].y)));
    step(0.1f, 5);
    const auto& row = panel->getFavourites();
    EXPECT_EQ(panel->getDropIndex(), 3);
    // Favourites 3 to 5 each slide one slot right, to slots 4 to 6, which leaves slot 3 open and
    // no place for favourite 6.
    for (int u = 3; u <= 5; ++u) EXPECT_FLOAT_EQ(row[u].pButton->getPositionX(), S[u + 1].x) << u;
    EXPECT_FLOAT_EQ(row[2].pButton->getPositionX(), S[2].x);
    // The button has left the panel but is still in the list and still usable, so a drag that is
    // given up can put it back.
    EXPECT_EQ(row[6].pButton->getParent(), nullptr) << "favourite 6 is pushed out";
    touchEnd(1, world(panel, CCPoint((S[2].x + S[3].x) / 2, S[0].y)));
    step(0.1f, 5);
    // The names change only with the release. brush_1 now appears twice, as a favourite may be
    // repeated.
    EXPECT_EQ(rowNames(panel), (std::vector<std::string>{"brush_1", "brush_2", "brush_3", "brush_1", "pen_1",
                                                          "pen_2", "Blur_1"}));
    EXPECT_EQ(panel->getFavourites()[3].pButton->getTag(), 10006) << "the new one has the dropped one's tag";
    EXPECT_FLOAT_EQ(panel->getFavourites()[3].pButton->getPositionX(), S[3].x);

    // The extra reference keeps the panel alive until onDone has returned, even if closing takes
    // it out of the scene.
    panel->retain();
    panel->onDone(nullptr, CCControlEventTouchDown);
    panel->release();
    EXPECT_EQ(readFavourites(), (std::vector<std::string>{"brush_1", "brush_2", "brush_3", "brush_1", "pen_1",
                                                           "pen_2", "Blur_1", "brush_1"}))
        << "seven favourites, then the catalogue choice";
}

TEST_F(AddBrushPanelTest, ADragOutsideTheRowIsCancelled) {
    AddBrushPanel* panel = makePanel();
    const std::vector<CCPoint> S = panel->getSlots();
    const unsigned int children = panel->getChildrenCount();
    const CCPoint from = firstBrush(panel);
    touchBegin(1, from);
    touchMove(1, CCPoint(from.x + 3, from.y));
    touchMove(1, world(panel, CCPoint((S[2].x + S[3].x) / 2, S[0].y)));
    // The drag first opens a gap in the row and then leaves it 80 below, so the release must undo
    // a change that has already been shown.
    touchMove(1, world(panel, CCPoint(S[3].x, S[0].y - 80)));
    touchEnd(1, world(panel, CCPoint(S[3].x, S[0].y - 80)));
    step(0.1f, 5);
    EXPECT_EQ(panel->getChildrenCount(), children) << "the floating button is gone and favourite 6 is back";
    EXPECT_EQ(rowNames(panel), (std::vector<std::string>(kEight.begin(), kEight.begin() + 7)));
    for (int u = 0; u < 7; ++u) EXPECT_FLOAT_EQ(panel->getFavourites()[u].pButton->getPositionX(), S[u].x) << u;
}

// A lost release mid-drag puts the row back as it was, for a catalogue brush held over the full row and for a
// favourite dragged along it; a later tap commits nothing, and Done writes the row as it was.
TEST_F(AddBrushPanelTest, ACancelledDragLeavesTheRowAsItWas) {
    AddBrushPanel* panel = makePanel();
    const std::vector<CCPoint> S = panel->getSlots();
    const unsigned int children = panel->getChildrenCount();
    const std::vector<std::string> seven(kEight.begin(), kEight.begin() + 7);
    // Checked after each cancel: the names, the parent, the place and the scale of all seven
    // buttons, and the child count, which would give away a floating button left behind.
    const auto rowAsItWas = [&](const char* what) {
        EXPECT_EQ(panel->getChildrenCount(), children) << what;
        EXPECT_EQ(rowNames(panel), seven) << what;
        for (int u = 0; u < 7; ++u) {
            CCControlButton* b = panel->getFavourites()[u].pButton;
            EXPECT_EQ(b->getParent(), panel) << what << u;
            EXPECT_FLOAT_EQ(b->getPositionX(), S[u].x) << what << u;
            EXPECT_FLOAT_EQ(b->getScale(), 1.0f) << what << u;
        }
    };
    const CCPoint from = firstBrush(panel);
    const CCPoint over = world(panel, CCPoint((S[2].x + S[3].x) / 2, S[0].y));
    touchBegin(1, from);
    touchMove(1, CCPoint(from.x + 3, from.y));
    touchMove(1, over);
    step(0.1f, 5);
    // Makes sure the gap was really open before the cancel; without it the test could pass on a
    // drag that never reached the row.
    ASSERT_EQ(panel->getDropIndex(), 3);
    touchCancel(1, over);
    step(0.1f, 5);
    rowAsItWas("insert");

    const CCPoint second = world(panel, S[1]);
    // Between slots 4 and 5, which is drop index 5 for a favourite taken from slot 1.
    const CCPoint along = world(panel, CCPoint((S[4].x + S[5].x) / 2, S[0].y));
    touchBegin(2, second);
    touchMove(2, CCPoint(second.x + 3, second.y));
    touchMove(2, along);
    step(0.1f, 5);
    ASSERT_EQ(panel->getDropIndex(), 5);
    touchCancel(2, along);
    step(0.1f, 5);
    rowAsItWas("move");

    tap(from);
    step(0.1f, 5);
    rowAsItWas("after a tap");
    panel->retain();
    panel->onDone(nullptr, CCControlEventTouchDown);
    panel->release();
    std::vector<std::string> written = seven;
    // Done adds the chosen catalogue brush after the seven favourites, so brush_1 closes the list
    // although no drag was completed.
    written.push_back("brush_1");
    EXPECT_EQ(readFavourites(), written);
}

// A favourite dragged along the row lands where it is dropped, the ones between move up a slot; a tab change
// chooses the new tab's first brush.
TEST_F(AddBrushPanelTest, AFavouriteMovesAlongTheRowAndATabChoosesItsFirstBrush) {
    AddBrushPanel* panel = makePanel();
    const std::vector<CCPoint> S = panel->getSlots();
    const CCPoint second = world(panel, S[1]);
    const CCPoint along = world(panel, CCPoint((S[4].x + S[5].x) / 2, S[0].y));
    touchBegin(1, second);
    touchMove(1, CCPoint(second.x + 3, second.y));
    touchMove(1, along);
    // The release follows with no step in between, so the drop must come out right even before any
    // button has had time to slide.
    touchEnd(1, along);
    step(0.1f, 5);
    // brush_2 goes from index 1 to index 5, and the four names at 2 to 5 each move down by one.
    // decoration_1 at index 6 stays put.
    EXPECT_EQ(rowNames(panel), (std::vector<std::string>{"brush_1", "brush_3", "pen_1", "pen_2", "Blur_1", "brush_2",
                                                          "decoration_1"}));
    for (int u = 0; u < 7; ++u) EXPECT_FLOAT_EQ(panel->getFavourites()[u].pButton->getPositionX(), S[u].x) << u;

    // The tabs are taken out of order, so each choice has to come from the tab just opened and not
    // from a running count.
    for (int tab : {2, 4, 1}) {
        panel->getTabView()->onSelectTab(panel->getTabView()->getTabButton(tab), CCControlEventTouchUpInside);
        ASSERT_FALSE(panel->getCategory(tab).empty()) << tab;
        // Checked before the string is built, as a std::string must not be made from a null
        // pointer.
        ASSERT_NE(panel->getSelectedBrush(), nullptr) << tab;
        EXPECT_EQ(std::string(panel->getSelectedBrush()), panel->getCategory(tab)[0]) << tab;
    }
}

TEST_F(AddBrushPanelTest, AFailedWriteOnDoneKeepsTheOldFile) {
    AddBrushPanel* panel = makePanel();
    // The panel already has its names, so this changes only the file. Its 14 bytes fit under the
    // limit of 16, while the names Done writes do not, and a successful write would be noticed
    // because the two differ.
    writeFavourites({"brush_1", "pen_1"});  // what Done would replace by eight names
    panel->retain();
    EXPECT_TRUE(keepsTheFileThroughAFailedWrite([&] { panel->onDone(nullptr, CCControlEventTouchDown); }));
    panel->release();
}

TEST_F(AddBrushPanelTest, FiveFavouritesWorkToo) {
    writeFavourites({"brush_1", "brush_2", "brush_3", "pen_1", "pen_2"});
    AddBrushPanel* panel = makePanel();
    ASSERT_EQ(panel->getSlots().size(), 7u) << "the row keeps its seven slots";
    ASSERT_EQ(panel->getFavourites().size(), 5u);
    const std::vector<CCPoint> S = panel->getSlots();
    const CCPoint from = firstBrush(panel);
    touchBegin(1, from);
    touchMove(1, CCPoint(from.x + 3, from.y));
    // Twenty beyond the last slot still counts as the row. With five favourites the brush joins at
    // index 5, right after them, and leaves no hole before slot 6.
    touchMove(1, world(panel, CCPoint(S[6].x + 20, S[0].y)));  // past the right end
    touchEnd(1, world(panel, CCPoint(S[6].x + 20, S[0].y)));
    step(0.1f, 5);
    ASSERT_EQ(panel->getFavourites().size(), 6u);
    EXPECT_EQ(panel->getFavourites()[5].strName, "brush_1");
    EXPECT_EQ(panel->getFavourites()[5].pButton->getTag(), 10005) << "the first free tag";
    panel->retain();
    panel->onDone(nullptr, CCControlEventTouchDown);
    panel->release();
    // Six names and no more: the catalogue choice that Done adds after a full row of seven is not
    // added to this shorter one.
    EXPECT_EQ(readFavourites(),
              (std::vector<std::string>{"brush_1", "brush_2", "brush_3", "pen_1", "pen_2", "brush_1"}));
}

}  // namespace

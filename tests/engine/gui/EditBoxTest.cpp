/*
 * Tests CCEditBox without a window, where it has no platform field to pass its settings to. One
 * test checks which settings the box keeps by itself and that a tap on it is harmless. The other
 * puts a recording implementation in place of the field and checks which font calls reach it, in
 * what order and with which values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/CCEditBox.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCSpriteBatchNode.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

class EditBoxTest : public guitest::GuiTest {};

// Records the fonts a box hands to its platform field.
class FontRecorder : public CCEditBoxImpl {
public:
    // The log belongs to the test and must outlive the recorder, which keeps just the pointer.
    explicit FontRecorder(CCEditBox* box, std::vector<std::string>* log) : CCEditBoxImpl(box), log_(log) {}
    bool initWithSize(const CCSize&) override { return true; }
    void setFont(const char* name, int size) override { log_->push_back(std::string(name) + " " + std::to_string(size)); }
    // The prefix tells placeholder calls from text calls, so one shared log can check the order of
    // both kinds.
    void setPlaceholderFont(const char* name, int size) override {
        log_->push_back("hint " + std::string(name) + " " + std::to_string(size));
    }
    // From here on the overrides do nothing or return a fixed value, since the font calls alone
    // are of interest.
    void setFontColor(const ccColor3B&) override {}
    void setPlaceholderFontColor(const ccColor3B&) override {}
    void setInputMode(EditBoxInputMode) override {}
    void setInputFlag(EditBoxInputFlag) override {}
    void setMaxLength(int) override {}
    int getMaxLength() override { return 0; }
    void setReturnType(KeyboardReturnType) override {}
    bool isEditing() override { return false; }
    void setText(const char*) override {}
    const char* getText() override { return ""; }
    void setPlaceHolder(const char*) override {}
    void doAnimationWhenKeyboardMove(float, float) override {}
    void openKeyboard() override {}
    void closeKeyboard() override {}
    void setPosition(const CCPoint&) override {}
    void setVisible(bool) override {}
    void setContentSize(const CCSize&) override {}
    void setAnchorPoint(const CCPoint&) override {}
    void visit() override {}
    void onEnter() override {}

private:
    std::vector<std::string>* log_;
};

// Derives from the box to reach its implementation pointer, which the test has to replace.
class RecordedEditBox : public CCEditBox {
public:
    void record(std::vector<std::string>* log) {
        // Frees a field that initialisation may have made. Headless the pointer is null, and
        // deleting null does nothing.
        delete m_pEditBoxImpl;
        m_pEditBoxImpl = new FontRecorder(this, log);
    }
};

// Headless there is no EAGLView to lay a text field over: the box works on without one.
TEST_F(EditBoxTest, WithoutAGLViewTheBoxHasNoFieldAndOnlyStoresItsSettings) {
    CCScale9Sprite* background = CCScale9Sprite::create();
    background->initWithBatchNode(CCSpriteBatchNode::createWithTexture(solidTexture(4, 4, {90, 90, 90, 255}), 9),
                                  CCRectZero, CCRectZero);
    CCEditBox* box = CCEditBox::create(CCSize(200, 30), background);
    ASSERT_NE(box, nullptr);
    // Without an implementation, each setter below has to cope with a null field.
    EXPECT_EQ(box->getImpl(), nullptr);
    EXPECT_TRUE(box->getContentSize().equals(CCSize(200, 30)));
    EXPECT_FALSE(box->getZoomOnTouchDown());
    box->setText("kept");
    box->setPlaceHolder("hint");
    box->setFont("Helvetica", 12);
    box->setFontColor(ccc3(1, 2, 3));
    box->setMaxLength(8);
    // The text lives in the field, so without one it reads back empty. The placeholder and the
    // maximum length are held by the box itself and survive.
    EXPECT_STREQ(box->getText(), "");
    EXPECT_STREQ(box->getPlaceHolder(), "hint");
    EXPECT_EQ(box->getMaxLength(), 8);
    box->setPosition(CCPoint(160, 120));
    scene->addChild(box);
    tap(CCPoint(160, 120));  // touch up inside asks for the keyboard: nothing to open
    // Taking the box out of the running scene must work without a field too.
    box->removeFromParent();
}

TEST_F(EditBoxTest, AFontWithoutANameStillSetsItsSize) {
    CCScale9Sprite* background = CCScale9Sprite::create();
    background->initWithBatchNode(CCSpriteBatchNode::createWithTexture(solidTexture(4, 4, {90, 90, 90, 255}), 9),
                                  CCRectZero, CCRectZero);
    // Built with new and initialised by hand, because CCEditBox::create would return a plain box
    // without record().
    auto* box = new RecordedEditBox();
    ASSERT_TRUE(box->initWithSizeAndBackgroundSprite(CCSize(200, 30), background));
    box->autorelease();
    std::vector<std::string> log;
    // The recorder goes in after initialisation, so the log starts empty and holds just the calls
    // made below.
    box->record(&log);

    box->setFont(nullptr, 18);  // no font yet: kept until a name comes
    box->setPlaceholderFont(nullptr, 9);
    // Neither size was passed on, as there is no name yet to go with it.
    EXPECT_TRUE(log.empty());
    // The name now joins the stored size and gives "Helvetica 18". The later call with 24 and no
    // name reuses Helvetica, and the placeholder font keeps its own name and size in the same way.
    box->setFontName("Helvetica");
    box->setPlaceholderFontName("Courier");
    box->setFont(nullptr, 24);  // the size applies with the font already set
    box->setPlaceholderFont(nullptr, 11);
    EXPECT_EQ(log, (std::vector<std::string>{"Helvetica 18", "hint Courier 9", "Helvetica 24", "hint Courier 11"}));
}

}  // namespace

/*
 * Checks two message routers with delegates that only record what reaches them. The keypad
 * dispatcher is a fresh object, driven through a change of its own list in mid-message and then
 * checked by reference counts once it and the autorelease pool are done. The IME dispatcher is a
 * shared singleton, so none of the test's delegates may outlive the test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/scene/CCIMEDispatcher.h"
#include "engine/scene/CCKeypadDispatcher.h"

using namespace stage2d;

namespace {

class KeyDelegate : public CCObject, public CCKeypadDelegate {
public:
    void keyBackClicked() override {
        ++back;
        // Runs inside the dispatcher's delivery, so a test can change the delegate list in
        // mid-message.
        if (onBack) onBack();
    }
    void keyMenuClicked() override { ++menu; }
    int back = 0;
    int menu = 0;
    std::function<void()> onBack;
};

TEST(KeypadDispatcher, DeliversToEachRegistrationAndAppliesDeferredChangesInOrder) {
    auto* dispatcher = new CCKeypadDispatcher();
    auto* twice = new KeyDelegate();
    auto* self = new KeyDelegate();
    auto* flicker = new KeyDelegate();
    dispatcher->addDelegate(twice);
    dispatcher->addDelegate(twice);
    dispatcher->addDelegate(self);
    dispatcher->addDelegate(nullptr);
    // These three changes arrive while a message is being delivered, so they have to wait and then
    // apply in order: with the last two swapped, the remove of flicker would find nothing and its
    // add would leave a third entry.
    self->onBack = [&] {
        dispatcher->removeDelegate(self);
        dispatcher->addDelegate(flicker);
        dispatcher->removeDelegate(flicker);
    };
    EXPECT_TRUE(dispatcher->dispatchKeypadMSG(kTypeBackClicked));
    EXPECT_EQ(twice->back, 2);
    EXPECT_EQ(self->back, 1) << "called for the message during which it removed itself";
    EXPECT_EQ(dispatcher->delegateCount(), 2u) << "the self-removal and the add-then-remove both took effect";

    dispatcher->dispatchKeypadMSG(kTypeMenuClicked);
    dispatcher->dispatchKeypadMSG(static_cast<ccKeypadMSGType>(7));
    EXPECT_EQ(twice->menu, 2);
    EXPECT_EQ(flicker->back + flicker->menu, 0);

    // One call takes off one registration, so the count goes from 2 to 1.
    dispatcher->removeDelegate(twice);
    EXPECT_EQ(dispatcher->delegateCount(), 1u);
    dispatcher->release();
    CCPoolManager::sharedPoolManager()->pop();
    for (KeyDelegate* d : {twice, self, flicker}) {
        EXPECT_EQ(d->retainCount(), 1u);
        d->release();
    }
}

class TextField : public CCIMEDelegate {
public:
    explicit TextField(bool willing) : willing(willing) {}
    bool canAttachWithIME() override { return willing; }
    bool canDetachWithIME() override { return willing; }
    void insertText(const char* text, int length) override { content.append(text, length); }
    const char* getContentText() override { return content.c_str(); }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo&) override { ++shows; }
    bool willing;
    std::string content;
    int shows = 0;
};

TEST(IMEDispatcher, RoutesTextToTheAttachedDelegateOnly) {
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    TextField unwilling(false);
    EXPECT_FALSE(unwilling.attachWithIME()) << "the default answers never let a delegate attach";

    auto* field = new TextField(true);
    auto* other = new TextField(true);
    EXPECT_TRUE(field->attachWithIME());
    // The length decides how much arrives: 2 of "abc" gives "ab". The zero length must add
    // nothing, and the null text must be stopped before insertText, whose append cannot take a
    // null pointer with length 3.
    ime->dispatchInsertText("abc", 2);
    ime->dispatchInsertText("zzz", 0);
    ime->dispatchInsertText(nullptr, 3);
    EXPECT_EQ(field->content, "ab");
    EXPECT_STREQ(ime->getContentText(), "ab");

    CCIMEKeyboardNotificationInfo info{};
    ime->dispatchKeyboardWillShow(info);
    EXPECT_EQ(field->shows + other->shows, 2) << "keyboard notices reach every delegate";

    EXPECT_TRUE(other->attachWithIME());
    EXPECT_EQ(ime->attachedDelegate(), other);
    delete other;
    EXPECT_EQ(ime->attachedDelegate(), nullptr) << "destroying the attached delegate clears the attachment";
    EXPECT_STREQ(ime->getContentText(), "");
    delete field;
    EXPECT_FALSE(ime->hasDelegate(field));
}

}  // namespace

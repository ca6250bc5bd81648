/*
 * Forwards what the shared font panel reports to the engine: making the owner makes a controller,
 * which registers itself as the panel's target, and each selection that carries a file is packed
 * into a dictionary and posted as a notification.
 */
#include "editor/FontPanelMac.h"

#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCString.h"

using namespace stage2d;

FontPanelMac::~FontPanelMac() { appkit::FontPanel::shared().removeTarget(this); }

void FontPanelMac::initData() {
    appkit::FontPanel& panel = appkit::FontPanel::shared();
    // The lambda keeps a raw pointer to this controller, so removeTarget in the destructor has to
    // run before the object is gone.
    panel.setTarget(this, [this](const appkit::FontSelection& font) { changeFont(font); });
    panel.makeKeyAndOrderFront();
}

void FontPanelMac::changeFont(const appkit::FontSelection& font) {
    // The panel reports only fonts with a file; the engine's text takes the file, not the font's name.
    if (font.path.empty()) return;
    CCDictionary* values = CCDictionary::create();
    values->setObject(CCString::create(font.path), "fontName");
    values->setObject(CCFloat::create(static_cast<float>(font.size)), "fontSize");
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationTextFontChanged", values);
}

MyFontPanelMac::MyFontPanelMac() : controller_(new FontPanelMac()) { controller_->initData(); }

MyFontPanelMac::~MyFontPanelMac() { delete controller_; }

/*
 * Turns each colour chosen in the shared panel into an engine notification whose name depends on
 * the sender tag. Creating a MyColorPanelMac opens the panel, registers a controller as its target
 * and gives it the tag; deleting it unregisters the controller.
 */
#include "editor/ColorPanelMac.h"

#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"

using namespace stage2d;

namespace {

// The cast drops the fraction: 0.5 gives 127, and only a full 1.0 reaches 255.
CCInteger* byte(double component) { return CCInteger::create(static_cast<int>(component * 255)); }

}  // namespace

ColorPanelMac::~ColorPanelMac() { appkit::ColorPanel::shared().removeTarget(this); }

void ColorPanelMac::initData() {
    appkit::ColorPanel& panel = appkit::ColorPanel::shared();
    panel.makeKeyAndOrderFront();
    // The callback captures this, so the destructor has to remove the target before the controller
    // is gone.
    panel.setTarget(this, [this](const appkit::ColorRGBA& colour) { changeColor(colour); });
}

void ColorPanelMac::changeColor(const appkit::ColorRGBA& colour) {
    CCDictionary* values = CCDictionary::create();
    values->setObject(byte(colour.red), "red");
    values->setObject(byte(colour.green), "green");
    values->setObject(byte(colour.blue), "blue");
    values->setObject(byte(colour.alpha), "alpha");
    const char* name = "notificationSetImageFilterBarColorBtn";
    if (senderTag_ == 551) {
        name = "notificationTextFontColorChanged";
    } else if (senderTag_ == 552) {
        name = "notificationTextEdgeColorChanged";
    } else {
        // Tag 503, for example, is sent as paramIndex 3.
        values->setObject(CCInteger::create(senderTag_ - 500), "paramIndex");
        values->setObject(CCInteger::create(4), "type");
    }
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, values);
}

MyColorPanelMac::MyColorPanelMac(int tag) : controller_(new ColorPanelMac()) {
    controller_->initData();
    controller_->setColorStyle(tag);
}

MyColorPanelMac::~MyColorPanelMac() { delete controller_; }

// The bridge from the shared colour panel to the engine: the text bar and the image-filter bar open the panel
// for one of their controls (the sender tag), and every colour chosen in it is posted as an engine
// notification with the colour as a dictionary of bytes.
#ifndef QUELLANE_EDITOR_COLORPANELMAC_H
#define QUELLANE_EDITOR_COLORPANELMAC_H

#include "kits/appkit/ColorPanel.h"

// The panel's controller: its target while it lives.
class ColorPanelMac {
public:
    ColorPanelMac() = default;
    // Stops hearing the panel (a later controller keeps it).
    ~ColorPanelMac();
    ColorPanelMac(const ColorPanelMac&) = delete;
    ColorPanelMac& operator=(const ColorPanelMac&) = delete;

    // Brings the shared panel to the front and becomes its target.
    void initData();
    void setColorStyle(int tag) { senderTag_ = tag; }
    // The panel's action. Tag 551 posts "notificationTextFontColorChanged", 552
    // "notificationTextEdgeColorChanged", any other "notificationSetImageFilterBarColorBtn" with
    // "paramIndex" = tag - 500 and "type" = 4; the colour as "red", "green", "blue", "alpha" (component x 255,
    // truncated).
    void changeColor(const appkit::ColorRGBA& colour);

private:
    int senderTag_ = 0;
};

// What a bar keeps while its colour panel is open.
class MyColorPanelMac {
public:
    explicit MyColorPanelMac(int tag);
    virtual ~MyColorPanelMac();
    MyColorPanelMac(const MyColorPanelMac&) = delete;
    MyColorPanelMac& operator=(const MyColorPanelMac&) = delete;

private:
    ColorPanelMac* controller_;  // owned
};

#endif

// The bridge from the shared font panel to the engine: the text bar opens the panel, and every font chosen in
// it is posted as "notificationTextFontChanged" with the path of the face's file and the size.
#ifndef QUELLANE_EDITOR_FONTPANELMAC_H
#define QUELLANE_EDITOR_FONTPANELMAC_H

#include "kits/appkit/FontPanel.h"

// The panel's controller: its target while it lives.
class FontPanelMac {
public:
    FontPanelMac() = default;
    // Stops hearing the panel (a later controller keeps it) and shows nothing.
    ~FontPanelMac();
    FontPanelMac(const FontPanelMac&) = delete;
    FontPanelMac& operator=(const FontPanelMac&) = delete;

    // Becomes the panel's target and brings it to the front; with no font selected yet the panel shows the
    // desktop's default font at 72 points.
    void initData();
    // The panel's action: {"fontName": the font file's path, "fontSize": the size}.
    void changeFont(const appkit::FontSelection& font);
};

// What the text bar keeps while its font panel is open.
class MyFontPanelMac {
public:
    MyFontPanelMac();
    virtual ~MyFontPanelMac();
    MyFontPanelMac(const MyFontPanelMac&) = delete;
    MyFontPanelMac& operator=(const MyFontPanelMac&) = delete;

private:
    FontPanelMac* controller_;  // owned
};

#endif

// The property bar of the text tool: the active text layer's text (an edit box), font, alignment, font and
// edge colours, relief style and letter spacing, and buttons that open the advanced-features and path
// panels. A format the drawing view sends is shown without being written back.
#ifndef QUELLANE_EDITOR_TEXTBAR_H
#define QUELLANE_EDITOR_TEXTBAR_H

#include <string>

#include "editor/CIBar.h"
#include "editor/LineLayout.h"
#include "engine/gui/CCEditBoxImpl.h"

class CCMyControlSlider;
class MyColorPanelMac;
class MyFontPanelMac;
class DrawViewInterface;
struct DRAWING_TEXT_FORMAT;
namespace stage2d {
class CCDictionary;
class CCLabelTTF;
class CCString;
namespace extension {
class CCControlButton;
class CCEditBox;
}  // namespace extension
}  // namespace stage2d

class TextBar : public CIBar, public stage2d::extension::CCEditBoxDelegate {
public:
    static TextBar* create();  // autoreleased
    ~TextBar() override;
    bool init() override;

    void setContentSize(const stage2d::CCSize& size) override;
    void initUI(float width, float height);
    void SetView(DrawViewInterface* view) { m_pDrawView = view; }
    // Shows or hides the bar with its edit box, whose text field lives outside the node tree.
    void setTextBarVisible(bool visible);

    void openFontPanel(stage2d::CCObject* sender = nullptr, unsigned int event = 0);
    void openColorPanel(stage2d::CCObject* sender, unsigned int event);
    void setTextAlignment(stage2d::CCObject* sender, unsigned int event);
    void setTextStyle(stage2d::CCObject* sender, unsigned int event);
    void setTextSpacing(stage2d::CCObject* sender, unsigned int event);
    void openAdvancedFeaturesPanel(stage2d::CCObject* sender, unsigned int event);
    void setTextPointBezirPath(stage2d::CCObject* sender, unsigned int event);

    // Observers (bound by the main view).
    void setFontColor(stage2d::CCObject* colour);
    void setEdgeColor(stage2d::CCObject* colour);
    void setText(stage2d::CCObject* text);
    void setDrawingFormat(stage2d::CCObject* format);
    void setCanBePostNotification(float dt = 0);
    bool canBePostNotification() const { return m_bCanBePostNotification; }

    void editBoxEditingDidBegin(stage2d::extension::CCEditBox* box) override;
    void editBoxEditingDidEnd(stage2d::extension::CCEditBox* box) override;
    void editBoxTextChanged(stage2d::extension::CCEditBox* box, const std::string& text) override;
    void editBoxReturn(stage2d::extension::CCEditBox* box) override;

    stage2d::extension::CCEditBox* getEditBox() const { return editBox_; }

private:
    stage2d::extension::CCControlButton* button(int tag) const;
    // Reads the active layer's format, lets change alter it and writes it back; nothing without a view.
    template <typename Change>
    void write(bool record, Change change);
    void colour(stage2d::CCObject* object, int tag, bool font);

    bool ready_ = false;
    DrawViewInterface* m_pDrawView = nullptr;
    MyFontPanelMac* m_pFontPanel = nullptr;    // owned
    MyColorPanelMac* m_pColorPanel = nullptr;  // owned
    bool m_bCanBePostNotification = true;
    stage2d::extension::CCEditBox* editBox_ = nullptr;  // child
    bool built_ = false;
    LineLayout line_;  // every control, on the centre line
};

#endif

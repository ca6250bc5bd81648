// The property bar of the transform tool: the rotation angle of the active layer as a slider and a number
// field that follow each other, and buttons that apply or cancel the pending transform.
#ifndef QUELLANE_EDITOR_TRANSFORMBAR_H
#define QUELLANE_EDITOR_TRANSFORMBAR_H

#include <string>

#include "editor/CIBar.h"
#include "engine/gui/CCEditBoxImpl.h"

class DrawViewInterface;
namespace stage2d {
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
class CCControlSlider;
class CCEditBox;
}  // namespace extension
}  // namespace stage2d

class TransformBar : public CIBar, public stage2d::extension::CCEditBoxDelegate {
public:
    static TransformBar* create();  // autoreleased
    ~TransformBar() override;
    bool init() override;

    void setContentSize(const stage2d::CCSize& size) override;
    // The edit box's text field lives outside the node tree: it is shown and hidden with the bar.
    void setVisible(bool visible) override;
    void initUI(float width, float height);
    void SetView(DrawViewInterface* view) { m_pDrawView = view; }

    void sliderValueChanged(stage2d::CCObject* sender, unsigned int event);
    void applyTransform(stage2d::CCObject* sender, unsigned int event);
    void cancelTransform(stage2d::CCObject* sender, unsigned int event);
    void showTransfromController(stage2d::CCObject* sender, unsigned int event);
    // Observer of "notificationSetTransformBar": back to 0.
    void setUIValue(stage2d::CCObject* object = nullptr);

    void editBoxEditingDidBegin(stage2d::extension::CCEditBox* box) override;
    void editBoxEditingDidEnd(stage2d::extension::CCEditBox* box) override;
    void editBoxTextChanged(stage2d::extension::CCEditBox* box, const std::string& text) override;
    void editBoxReturn(stage2d::extension::CCEditBox* box) override;

    // The typed angle: a number that is not finite (or no number) is 0.
    static float angleFromText(const std::string& text);

    stage2d::extension::CCControlSlider* getAngleSlider() const { return m_pAngleSlider; }
    stage2d::extension::CCEditBox* getAngleEditBox() const { return m_pAngleEditBox; }
    // What the bar last wrote into the box.
    const std::string& getShownAngle() const { return shown_; }

private:
    void showAngle();

    bool ready_ = false;
    DrawViewInterface* m_pDrawView = nullptr;
    bool m_bShowController = false;
    stage2d::extension::CCControlSlider* m_pAngleSlider = nullptr;
    stage2d::extension::CCEditBox* m_pAngleEditBox = nullptr;
    stage2d::CCSprite* icon_ = nullptr;  // children
    stage2d::CCLabelTTF* label_ = nullptr;
    stage2d::extension::CCControlButton* apply_ = nullptr;
    stage2d::extension::CCControlButton* cancel_ = nullptr;
    std::string shown_ = "0.0";
    bool typing_ = false;  // the slider follows a typed angle: the box is the user's until editing ends
};

#endif

// A push button: a title label centred on a nine-slice background, both kept per control state and swapped
// when the state changes (a state without an entry shows normal's). By default the background hugs the
// title with margins and the button zooms to 1.1 while pressed.
#ifndef QUELLANE_ENGINE_GUI_CCCONTROLBUTTON_H
#define QUELLANE_ENGINE_GUI_CCCONTROLBUTTON_H

#include <string>

#include "engine/gui/CCControl.h"
#include "engine/render/ccTypes.h"

namespace stage2d {

class CCString;
class CCSpriteFrame;

namespace extension {

class CCScale9Sprite;

// A colour that can sit in a dictionary.
class CCColor3bObject : public CCObject {
public:
    explicit CCColor3bObject(ccColor3B s_value) : value(s_value) {}
    ccColor3B value;
};

class CCControlButton : public CCControl {
public:
    // The tag of the zoom the button runs on itself.
    static constexpr unsigned int kZoomActionTag = 0xCCCB0001u;

    static CCControlButton* create();
    // Null when the label is not a label or the background is missing.
    static CCControlButton* create(CCNode* label, CCScale9Sprite* backgroundSprite);
    static CCControlButton* create(std::string title, const char* fontName, float fontSize);
    static CCControlButton* create(CCScale9Sprite* sprite);

    CCControlButton();
    ~CCControlButton() override;

    bool init() override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    GLubyte getOpacity() override;
    void setOpacity(GLubyte opacity) override;
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    // Highlighted is state 2, anything else state 1 (also from disabled).
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

    virtual CCString* getCurrentTitle() const { return m_currentTitle; }
    virtual const ccColor3B& getCurrentTitleColor() const { return m_currentTitleColor; }
    virtual CCNode* getTitleLabel() const { return m_titleLabel; }
    virtual void setTitleLabel(CCNode* label);
    virtual CCScale9Sprite* getBackgroundSprite() const { return m_backgroundSprite; }
    virtual void setBackgroundSprite(CCScale9Sprite* sprite);
    virtual const CCSize& getPreferredSize() const { return m_preferredSize; }
    // (0, 0) makes the background hug the title; any other size goes to every background.
    virtual void setPreferredSize(CCSize size);
    virtual bool getZoomOnTouchDown() const { return m_zoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool zoom) { m_zoomOnTouchDown = zoom; }
    virtual const CCPoint& getLabelAnchorPoint() const { return m_labelAnchorPoint; }
    virtual void setLabelAnchorPoint(CCPoint anchor);
    virtual CCDictionary* getTitleDispatchTable() const { return m_titleDispatchTable; }
    virtual void setTitleDispatchTable(CCDictionary* table);
    virtual CCDictionary* getTitleColorDispatchTable() const { return m_titleColorDispatchTable; }
    virtual void setTitleColorDispatchTable(CCDictionary* table);
    virtual CCDictionary* getTitleLabelDispatchTable() const { return m_titleLabelDispatchTable; }
    virtual void setTitleLabelDispatchTable(CCDictionary* table);
    virtual CCDictionary* getBackgroundSpriteDispatchTable() const { return m_backgroundSpriteDispatchTable; }
    virtual void setBackgroundSpriteDispatchTable(CCDictionary* table);
    virtual int getVerticalMargin() const { return m_marginV; }
    virtual int getHorizontalOrigin() const { return m_marginH; }
    virtual void setMargins(int marginH, int marginV);
    // False when the node is not a label with colour, or the background is missing.
    virtual bool initWithLabelAndBackgroundSprite(CCNode* label, CCScale9Sprite* backgroundSprite);
    virtual bool initWithTitleAndFontNameAndFontSize(std::string title, const char* fontName, float fontSize);
    virtual bool initWithBackgroundSprite(CCScale9Sprite* sprite);
    virtual CCString* getTitleForState(CCControlState state);
    virtual void setTitleForState(CCString* title, CCControlState state);
    virtual const ccColor3B getTitleColorForState(CCControlState state);
    virtual void setTitleColorForState(ccColor3B color, CCControlState state);
    virtual CCNode* getTitleLabelForState(CCControlState state);
    virtual void setTitleLabelForState(CCNode* label, CCControlState state);
    virtual void setTitleTTFForState(const char* fntFile, CCControlState state);
    virtual const char* getTitleTTFForState(CCControlState state);
    virtual void setTitleTTFSizeForState(float size, CCControlState state);
    virtual float getTitleTTFSizeForState(CCControlState state);
    virtual void setTitleBMFontForState(const char* fntFile, CCControlState state);
    virtual const char* getTitleBMFontForState(CCControlState state);
    virtual CCScale9Sprite* getBackgroundSpriteForState(CCControlState state);
    virtual void setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state);
    virtual void setBackgroundSpriteFrameForState(CCSpriteFrame* spriteFrame, CCControlState state);

    bool getAdjustBackgroundImage() const { return m_doesAdjustBackgroundImage; }
    void setAdjustBackgroundImage(bool adjust);
    bool isPushed() const { return m_isPushed; }

protected:
    CCString* m_currentTitle = nullptr;
    ccColor3B m_currentTitleColor = {255, 255, 255};
    bool m_doesAdjustBackgroundImage = false;
    CCNode* m_titleLabel = nullptr;
    CCScale9Sprite* m_backgroundSprite = nullptr;
    CCSize m_preferredSize;
    bool m_zoomOnTouchDown = false;
    CCPoint m_labelAnchorPoint;
    bool m_isPushed = false;
    bool m_bParentInited = false;
    CCDictionary* m_titleDispatchTable = nullptr;
    CCDictionary* m_titleColorDispatchTable = nullptr;
    CCDictionary* m_titleLabelDispatchTable = nullptr;
    CCDictionary* m_backgroundSpriteDispatchTable = nullptr;
    int m_marginV = 2;
    int m_marginH = 8;
};

}  // namespace extension
}  // namespace stage2d

#endif

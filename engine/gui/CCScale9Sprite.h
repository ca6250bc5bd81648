// One image region stretched to any size without distorting its borders: four cap-inset lines cut it into
// nine slices; the corners keep their size, the edges stretch along one axis, the centre along both. All nine
// are sprites of one batch node, so the whole draws in one call.
#ifndef QUELLANE_ENGINE_GUI_CCSCALE9SPRITE_H
#define QUELLANE_ENGINE_GUI_CCSCALE9SPRITE_H

#include "engine/scene/CCNodeRGBA.h"

namespace stage2d {

class CCSprite;
class CCSpriteBatchNode;
class CCSpriteFrame;

namespace extension {

class CCScale9Sprite : public CCNodeRGBA {
public:
    // A rectangle argument equal to CCRectZero is not given: the whole texture, or the middle-third insets.
    static CCScale9Sprite* create();
    static CCScale9Sprite* create(const char* file, CCRect rect, CCRect capInsets);
    static CCScale9Sprite* create(const char* file, CCRect rect);
    static CCScale9Sprite* create(CCRect capInsets, const char* file);
    static CCScale9Sprite* create(const char* file);
    static CCScale9Sprite* createWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets);
    static CCScale9Sprite* createWithSpriteFrame(CCSpriteFrame* spriteFrame);
    static CCScale9Sprite* createWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets);
    static CCScale9Sprite* createWithSpriteFrameName(const char* spriteFrameName);

    CCScale9Sprite();
    ~CCScale9Sprite() override;

    bool init() override;
    void setContentSize(const CCSize& size) override;
    void visit() override;
    void setOpacity(GLubyte opacity) override;
    void setColor(const ccColor3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }

    virtual CCSize getOriginalSize() const { return m_originalSize; }
    virtual CCSize getPreferredSize() const { return m_preferredSize; }
    virtual void setPreferredSize(CCSize size);
    virtual CCRect getCapInsets() const { return m_capInsets; }
    // Rebuilds the slices and keeps the current content size, colour and opacity.
    virtual void setCapInsets(CCRect capInsets);
    virtual float getInsetLeft() const { return m_insetLeft; }
    virtual void setInsetLeft(float value);
    virtual float getInsetTop() const { return m_insetTop; }
    virtual void setInsetTop(float value);
    virtual float getInsetRight() const { return m_insetRight; }
    virtual void setInsetRight(float value);
    virtual float getInsetBottom() const { return m_insetBottom; }
    virtual void setInsetBottom(float value);

    virtual bool initWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, bool rotated, CCRect capInsets);
    virtual bool initWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, CCRect capInsets);
    virtual bool initWithFile(const char* file, CCRect rect, CCRect capInsets);
    virtual bool initWithFile(const char* file, CCRect rect);
    virtual bool initWithFile(CCRect capInsets, const char* file);
    virtual bool initWithFile(const char* file);
    virtual bool initWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets);
    virtual bool initWithSpriteFrame(CCSpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName);
    // Cuts the region into the nine slices again. Insets reaching beyond the region are held inside it.
    virtual bool updateWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, bool rotated, CCRect capInsets);
    virtual void setSpriteFrame(CCSpriteFrame* spriteFrame);

    // Another nine-slice sprite of the same image region with other insets; null on failure.
    CCScale9Sprite* resizableSpriteWithCapInsets(CCRect capInsets);

    CCSprite* getCentreSprite() const { return m_centre; }

protected:
    void updateCapInset();
    void updatePositions();
    // Applies a colour or opacity step to every slice.
    template <typename Apply>
    void forEachSlice(Apply apply);

    CCSize m_originalSize;
    CCSize m_preferredSize;
    CCRect m_capInsets;
    float m_insetLeft = 0.0f;
    float m_insetTop = 0.0f;
    float m_insetRight = 0.0f;
    float m_insetBottom = 0.0f;
    bool m_bSpritesGenerated = false;
    CCRect m_spriteRect;
    bool m_bSpriteFrameRotated = false;
    CCRect m_capInsetsInternal;
    bool m_positionsAreDirty = false;
    CCSpriteBatchNode* m_scale9Image = nullptr;
    CCSprite* m_topLeft = nullptr;
    CCSprite* m_top = nullptr;
    CCSprite* m_topRight = nullptr;
    CCSprite* m_left = nullptr;
    CCSprite* m_centre = nullptr;
    CCSprite* m_right = nullptr;
    CCSprite* m_bottomLeft = nullptr;
    CCSprite* m_bottom = nullptr;
    CCSprite* m_bottomRight = nullptr;
    bool m_bIsOpacityModifyRGB = false;
};

}  // namespace extension
}  // namespace stage2d

#endif

// Draws many sprites of one texture with one draw call: their quads live in one texture atlas, kept in the
// drawing order of the sprite tree (a parent's quad between its children of negative and of non-negative z),
// re-sorted lazily once per visit after children were added or reordered.
#ifndef QUELLANE_ENGINE_RENDER_CCSPRITEBATCHNODE_H
#define QUELLANE_ENGINE_RENDER_CCSPRITEBATCHNODE_H

#include "engine/foundation/CCArray.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"

namespace stage2d {

class CCSprite;
class CCTexture2D;
class CCTextureAtlas;

class CCSpriteBatchNode : public CCNode, public CCTextureProtocol {
public:
    static constexpr unsigned int kDefaultCapacity = 29;

    static CCSpriteBatchNode* createWithTexture(CCTexture2D* texture, unsigned int capacity = kDefaultCapacity);
    static CCSpriteBatchNode* create(const char* fileImage, unsigned int capacity = kDefaultCapacity);

    CCSpriteBatchNode();
    ~CCSpriteBatchNode() override;

    bool init() override;
    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);
    bool initWithFile(const char* fileImage, unsigned int capacity);

    CCTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* atlas);
    CCArray* getDescendants() { return m_pobDescendants; }

    CCTexture2D* getTexture() override;
    void setTexture(CCTexture2D* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override;
    ccBlendFunc getBlendFunc() override { return m_blendFunc; }

    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    // Refuses (with a log line) a child that is not a sprite of this texture, or a subtree the atlas has no
    // room for.
    void addChild(CCNode* child, int zOrder, int tag) override;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeChildAtIndex(unsigned int index, bool cleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(CCNode* child, int zOrder) override;
    void sortAllChildren() override;
    void visit() override;
    void draw() override;

    // True when the sprite draws from this batch's texture and its whole subtree fits into the atlas.
    bool acceptsChild(CCSprite* sprite);
    // Puts a sprite and its sprite subtree into the atlas at the end; false (nothing changed) when the
    // atlas cannot hold them.
    bool appendChild(CCSprite* sprite);
    bool insertChild(CCSprite* sprite, unsigned int index);
    void removeSpriteFromAtlas(CCSprite* sprite);
    void reorderBatch(bool reorder) { m_bReorderChildDirty = reorder; }

    // Grows the atlas by about a third, up to what 16-bit indices address; false when it cannot grow.
    bool increaseAtlasCapacity();
    // parent is a sprite of the batch, or the batch itself.
    unsigned int rebuildIndexInOrder(CCNode* parent, unsigned int index);
    unsigned int highestAtlasIndexInChild(CCSprite* sprite);
    unsigned int lowestAtlasIndexInChild(CCSprite* sprite);
    unsigned int atlasIndexForChild(CCSprite* sprite, int z);

    // Quad-only: the sprite's quad goes into the atlas, but the sprite joins neither children nor
    // descendants. Refused (logged) when the atlas cannot make room.
    void insertQuadFromSprite(CCSprite* sprite, unsigned int index);
    void updateQuadFromSprite(CCSprite* sprite, unsigned int index);
    CCSpriteBatchNode* addSpriteWithoutQuad(CCSprite* child, unsigned int z, int tag);

protected:
    void updateBlendFunc();
    void updateAtlasIndex(CCSprite* sprite, int* currentIndex);
    void swap(int oldIndex, int newIndex);
    // Makes room for a quad at index; false when the atlas cannot grow that far.
    bool makeRoomFor(unsigned int index);

    CCTextureAtlas* m_pobTextureAtlas = nullptr;
    ccBlendFunc m_blendFunc = {1, 0x0303};
    CCArray* m_pobDescendants = nullptr;
};

}  // namespace stage2d

#endif

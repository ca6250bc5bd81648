/*
 * Draws many sprites that share one texture with a single atlas draw, instead of one draw call per
 * sprite. Added sprites, nested ones included, are flattened into a descendants array that runs
 * parallel to the atlas quads: slot i of both belongs to the sprite whose atlas index is i, and
 * code that moves one must move the other. Adding appends at the end and marks the order dirty;
 * visit() then sorts by z and swaps slots into drawing order before draw() refreshes the quads and
 * submits them. One of the initWith methods must run first, since the rest uses the atlas and the
 * array unchecked.
 */
#include "engine/render/CCSpriteBatchNode.h"

#include <algorithm>

#include "engine/platform/CCCommon.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCGrid.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/render/ccGLStateCache.h"
#include "kits/km/km.h"

namespace stage2d {

namespace {

// The cast is unchecked, so the array must hold nothing but sprites; acceptsChild() turns away
// subtrees that contain other nodes.
CCSprite* spriteAt(CCArray* array, unsigned int index) { return static_cast<CCSprite*>(array->objectAtIndex(index)); }

// A node's children array may be null until it gets a child, so loops go through this count before
// touching the array.
unsigned int childCount(CCNode* node) { return node->getChildren() != nullptr ? node->getChildren()->count() : 0; }

// The sprite and every sprite below it; -1 when a node of the subtree is not a sprite.
long subtreeSize(CCSprite* sprite) {
    // Counts one quad per sprite: a sprite with two childless sprite children gives 3. A single
    // non-sprite makes -1 travel straight up through the recursion.
    long size = 1;
    for (unsigned int i = 0; i < childCount(sprite); ++i) {
        CCSprite* child = dynamic_cast<CCSprite*>(sprite->getChildren()->objectAtIndex(i));
        const long childSize = child != nullptr ? subtreeSize(child) : -1;
        if (childSize < 0) {
            return -1;
        }
        size += childSize;
    }
    return size;
}

// Every sprite of the subtree draws from the texture (the same object, or the same GL texture).
bool drawsTexture(CCSprite* sprite, CCTexture2D* texture) {
    CCTexture2D* own = sprite->getTexture();
    // Two texture objects can wrap the same GL texture, so differing pointers still match when the
    // GL names are equal. The names are compared only once both pointers are known to be non-null.
    if (own != texture && (own == nullptr || texture == nullptr || own->getName() != texture->getName())) {
        return false;
    }
    for (unsigned int i = 0; i < childCount(sprite); ++i) {
        // This unchecked cast relies on subtreeSize() having already found the whole subtree to be
        // sprites.
        if (!drawsTexture(static_cast<CCSprite*>(sprite->getChildren()->objectAtIndex(i)), texture)) {
            return false;
        }
    }
    return true;
}

}  // namespace

CCSpriteBatchNode* CCSpriteBatchNode::createWithTexture(CCTexture2D* texture, unsigned int capacity) {
    CCSpriteBatchNode* batchNode = new CCSpriteBatchNode();
    batchNode->initWithTexture(texture, capacity);
    batchNode->autorelease();
    return batchNode;
}

CCSpriteBatchNode* CCSpriteBatchNode::create(const char* fileImage, unsigned int capacity) {
    CCSpriteBatchNode* batchNode = new CCSpriteBatchNode();
    batchNode->initWithFile(fileImage, capacity);
    batchNode->autorelease();
    return batchNode;
}

CCSpriteBatchNode::CCSpriteBatchNode() = default;

CCSpriteBatchNode::~CCSpriteBatchNode() {
    if (m_pobTextureAtlas != nullptr) {
        m_pobTextureAtlas->release();
    }
    if (m_pobDescendants != nullptr) {
        m_pobDescendants->release();
    }
}

bool CCSpriteBatchNode::init() {
    CCTexture2D* texture = new CCTexture2D();
    texture->autorelease();
    // Capacity 0 makes initWithTexture() fall back to kDefaultCapacity.
    return initWithTexture(texture, 0);
}

bool CCSpriteBatchNode::initWithFile(const char* fileImage, unsigned int capacity) {
    return initWithTexture(CCTextureCache::sharedTextureCache()->addImage(fileImage), capacity);
}

bool CCSpriteBatchNode::initWithTexture(CCTexture2D* texture, unsigned int capacity) {
    // This must come before updateBlendFunc() below, which only ever replaces the value with
    // straight alpha and leaves it alone for a premultiplied texture.
    m_blendFunc = kCCBlendFuncPremultiplied;
    // Initialising again is allowed: the atlas, the children array and the descendants array are
    // each released before being replaced.
    if (m_pobTextureAtlas != nullptr) {
        m_pobTextureAtlas->release();
    }
    m_pobTextureAtlas = new CCTextureAtlas();
    if (capacity == 0) {
        capacity = kDefaultCapacity;
    }
    // A larger request is cut to the most quads one atlas may have, the same ceiling that
    // acceptsChild() and increaseAtlasCapacity() apply.
    capacity = std::min(capacity, CCTextureAtlas::kMaxQuads);
    m_pobTextureAtlas->initWithTexture(texture, capacity);
    updateBlendFunc();
    if (m_pChildren != nullptr) {
        m_pChildren->release();
    }
    m_pChildren = new CCArray();
    m_pChildren->initWithCapacity(capacity);
    if (m_pobDescendants != nullptr) {
        m_pobDescendants->release();
    }
    m_pobDescendants = new CCArray();
    m_pobDescendants->initWithCapacity(capacity);
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

void CCSpriteBatchNode::setTextureAtlas(CCTextureAtlas* atlas) {
    // Setting the current atlas again leaves its reference count untouched. For a new one, the
    // retain comes before the old atlas is released, and the destructor gives that reference back.
    if (atlas == m_pobTextureAtlas) {
        return;
    }
    if (atlas != nullptr) {
        atlas->retain();
    }
    if (m_pobTextureAtlas != nullptr) {
        m_pobTextureAtlas->release();
    }
    m_pobTextureAtlas = atlas;
}

// The atlas is the one place the texture is kept, so batch and quads cannot disagree about it.
CCTexture2D* CCSpriteBatchNode::getTexture() { return m_pobTextureAtlas->getTexture(); }

void CCSpriteBatchNode::setBlendFunc(ccBlendFunc blendFunc) {
    m_blendFunc = blendFunc;
    // The stored blend function reaches GL in draw(), so a new frame is requested for the change
    // to show.
    CCDirector::requestRedraw();
}

void CCSpriteBatchNode::setTexture(CCTexture2D* texture) {
    m_pobTextureAtlas->setTexture(texture);
    updateBlendFunc();
}

void CCSpriteBatchNode::updateBlendFunc() {
    CCTexture2D* texture = m_pobTextureAtlas->getTexture();
    // A null texture, as when an image fails to load, is treated like one without premultiplied
    // alpha.
    if (texture == nullptr || !texture->hasPremultipliedAlpha()) {
        m_blendFunc = kCCBlendFuncStraightAlpha;
    }
}

// ---- children ----

bool CCSpriteBatchNode::acceptsChild(CCSprite* sprite) {
    if (sprite == nullptr) {
        CCLog("CCSpriteBatchNode: only sprites can be drawn by a batch node");
        return false;
    }
    // The size check has to come first: a negative size short-circuits the condition, so
    // drawsTexture() never casts a node that is not a sprite.
    const long size = subtreeSize(sprite);
    if (size < 0 || !drawsTexture(sprite, getTexture())) {
        CCLog("CCSpriteBatchNode: a child must be a sprite of the batch node's texture");
        return false;
    }
    // The whole subtree is counted before anything is added, so a sprite with nine descendants
    // needs ten free quads under the limit, not one.
    if (m_pobTextureAtlas->getTotalQuads() + static_cast<unsigned long>(size) > CCTextureAtlas::kMaxQuads) {
        CCLog("CCSpriteBatchNode: the batch is full (%u sprites); the sprite is not added", CCTextureAtlas::kMaxQuads);
        return false;
    }
    return true;
}

void CCSpriteBatchNode::addChild(CCNode* child) { CCNode::addChild(child); }

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder) { CCNode::addChild(child, zOrder); }

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder, int tag) {
    if (child == nullptr) {
        return;
    }
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    if (!acceptsChild(sprite)) {
        return;
    }
    // The child joins the node tree first, then appendChild() gives it and its descendants their
    // quads. A refused child has already returned, leaving tree and atlas unchanged.
    CCNode::addChild(child, zOrder, tag);
    appendChild(sprite);
}

bool CCSpriteBatchNode::makeRoomFor(unsigned int index) {
    // Two conditions must hold before a quad goes in: the index lies inside the capacity, and at
    // least one quad is unused. One growth step may not reach a distant index, hence the loop,
    // which ends with false once the atlas can grow no further.
    while (index >= m_pobTextureAtlas->getCapacity() ||
           m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity()) {
            CCLog("CCSpriteBatchNode: the atlas cannot hold quad %u; the sprite is not added", index);
            return false;
        }
    }
    return true;
}

bool CCSpriteBatchNode::appendChild(CCSprite* sprite) {
    // Appending ignores z order: a parent lands before its children even when their z is negative.
    // The flag makes sortAllChildren() put the slots right before the next draw.
    m_bReorderChildDirty = true;
    if (!makeRoomFor(m_pobTextureAtlas->getTotalQuads())) {
        return false;
    }
    sprite->setBatchNode(this);
    // The quad copied in below is the sprite's current one, not yet placed for this batch; the
    // dirty mark has it recomputed when draw() calls updateTransform().
    sprite->setDirty(true);
    m_pobDescendants->addObject(sprite);
    const unsigned int index = m_pobDescendants->count() - 1;
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    for (unsigned int i = 0; i < childCount(sprite); ++i) {
        if (!appendChild(spriteAt(sprite->getChildren(), i))) {
            return false;
        }
    }
    return true;
}

bool CCSpriteBatchNode::insertChild(CCSprite* sprite, unsigned int index) {
    // An index past the end is pulled back to the end, so array and quads stay without gaps.
    index = std::min(index, m_pobDescendants->count());
    if (!makeRoomFor(m_pobTextureAtlas->getTotalQuads())) {
        return false;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    m_pobDescendants->insertObject(sprite, index);
    // The sprites behind the new one moved up a slot in both the array and the atlas, so their
    // stored indices follow.
    for (unsigned int i = index + 1; i < m_pobDescendants->count(); ++i) {
        CCSprite* after = spriteAt(m_pobDescendants, i);
        after->setAtlasIndex(after->getAtlasIndex() + 1);
    }
    for (unsigned int i = 0; i < childCount(sprite); ++i) {
        CCSprite* child = spriteAt(sprite->getChildren(), i);
        // The position is worked out afresh for each child because earlier inserts shift indices.
        // With the sprite at 5, a first child of z -1 takes 5 and pushes the sprite to 6; a next
        // child of z 1 then goes to 7.
        if (!insertChild(child, atlasIndexForChild(child, child->getZOrder()))) {
            return false;
        }
    }
    return true;
}

void CCSpriteBatchNode::removeSpriteFromAtlas(CCSprite* sprite) {
    // The quad leaves the atlas and the sprite leaves the array, then later sprites step down one
    // index. Children are removed afterwards by their updated indices: with a sprite at 2 and its
    // child at 3, the child is at 2 by the time its turn comes.
    const unsigned int atlasIndex = sprite->getAtlasIndex();
    if (atlasIndex < m_pobTextureAtlas->getTotalQuads()) {
        m_pobTextureAtlas->removeQuadAtIndex(atlasIndex);
    }
    sprite->setBatchNode(nullptr);
    const unsigned int position = m_pobDescendants->indexOfObject(sprite);
    if (position != CC_INVALID_INDEX) {
        m_pobDescendants->removeObjectAtIndex(position);
        for (unsigned int i = position; i < m_pobDescendants->count(); ++i) {
            CCSprite* after = spriteAt(m_pobDescendants, i);
            after->setAtlasIndex(after->getAtlasIndex() - 1);
        }
    }
    for (unsigned int i = 0; i < childCount(sprite); ++i) {
        removeSpriteFromAtlas(spriteAt(sprite->getChildren(), i));
    }
}

void CCSpriteBatchNode::removeChild(CCNode* child, bool cleanup) {
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    if (sprite == nullptr) {
        return;
    }
    // The atlas goes first because this walks the sprite and its children, while the base call may
    // drop the last reference to them.
    removeSpriteFromAtlas(sprite);
    CCNode::removeChild(child, cleanup);
}

void CCSpriteBatchNode::removeChildAtIndex(unsigned int index, bool cleanup) {
    if (m_pChildren != nullptr && index < m_pChildren->count()) {
        removeChild(static_cast<CCNode*>(m_pChildren->objectAtIndex(index)), cleanup);
    }
}

void CCSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Walks the descendants rather than the children so that nested sprites are detached too. The
    // array is emptied only after the base class has finished, and the quads go in one call
    // instead of one by one.
    for (unsigned int i = 0; i < m_pobDescendants->count(); ++i) {
        spriteAt(m_pobDescendants, i)->setBatchNode(nullptr);
    }
    CCNode::removeAllChildrenWithCleanup(cleanup);
    m_pobDescendants->removeAllObjects();
    m_pobTextureAtlas->removeAllQuads();
}

void CCSpriteBatchNode::reorderChild(CCNode* child, int zOrder) {
    // An unchanged z returns early, so the sprite keeps its place among siblings of equal z.
    if (child == nullptr || zOrder == child->getZOrder()) {
        return;
    }
    CCNode::reorderChild(child, zOrder);
}

// ---- ordering ----

void CCSpriteBatchNode::sortAllChildren() {
    if (!m_bReorderChildDirty) {
        return;
    }
    CCNode::sortAllChildren();
    const unsigned int count = childCount(this);
    // Every level must be sorted before indices are handed out, because updateAtlasIndex() reads
    // the z order from the array order.
    for (unsigned int i = 0; i < count; ++i) {
        static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->sortAllChildren();
    }
    int index = 0;
    for (unsigned int i = 0; i < count; ++i) {
        updateAtlasIndex(spriteAt(m_pChildren, i), &index);
    }
    m_bReorderChildDirty = false;
}

// Hands out slots in drawing order: children with negative z, the sprite itself, then the other
// children. Slots below currentIndex are final, so each swap only exchanges with a later slot.
// Example: A in slot 0 has child B of z -1 in slot 1. B is placed first and swaps into 0, which
// moves A to 1; A is then placed at 1 without a swap.
void CCSpriteBatchNode::updateAtlasIndex(CCSprite* sprite, int* currentIndex) {
    bool placed = false;
    auto place = [&]() {
        // Read at placing time, not on entry, because placing a child may already have swapped
        // this sprite elsewhere.
        const unsigned int oldIndex = sprite->getAtlasIndex();
        sprite->setAtlasIndex(static_cast<unsigned int>(*currentIndex));
        sprite->setOrderOfArrival(0);
        if (oldIndex != static_cast<unsigned int>(*currentIndex)) {
            swap(static_cast<int>(oldIndex), *currentIndex);
        }
        ++*currentIndex;
        placed = true;
    };
    const unsigned int count = childCount(sprite);
    if (count == 0) {
        place();
        return;
    }
    CCArray* children = sprite->getChildren();
    // The children are sorted, so a first child with z of 0 or more means none belongs behind the
    // sprite.
    if (spriteAt(children, 0)->getZOrder() >= 0) {
        place();
    }
    for (unsigned int i = 0; i < count; ++i) {
        CCSprite* child = spriteAt(children, i);
        if (!placed && child->getZOrder() >= 0) {
            place();
        }
        updateAtlasIndex(child, currentIndex);
    }
    // Reached unplaced when every child has negative z; the sprite then draws on top of them.
    if (!placed) {
        place();
    }
}

// Exchanges two slots in the array and the atlas together, so a sprite's finished quad travels
// with it. Only the displaced sprite gets its index here; the caller has already set the index of
// the one moving to newIndex. An index out of range changes nothing.
void CCSpriteBatchNode::swap(int oldIndex, int newIndex) {
    const int count = static_cast<int>(m_pobDescendants->count());
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count) {
        return;
    }
    // Writing the raw array skips retain and release, which is right because both sprites stay in
    // it.
    CCObject** sprites = m_pobDescendants->data->arr;
    ccV3F_C4B_T2F_Quad* quads = m_pobTextureAtlas->getQuads();
    CCObject* keptSprite = sprites[oldIndex];
    const ccV3F_C4B_T2F_Quad keptQuad = quads[oldIndex];
    static_cast<CCSprite*>(sprites[newIndex])->setAtlasIndex(static_cast<unsigned int>(oldIndex));
    sprites[oldIndex] = sprites[newIndex];
    quads[oldIndex] = quads[newIndex];
    sprites[newIndex] = keptSprite;
    quads[newIndex] = keptQuad;
}

// Numbers a subtree in drawing order and returns the next free index. Starting at 0, a sprite with
// children of z -1 and z 1 gives the first child 0, itself 1 and the second child 2. It rewrites
// indices only; quads and descendants stay where they are.
unsigned int CCSpriteBatchNode::rebuildIndexInOrder(CCNode* parent, unsigned int index) {
    CCArray* children = parent->getChildren();
    const unsigned int count = childCount(parent);
    for (unsigned int i = 0; i < count; ++i) {
        CCSprite* child = spriteAt(children, i);
        if (child->getZOrder() < 0) {
            index = rebuildIndexInOrder(child, index);
        }
    }
    // The batch node has no quad of its own and so uses up no index.
    if (parent != this) {
        static_cast<CCSprite*>(parent)->setAtlasIndex(index);
        ++index;
    }
    for (unsigned int i = 0; i < count; ++i) {
        CCSprite* child = spriteAt(children, i);
        if (child->getZOrder() >= 0) {
            index = rebuildIndexInOrder(child, index);
        }
    }
    return index;
}

// Follows the last child at each level down to a childless sprite, so children must already be in
// z order. The counterpart below follows the first child.
unsigned int CCSpriteBatchNode::highestAtlasIndexInChild(CCSprite* sprite) {
    const unsigned int count = childCount(sprite);
    return count == 0 ? sprite->getAtlasIndex() : highestAtlasIndexInChild(spriteAt(sprite->getChildren(), count - 1));
}

unsigned int CCSpriteBatchNode::lowestAtlasIndexInChild(CCSprite* sprite) {
    return childCount(sprite) == 0 ? sprite->getAtlasIndex()
                                   : lowestAtlasIndexInChild(spriteAt(sprite->getChildren(), 0));
}

// Finds the slot for a sprite from its previous sibling, which must already have its index. The
// batch node's own children go right after the previous sibling's subtree, or to 0 when first.
unsigned int CCSpriteBatchNode::atlasIndexForChild(CCSprite* sprite, int z) {
    CCNode* parent = sprite->getParent();
    CCArray* siblings = parent != nullptr ? parent->getChildren() : nullptr;
    const unsigned int position = siblings != nullptr ? siblings->indexOfObject(sprite) : CC_INVALID_INDEX;
    CCSprite* previous = position > 0 && position != CC_INVALID_INDEX ? spriteAt(siblings, position - 1) : nullptr;
    if (parent == this || parent == nullptr) {
        return previous == nullptr ? 0 : highestAtlasIndexInChild(previous) + 1;
    }
    CCSprite* parentSprite = static_cast<CCSprite*>(parent);
    if (previous == nullptr) {
        // A first child drawn behind its parent takes the parent's own slot, and inserting there
        // pushes the parent up by one.
        return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    }
    // Siblings on the same side of the parent follow one another; a change of side puts the sprite
    // directly after the parent.
    if ((previous->getZOrder() < 0 && z < 0) || (previous->getZOrder() >= 0 && z >= 0)) {
        return highestAtlasIndexInChild(previous) + 1;
    }
    return parentSprite->getAtlasIndex() + 1;
}

bool CCSpriteBatchNode::increaseAtlasCapacity() {
    const unsigned int capacity = m_pobTextureAtlas->getCapacity();
    // Grows by about a third: 29 becomes 40. The added 1 keeps small sizes moving, since 2 * 4 / 3
    // would stay at 2 while 3 * 4 / 3 gives 4. At the maximum the quantity no longer exceeds the
    // capacity and the call fails.
    const unsigned int quantity = std::min((capacity + 1) * 4 / 3, CCTextureAtlas::kMaxQuads);
    if (quantity <= capacity || !m_pobTextureAtlas->resizeCapacity(quantity)) {
        return false;
    }
    return true;
}

// ---- quad-only operations ----

void CCSpriteBatchNode::insertQuadFromSprite(CCSprite* sprite, unsigned int index) {
    if (sprite == nullptr || !makeRoomFor(index)) {
        return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    sprite->setDirty(true);
    // The sprite is in neither the children nor the descendants here, so draw() would not reach
    // it; its quad is computed at once.
    sprite->updateTransform();
}

void CCSpriteBatchNode::updateQuadFromSprite(CCSprite* sprite, unsigned int index) {
    if (sprite == nullptr || !makeRoomFor(index)) {
        return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    // Unlike insertQuadFromSprite(), no quad is inserted: the sprite is pointed at the index and
    // writes its quad there.
    sprite->setDirty(true);
    sprite->updateTransform();
}

CCSpriteBatchNode* CCSpriteBatchNode::addSpriteWithoutQuad(CCSprite* child, unsigned int z, int tag) {
    // Here z serves both as atlas index and as z order. The descendants stay sorted by atlas
    // index, and the new sprite goes ahead of one with an equal index: z 5 into 3, 5, 8 lands at
    // position 1.
    child->setAtlasIndex(z);
    unsigned int position = 0;
    while (position < m_pobDescendants->count() && spriteAt(m_pobDescendants, position)->getAtlasIndex() < z) {
        ++position;
    }
    m_pobDescendants->insertObject(child, position);
    // The base version is named explicitly because this class's own addChild() would append a
    // quad.
    CCNode::addChild(child, static_cast<int>(z), tag);
    reorderBatch(false);
    return this;
}

// ---- drawing ----

void CCSpriteBatchNode::visit() {
    // Returning before the push keeps the matrix stack balanced.
    if (!m_bVisible) {
        return;
    }
    kmGLPushMatrix();
    const bool gridActive = m_pGrid != nullptr && m_pGrid->isActive();
    if (gridActive) {
        m_pGrid->beforeDraw();
        transformAncestors();
    }
    // Sorting must precede draw(), which submits the quads in slot order. The children are not
    // visited themselves; their quads are drawn as part of this node.
    sortAllChildren();
    transform();
    draw();
    if (gridActive) {
        m_pGrid->afterDraw(this);
    }
    kmGLPopMatrix();
    setOrderOfArrival(0);
}

void CCSpriteBatchNode::draw() {
    // With no quads, no GL state is touched.
    if (m_pobTextureAtlas->getTotalQuads() == 0) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    CCGLProgram* program = getShaderProgram();
    program->use();
    program->setUniformsForBuiltins();
    // Sprites must refresh their quads before drawQuads() submits the atlas, or moved ones would
    // show their former place.
    for (unsigned int i = 0; i < childCount(this); ++i) {
        static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->updateTransform();
    }
    ccGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_pobTextureAtlas->drawQuads();
}

}  // namespace stage2d

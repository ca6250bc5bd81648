// What a sprite asks of the batch node that draws it. Until batch nodes exist no sprite is ever batched, and
// these are never reached.
#ifndef QUELLANE_ENGINE_RENDER_CCSPRITEBATCHNODESEAM_H
#define QUELLANE_ENGINE_RENDER_CCSPRITEBATCHNODESEAM_H

namespace stage2d {

class CCSprite;
class CCSpriteBatchNode;
class CCTextureAtlas;

namespace sprite_batch {

CCTextureAtlas* textureAtlasOf(CCSpriteBatchNode* batchNode);
void appendChild(CCSpriteBatchNode* batchNode, CCSprite* sprite);
void reorderBatch(CCSpriteBatchNode* batchNode, bool reorder);
void removeSpriteFromAtlas(CCSpriteBatchNode* batchNode, CCSprite* sprite);

}  // namespace sprite_batch
}  // namespace stage2d

#endif

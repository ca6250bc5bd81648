#include "engine/render/CCSpriteBatchNodeSeam.h"

namespace stage2d {
namespace sprite_batch {

// No batch node class yet: nothing can hand a sprite a batch node, so none of these is called.
CCTextureAtlas* textureAtlasOf(CCSpriteBatchNode*) { return nullptr; }
void appendChild(CCSpriteBatchNode*, CCSprite*) {}
void reorderBatch(CCSpriteBatchNode*, bool) {}
void removeSpriteFromAtlas(CCSpriteBatchNode*, CCSprite*) {}

}  // namespace sprite_batch
}  // namespace stage2d

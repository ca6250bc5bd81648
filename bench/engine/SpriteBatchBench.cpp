// Frame time of N sprites of 16 x 16 from one texture on a 1024 x 768 target, drawn batched (one batch node)
// against separately (each sprite its own draw), static and all moving; glFinish closes every frame. The
// "draws" counter is the draw calls of one frame; n = 0 is the empty frame (clear and finish) for reference.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "EngineBenchSupport.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCSpriteBatchNode.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCNode.h"

namespace {

using namespace stage2d;

void spriteFrames(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool batched = state.range(1) != 0;
    const bool moving = state.range(2) != 0;
    enginebench::GLStage stage(1024, 768);
    {
        std::vector<unsigned char> pixels(16 * 16 * 4, 200);
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 16, 16, CCSize(16, 16));
        CCNode* root = batched ? static_cast<CCNode*>(CCSpriteBatchNode::createWithTexture(texture, count))
                               : CCNode::create();
        root->retain();
        std::vector<CCSprite*> sprites;
        for (int i = 0; i < count; ++i) {
            CCSprite* sprite = CCSprite::createWithTexture(texture);
            sprite->setPosition(CCPoint(static_cast<float>((i * 37) % 1024), static_cast<float>((i * 53) % 768)));
            root->addChild(sprite);
            sprites.push_back(sprite);
        }
        int frame = 0;
        unsigned int draws = 0;
        for (auto _ : state) {
            if (moving) {
                for (int i = 0; i < count; ++i) {
                    const CCPoint& p = sprites[i]->getPosition();
                    sprites[i]->setPosition(CCPoint(std::fmod(p.x + 1.0f, 1024.0f), p.y));
                    sprites[i]->setRotation(static_cast<float>(frame + i));
                }
            }
            const unsigned int before = g_uNumberOfDraws;
            glClear(GL_COLOR_BUFFER_BIT);
            root->visit();
            glFinish();
            draws = g_uNumberOfDraws - before;
            ++frame;
        }
        state.counters["draws"] = draws;
        state.counters["sprites"] = count;
        root->release();
        texture->release();
    }
}

BENCHMARK(spriteFrames)
    ->ArgNames({"n", "batched", "moving"})
    ->ArgsProduct({{0, 100, 1000, 10000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

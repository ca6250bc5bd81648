#pragma once
// The director with a GL view of a 2048 x 2048 display on a current headless context, as the canvas has it:
// the set-up of the document benchmarks that draw.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "document/ContextInfo.h"
#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/platform/CCEGLView.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"
#include "kits/gl/HeadlessContext.h"

namespace docbench {

constexpr int kDisplaySide = 2048;

class HeadlessDisplayFixture : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    if (!context.create() || !context.makeCurrent()) {
      std::fprintf(stderr, "headless GL: %s\n", context.error().c_str());
      std::abort();
    }
    stage2d::ccGLInvalidateStateCache();
    stage2d::CCEGLView* view = stage2d::CCEGLView::sharedOpenGLView();
    view->setFrameSize(kDisplaySide, kDisplaySide);
    stage2d::CCDirector* director = stage2d::CCDirector::sharedDirector();
    director->setOpenGLView(view);
    view->setDesignResolutionSize(kDisplaySide, kDisplaySide, kResolutionExactFit);
    director->setProjection(stage2d::kCCDirectorProjection2D);
  }
  void TearDown(const benchmark::State&) override {
    CQVContextInfo::GetCQVContextInfo()->FreeAll(nullptr);
    stage2d::CCDirector::sharedDirector()->setOpenGLView(nullptr);
    stage2d::CCPoolManager::sharedPoolManager()->pop();
    stage2d::CCShaderCache::purgeSharedShaderCache();
    stage2d::ccGLUseProgram(0);
    context.destroy();
  }

  glkit::HeadlessContext context;
};

}  // namespace docbench

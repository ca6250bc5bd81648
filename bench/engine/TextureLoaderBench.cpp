// 64 PNG files of 512 x 512 loaded through the texture cache, with addImage on the main thread against
// addImageAsync with scheduler ticks back to back. Reported: the whole load (iteration time), decodes per
// second, the longest tick (for addImage: the longest single call) and the main thread's busy time (for the
// asynchronous load: the requests plus the ticks that made a texture; a tick that finds nothing ready costs a
// lock, and its mean is reported apart, since ticks back to back are a busy wait no program frame has).

#include <benchmark/benchmark.h>

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "EngineBenchSupport.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "tests/engine/render/PngEncoder.h"

namespace {

using namespace stage2d;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 64;
constexpr int kSide = 512;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The files, written once to a temporary folder: smooth gradients with some noise, as photographs compress.
const std::vector<std::string>& pngFiles() {
    static std::vector<std::string> files = [] {
        gchar* dir = g_dir_make_tmp("loader-bench-XXXXXX", nullptr);
        std::vector<std::string> paths;
        std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 4);
        unsigned int seed = 7;
        for (int f = 0; f < kFiles; ++f) {
            for (size_t i = 0; i < pixels.size(); i += 4) {
                const size_t pixel = i / 4;
                seed = seed * 1103515245u + 12345u;
                pixels[i] = static_cast<unsigned char>(pixel % kSide / 2 + (seed >> 28));
                pixels[i + 1] = static_cast<unsigned char>(pixel / kSide / 2 + f);
                pixels[i + 2] = static_cast<unsigned char>(f * 4);
                pixels[i + 3] = 255;
            }
            paths.push_back(std::string(dir) + "/image" + std::to_string(f) + ".png");
            std::ofstream(paths.back(), std::ios::binary) << rendertest::encodePng(kSide, kSide, pixels);
        }
        g_free(dir);
        return paths;
    }();
    return files;
}

class Sink : public CCObject {
public:
    void loaded(CCObject*) { ++count; }
    int count = 0;
};

void loadSync(benchmark::State& state) {
    const std::vector<std::string>& files = pngFiles();
    enginebench::GLStage stage(64, 64);
    double longest = 0;
    for (auto _ : state) {
        CCTextureCache* cache = CCTextureCache::sharedTextureCache();
        cache->removeAllTextures();
        for (const std::string& file : files) {
            const Clock::time_point start = Clock::now();
            cache->addImage(file.c_str());
            longest = std::max(longest, millisecondsSince(start));
        }
        glFinish();
    }
    state.counters["decodes_per_s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["longest_tick_ms"] = longest;
}
BENCHMARK(loadSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void loadAsync(benchmark::State& state) {
    const std::vector<std::string>& files = pngFiles();
    enginebench::GLStage stage(64, 64);
    double longest = 0;
    double busy = 0;
    double idle = 0;
    long idleTicks = 0;
    Sink* sink = new Sink();
    for (auto _ : state) {
        CCTextureCache* cache = CCTextureCache::sharedTextureCache();
        cache->removeAllTextures();
        CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
        Clock::time_point start = Clock::now();
        for (const std::string& file : files) {
            cache->addImageAsync(file.c_str(), sink, callfuncO_selector(Sink::loaded));
        }
        busy += millisecondsSince(start);
        while (cache->pendingAsyncRequests() > 0) {
            const int before = sink->count;
            start = Clock::now();
            scheduler->update(1.0f / 60);
            glFinish();
            const double tick = millisecondsSince(start);
            if (sink->count != before) {
                busy += tick;
            } else {
                idle += tick;
                ++idleTicks;
            }
            longest = std::max(longest, tick);
        }
    }
    state.counters["decodes_per_s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["longest_tick_ms"] = longest;
    state.counters["main_busy_ms"] = busy / static_cast<double>(state.iterations());
    state.counters["idle_tick_us"] = idleTicks > 0 ? idle * 1000 / static_cast<double>(idleTicks) : 0;
    sink->release();
}
BENCHMARK(loadAsync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

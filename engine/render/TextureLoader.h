// The texture cache's loader thread: decodes image files off the main thread. It touches no GL, no texture
// table, no scheduler and no autorelease pool; the main thread turns what it decoded into textures.
#ifndef QUELLANE_ENGINE_RENDER_TEXTURELOADER_H
#define QUELLANE_ENGINE_RENDER_TEXTURELOADER_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "engine/foundation/CCObject.h"
#include "engine/platform/CCImage.h"

namespace stage2d {

struct TextureLoadRequest {
    std::string fullPath;  // absolute, so the worker never consults the file utilities' path cache
    CCImage::EImageFormat format = CCImage::kFmtUnKnown;
    CCObject* target = nullptr;  // retained by the main thread while the request is pending
    ObjectSelector selector = nullptr;
};

struct TextureLoadResult {
    TextureLoadRequest request;
    CCImage* image = nullptr;  // one reference; null when the file could not be decoded
};

class TextureLoader {
public:
    // Decoded images waiting for the main thread; the worker pauses at this many, so memory stays bounded.
    static constexpr size_t kMaxWaitingImages = 4;

    // Starts the loader thread.
    TextureLoader();
    // Stops and joins the thread. What is still queued must have been taken with stop() first.
    ~TextureLoader();
    TextureLoader(const TextureLoader&) = delete;
    TextureLoader& operator=(const TextureLoader&) = delete;

    void push(TextureLoadRequest request);
    // Takes one finished request, decoded or failed; false when none is ready.
    bool pop(TextureLoadResult* result);
    // Ends the thread after the file it is decoding and hands back everything not yet delivered.
    void stop(std::deque<TextureLoadRequest>* requests, std::deque<TextureLoadResult>* results);

private:
    void run();

    // One lock for both queues and the quit flag; nothing else is locked while it is held.
    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<TextureLoadRequest> requests_;
    std::deque<TextureLoadResult> results_;
    bool quit_ = false;
    std::thread loaderThread_;
};

}  // namespace stage2d

#endif

/*
 * Passes image files to one worker thread and brings decoded images back, using two queues guarded
 * by a single mutex. A request enters through push; run takes it, decodes it and queues a result,
 * which pop collects. One condition variable wakes the worker for new work, freed result space and
 * quitting. After stop the thread has ended, so later pushes are never decoded.
 */
#include "engine/render/TextureLoader.h"

#include <utility>

namespace stage2d {

// The thread member is declared last, so the mutex, queues and quit flag exist before run touches
// them.
TextureLoader::TextureLoader() : loaderThread_(&TextureLoader::run, this) {}

TextureLoader::~TextureLoader() {
    std::deque<TextureLoadRequest> requests;
    std::deque<TextureLoadResult> results;
    stop(&requests, &results);
    for (TextureLoadResult& result : results) {
        if (result.image != nullptr) {
            result.image->release();
        }
    }
}

void TextureLoader::push(TextureLoadRequest request) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        requests_.push_back(std::move(request));
    }
    queueChanged_.notify_all();
}

bool TextureLoader::pop(TextureLoadResult* result) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (results_.empty()) {
            return false;
        }
        *result = std::move(results_.front());
        results_.pop_front();
    }
    // Room for one more decoded image.
    queueChanged_.notify_all();
    return true;
}

void TextureLoader::stop(std::deque<TextureLoadRequest>* requests, std::deque<TextureLoadResult>* results) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        quit_ = true;
    }
    queueChanged_.notify_all();
    // Joining happens without the lock, which the worker needs to store its last result and see
    // the flag.
    if (loaderThread_.joinable()) {
        loaderThread_.join();
    }
    std::lock_guard<std::mutex> lock(queueMutex_);
    for (TextureLoadRequest& request : requests_) {
        requests->push_back(std::move(request));
    }
    requests_.clear();
    for (TextureLoadResult& result : results_) {
        results->push_back(std::move(result));
    }
    results_.clear();
}

void TextureLoader::run() {
    for (;;) {
        TextureLoadRequest request;
        {
            std::unique_lock<std::mutex> lock(queueMutex_);
            queueChanged_.wait(lock, [this] {
                return quit_ || (!requests_.empty() && results_.size() < kMaxWaitingImages);
            });
            if (quit_) {
                return;
            }
            request = std::move(requests_.front());
            requests_.pop_front();
        }
        CCImage* image = nullptr;
        // An unknown format skips decoding but still produces a result, with a null image.
        if (request.format != CCImage::kFmtUnKnown) {
            image = new CCImage();
            if (!image->initWithImageFileThreadSafe(request.fullPath.c_str(), request.format)) {
                image->release();
                image = nullptr;
            }
        }
        {
            // Only this thread adds results, so the count checked before decoding cannot have
            // grown and the limit of 4 holds.
            std::lock_guard<std::mutex> lock(queueMutex_);
            results_.push_back(TextureLoadResult{std::move(request), image});
        }
    }
}

}  // namespace stage2d

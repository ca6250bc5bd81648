#include "plugin/SubjectFilter.h"

#include <pthread.h>

#include "kits/appkit/Trace.h"
#include "kits/threads/ThreadName.h"

namespace plugin {

namespace {

std::shared_ptr<const coreimage::CIImage> ciImageOf(const std::shared_ptr<const cv::Mat>& image) {
  if (!image || image->empty()) return nullptr;
  return coreimage::CIImage::withPremultipliedRGBA(image->data, image->cols, image->rows, image->step);
}

}  // namespace

SubjectFilter::SubjectFilter(Rendered rendered) : rendered_(std::move(rendered)) {
  thread_ = std::thread([this] { run(); });
  threads::nameThread(thread_.native_handle(), "subject-filter");
}

SubjectFilter::~SubjectFilter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    exit_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void SubjectFilter::post(Request request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(request));
  }
  wake_.notify_one();
}

void SubjectFilter::startOver(std::uint64_t serial, std::shared_ptr<const cv::Mat> subject) {
  post({Kind::StartOver, serial, std::move(subject)});
}

void SubjectFilter::apply(std::uint64_t serial, std::shared_ptr<const cv::Mat> subject, int row, int width,
                          int height) {
  Request r{Kind::Apply, serial, std::move(subject)};
  r.row = row;
  r.width = width;
  r.height = height;
  post(std::move(r));
}

void SubjectFilter::modify(std::uint64_t serial, int parameter, float value, int width, int height) {
  Request r{Kind::Modify, serial, nullptr};
  r.parameter = parameter;
  r.value = value;
  r.width = width;
  r.height = height;
  post(std::move(r));
}

bool SubjectFilter::isIdle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !busy_ && queue_.empty();
}

void SubjectFilter::run() {
  for (;;) {
    std::vector<Request> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      busy_ = false;
      wake_.wait(lock, [this] { return exit_ || !queue_.empty(); });
      if (exit_) return;
      batch.swap(queue_);
      busy_ = true;
    }
    runBatch(batch);
  }
}

void SubjectFilter::runBatch(const std::vector<Request>& batch) {
  // A subject started over and filtered decides the chain on its own: the requests before it need no work.
  size_t first = 0;
  for (size_t i = batch.size(); i-- > 1;) {
    if (batch[i - 1].kind == Kind::StartOver && batch[i].kind == Kind::Apply) {
      first = i - 1;
      break;
    }
  }
  appkit::traceMark("subject-filter-start");
  for (size_t i = first; i < batch.size(); ++i) {
    const Request& r = batch[i];
    switch (r.kind) {
      case Kind::StartOver:
        subject_ = r.subject;
        start_ = ciImageOf(r.subject);
        break;
      case Kind::Apply:
        subject_ = r.subject;
        live_.reset();
        if (!start_) start_ = ciImageOf(r.subject);
        live_ = CreateFilterForImage(start_, r.row, 0.0f);
        start_ = live_ ? std::shared_ptr<const coreimage::CIImage>(live_->output) : ciImageOf(r.subject);
        break;
      case Kind::Modify:
        ModifyImageFilterParm(live_.get(), r.parameter, r.value);
        // Changes in a row take the output once, with all of them: each would take it from the same image.
        if (i + 1 < batch.size() && batch[i + 1].kind == Kind::Modify) break;
        if (auto out = GetOutImage(live_.get())) start_ = out;
        break;
    }
  }
  // A subject started over is shown by the preview itself, or filtered by the request that follows it.
  const Request& last = batch.back();
  if (last.kind == Kind::StartOver) return;
  std::shared_ptr<const cv::Mat> shown = picture(last.width, last.height);
  appkit::traceMark("subject-filter-done");
  rendered_(last.serial, std::move(shown));
}

std::shared_ptr<const cv::Mat> SubjectFilter::picture(int width, int height) const {
  // A filter that gave no output leaves the subject as it is.
  if (!start_) return subject_;
  if (width <= 0 || height <= 0) {
    width = start_->width();
    height = start_->height();
  }
  // Drawn at its own size into a clear bitmap, the image gives its own pixels back: they are shown as they are
  // (the image never changes).
  if (width == start_->width() && height == start_->height()) return {start_, &start_->pixels()};
  auto shown = std::make_shared<cv::Mat>(cv::Mat::zeros(height, width, CV_8UC4));
  const coreimage::CIRect all{0, 0, double(width), double(height)};
  RenderCIImage(shown->data, width, height, shown->step, *start_, all, all);
  return shown;
}

}  // namespace plugin

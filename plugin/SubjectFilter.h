#pragma once
// The preview's subject filter on a thread of its own, "subject-filter": sharpening a new subject takes 50-200 ms
// on a photo, which on the main thread held up the blurred background's hand-over and the screen behind it.
//
// The filter chain lives on that thread only: the image the next filter starts from and the live filter with the
// image it was made on. The preview sends requests in the order the user made them, each with a serial; the
// thread runs them in that order and, once it has run all that were waiting, renders the chain's picture at the
// last request's size and hands it to the callback with that request's serial. The preview shows it only when no
// newer request was made since, so a subject or a setting that has been superseded is never shown.
//
//   startOver: the next filter starts from this subject (a new subject, or "Null"); the live filter stays.
//   apply:     the row's filter made anew, at its own defaults, on the image the chain holds (filters chosen
//              one after another stack), which its output then replaces; without a filter, the subject.
//   modify:    a parameter of the live filter; its output is taken again from the image it was made on (the
//              slider does not stack) and replaces the chain's image.
// Each is what the main thread did itself before, in the same order on the same images, so the pictures are
// the same.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "plugin/ImageFilterInfo.h"

namespace plugin {

class SubjectFilter {
 public:
  // Called on the filter's thread with the serial of the last request run and the subject as it is to be shown
  // (premultiplied RGBA, rows top first, never changed afterwards).
  using Rendered = std::function<void(std::uint64_t serial, std::shared_ptr<const cv::Mat> shown)>;

  explicit SubjectFilter(Rendered rendered);
  // Drops the requests not yet begun, lets the running one end and joins.
  ~SubjectFilter();
  SubjectFilter(const SubjectFilter&) = delete;
  SubjectFilter& operator=(const SubjectFilter&) = delete;

  // Any thread (the preview's main thread). A null or empty subject is ignored by startOver.
  void startOver(std::uint64_t serial, std::shared_ptr<const cv::Mat> subject);
  void apply(std::uint64_t serial, std::shared_ptr<const cv::Mat> subject, int row, int width, int height);
  void modify(std::uint64_t serial, int parameter, float value, int width, int height);

  // Nothing queued and nothing running.
  bool isIdle() const;

 private:
  enum class Kind { StartOver, Apply, Modify };
  struct Request {
    Kind kind;
    std::uint64_t serial;
    std::shared_ptr<const cv::Mat> subject;  // StartOver, Apply
    int row = 0;                             // Apply
    int parameter = 0;                       // Modify
    float value = 0;                         // Modify
    int width = 0, height = 0;               // Apply, Modify: the size the picture is rendered at
  };

  void post(Request request);
  void run();
  // The requests taken together, in order, with the work whose result a later one replaces left out.
  void runBatch(const std::vector<Request>& batch);
  std::shared_ptr<const cv::Mat> picture(int width, int height) const;

  Rendered rendered_;

  // The chain (the filter's thread only): the image the next filter starts from, the live filter, and the
  // subject the chain last started from.
  std::shared_ptr<const coreimage::CIImage> start_;
  std::unique_ptr<ImageFilterHandle> live_;
  std::shared_ptr<const cv::Mat> subject_;

  mutable std::mutex mutex_;  // guards queue_, busy_ and exit_
  std::condition_variable wake_;
  std::vector<Request> queue_;
  bool busy_ = false;
  bool exit_ = false;
  std::thread thread_;  // "subject-filter"; started last, joined first
};

}  // namespace plugin

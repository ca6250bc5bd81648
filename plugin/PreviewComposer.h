#pragma once
// The preview's picture composed on a thread of its own, "preview-compose": scaling the two images to a
// full-screen pane takes 40-150 ms, which inside the window's paint held up the canvas's paint and the input
// behind it after every move or zoom of the view. The preview asks for a picture whenever what it shows
// changes and paints the picture it has meanwhile; the thread composes the newest request only (one asked for
// while another is being made replaces it) and hands each picture to the callback with its request's serial.
//
// The two images' scaled pictures live on that thread only, kept from request to request so that a change of
// one image scales that one alone.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <opencv2/core.hpp>

#include "plugin/PreviewLayer.h"

namespace plugin {

class PreviewComposer {
 public:
  struct Request {
    std::uint64_t serial = 0;
    // Premultiplied RGBA, rows top first, never changed once handed over; drawn in this order.
    std::shared_ptr<const cv::Mat> background, subject;
    DeviceRect place;  // the photo's rectangle, device pixels
    DeviceRect view;   // the view, device pixels
    int scale = 1;     // device pixels per unit, set on the picture for the window's paint
  };
  // Called on the composer's thread with the serial of the request composed, its picture (owned by the callee;
  // null when none of the photo shows) and the picture's place in the view.
  using Composed = std::function<void(std::uint64_t serial, cairo_surface_t* picture, const DeviceRect& at)>;

  static constexpr char kThreadName[] = "preview-compose";
  // How long the thread waits with no request before it hands the freed memory back.
  static constexpr std::chrono::milliseconds kRest{500};

  explicit PreviewComposer(Composed composed, std::chrono::milliseconds rest = kRest);
  // Drops a request not yet begun, lets the running one end and joins.
  ~PreviewComposer();
  PreviewComposer(const PreviewComposer&) = delete;
  PreviewComposer& operator=(const PreviewComposer&) = delete;

  // Any thread.
  void compose(Request request);
  // The bytes of the images' scaled pictures as the last composition left them.
  size_t layerBytes() const;
  // How many times the thread has handed freed memory back (once at each rest after pictures).
  int trims() const;

 private:
  // The request's picture: the panel's grey, the background, then the subject, each scaled to the place, as
  // large as the part of the place inside the view, whose place goes to `at`; null when none of it shows.
  cairo_surface_t* pictureOf(const Request& request, DeviceRect* at);
  void run();

  Composed composed_;
  LayerPicture background_, subject_;  // the composer's thread only

  const std::chrono::milliseconds rest_;
  mutable std::mutex mutex_;  // guards next_, hasNext_, exit_, layerBytes_ and trims_
  std::condition_variable wake_;
  Request next_;
  bool hasNext_ = false;
  bool exit_ = false;
  size_t layerBytes_ = 0;
  int trims_ = 0;
  std::thread thread_;  // kThreadName; started last, joined first
};

// The panel round the photo and behind its transparent parts.
constexpr int kPreviewPanelGrey = 18;

}  // namespace plugin

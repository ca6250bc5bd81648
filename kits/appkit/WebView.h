#pragma once
// A web view (the stand-in for WebKit's WebView), over WebKitGTK, which the first view loads. Loads pages and
// tells when a load ended. The web processes behind a view end when it goes. Without WebKitGTK no page can be
// loaded, but a page given as text (the message a load handler puts in place of a page that failed) is still
// shown, as its plain text.

#include <functional>
#include <string>

#include "kits/appkit/View.h"

namespace appkit {

struct WebKitLibrary;

class WebView : public View {
 public:
  explicit WebView(const Rect& frame);
  // A view over the given WebKitGTK calls; null: a view without WebKitGTK.
  WebView(const Rect& frame, const WebKitLibrary* webKit);
  ~WebView() override;

  // What the view shows where the page has not drawn yet (white by default): a page's own background colour
  // here keeps a dark page from flashing white while it loads.
  void setBackgroundColor(double r, double g, double b, double a = 1.0);
  void loadURL(const std::string& url);
  // A local file by its path.
  void loadFile(const std::string& path);
  // A page given as its text (a message in place of a page that could not be loaded). Without WebKitGTK its
  // text shows, paragraphs and headings apart, and the load handler hears of a finished load.
  void loadHTML(const std::string& html);
  // Called on the main thread when a load finished (true) or failed (false). A failed load then shows what the
  // handler loads in its place; without a handler it shows the toolkit's error page.
  void setLoadHandler(std::function<void(bool ok)> handler) { onLoad_ = std::move(handler); }
  bool isLoading() const;
  std::string title() const;
  std::string url() const;
  // What the view shows without WebKitGTK ("" with it, or before a page was given as text).
  std::string plainText() const;

 private:
  static void onLoadChanged(void* webView, int event, void* self);
  static int onLoadFailed(void* webView, int event, const char* uri, void* error, void* self);
  const WebKitLibrary* webKit_;  // null: WebKitGTK is missing
  GtkWidget* text_ = nullptr;    // without WebKitGTK: the label that shows a page given as text
  std::function<void(bool)> onLoad_;
  bool failed_ = false;
};

}  // namespace appkit

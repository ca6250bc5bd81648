#pragma once
// A web view (the stand-in for WebKit's WebView), over WebKitGTK, which the first view loads. Loads pages and
// tells when a load ended. The web processes behind a view end when it goes. Where no page can be shown
// (WebKitGTK is missing, or the view's web process ended, as one does that cannot start its graphics), a page
// from a local file or given as text (the message a load handler puts in place of a page that failed) is still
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
  // A page given as its text (a message in place of a page that could not be loaded). Where no page can be
  // shown its text shows, paragraphs and headings apart, and the load handler hears of a finished load.
  void loadHTML(const std::string& html);
  // Called on the main thread when a load finished (true) or failed (false). A failed load then shows what the
  // handler loads in its place; without a handler it shows the toolkit's error page. When the web process ends,
  // a page given as text or read from a local file stays on as plain text (a file that cannot be read fails, as
  // it fails in the web view); one from another address fails (without a handler, a short notice shows in its
  // place).
  void setLoadHandler(std::function<void(bool ok)> handler) { onLoad_ = std::move(handler); }
  bool isLoading() const;
  std::string title() const;
  std::string url() const;
  // The plain text shown where no page can be ("" while WebKitGTK shows the pages).
  std::string plainText() const;

 private:
  static void onLoadChanged(void* webView, int event, void* self);
  static int onLoadFailed(void* webView, int event, const char* uri, void* error, void* self);
  static void onWebProcessTerminated(void* webView, int reason, void* self);
  // Puts the plain-text stand-in in the web view's place for good.
  void showPlainText();
  void setText(const std::string& html);
  // Shows the local page file_ as its plain text; false when there is none or it cannot be read.
  bool showFileText();
  void applyTextColours();
  const WebKitLibrary* webKit_;  // null: WebKitGTK is missing
  GtkWidget* web_ = nullptr;     // the WebKitGTK view; null without WebKitGTK or once its web process ended
  GtkWidget* text_ = nullptr;    // the stand-in: a scrolled box holding the label that shows a page as text
  GtkWidget* label_ = nullptr;
  double background_[4] = {1, 1, 1, 1};  // red, green, blue, alpha
  std::function<void(bool)> onLoad_;
  bool failed_ = false;
  bool loading_ = false;  // a load was asked for whose end the handler has not heard
  std::string html_;      // the page last given as text; empty once a file or an address is loaded
  std::string file_;      // the local file last loaded; empty once a page is given as text or another address
};

}  // namespace appkit

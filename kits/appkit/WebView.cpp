#include "kits/appkit/WebView.h"

#include <webkit2/webkit2.h>

#include "kits/appkit/WebKitLibrary.h"

namespace appkit {

namespace {

// WebKitGTK is loaded on first use (WebKitLibrary.h): its calls go through the loaded library. Without it the
// view is an empty area whose loads fail.
GtkWidget* NewWebView() {
  const WebKitLibrary* webKit = webKitLibrary();
  return webKit ? webKit->webViewNew() : gtk_event_box_new();
}

}  // namespace

WebView::WebView(const Rect& frame) : View(NewWebView(), ToolkitInput::Own), webKit_(webKitLibrary()) {
  setFrame(frame);
  // The pages shown are plain documents: drawn without GL they reach the screen with the first frame after
  // the view is mapped, where composited drawing first starts GL in the web process and leaves the view
  // unpainted meanwhile (most of a second with a software renderer).
  if (webKit_) {
    webKit_->setHardwareAccelerationPolicy(webKit_->getSettings(widget()), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(widget(), "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(widget(), "load-failed", G_CALLBACK(onLoadFailed), this);
  gtk_widget_show(widget());
}

WebView::~WebView() {
  g_signal_handlers_disconnect_by_data(widget(), this);
  if (webKit_) webKit_->stopLoading(widget());
}

void WebView::setBackgroundColor(double r, double g, double b, double a) {
  const GdkRGBA colour{r, g, b, a};
  if (webKit_) webKit_->setBackgroundColor(widget(), &colour);
}

void WebView::loadURL(const std::string& url) {
  if (webKit_) {
    webKit_->loadUri(widget(), url.c_str());
  } else if (onLoad_) {
    onLoad_(false);
  }
}

void WebView::loadFile(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) {
    if (onLoad_) onLoad_(false);
    return;
  }
  loadURL(uri);
  g_free(uri);
}

void WebView::loadHTML(const std::string& html) {
  if (webKit_) {
    webKit_->loadHtml(widget(), html.c_str(), nullptr);
  } else if (onLoad_) {
    onLoad_(false);
  }
}

bool WebView::isLoading() const { return webKit_ && webKit_->isLoading(widget()); }

std::string WebView::title() const {
  const gchar* t = webKit_ ? webKit_->getTitle(widget()) : nullptr;
  return t ? t : "";
}

std::string WebView::url() const {
  const gchar* u = webKit_ ? webKit_->getUri(widget()) : nullptr;
  return u ? u : "";
}

void WebView::onLoadChanged(void*, int event, void* data) {
  auto* self = static_cast<WebView*>(data);
  if (event == WEBKIT_LOAD_STARTED) self->failed_ = false;
  if (event == WEBKIT_LOAD_FINISHED && self->onLoad_) self->onLoad_(!self->failed_);
}

int WebView::onLoadFailed(void*, int, const char*, void*, void* data) {
  // The end of the load follows as a finished load; it is reported then, once. With a handler to tell, the
  // toolkit's own error page stays away: it would replace whatever the handler shows in its place.
  auto* self = static_cast<WebView*>(data);
  self->failed_ = true;
  return self->onLoad_ ? TRUE : FALSE;
}

}  // namespace appkit

#include "kits/appkit/WebView.h"

#include <webkit2/webkit2.h>

namespace appkit {

WebView::WebView(const Rect& frame) : View(webkit_web_view_new(), ToolkitInput::Own) {
  setFrame(frame);
  g_signal_connect(widget(), "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(widget(), "load-failed", G_CALLBACK(onLoadFailed), this);
  gtk_widget_show(widget());
}

WebView::~WebView() {
  g_signal_handlers_disconnect_by_data(widget(), this);
  webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(widget()));
}

void WebView::setBackgroundColor(double r, double g, double b, double a) {
  const GdkRGBA colour{r, g, b, a};
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(widget()), &colour);
}

void WebView::loadURL(const std::string& url) { webkit_web_view_load_uri(WEBKIT_WEB_VIEW(widget()), url.c_str()); }

void WebView::loadFile(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) {
    if (onLoad_) onLoad_(false);
    return;
  }
  loadURL(uri);
  g_free(uri);
}

bool WebView::isLoading() const { return webkit_web_view_is_loading(WEBKIT_WEB_VIEW(widget())); }

std::string WebView::title() const {
  const gchar* t = webkit_web_view_get_title(WEBKIT_WEB_VIEW(widget()));
  return t ? t : "";
}

std::string WebView::url() const {
  const gchar* u = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(widget()));
  return u ? u : "";
}

void WebView::onLoadChanged(void*, int event, void* data) {
  auto* self = static_cast<WebView*>(data);
  if (event == WEBKIT_LOAD_STARTED) self->failed_ = false;
  if (event == WEBKIT_LOAD_FINISHED && self->onLoad_) self->onLoad_(!self->failed_);
}

int WebView::onLoadFailed(void*, int, const char*, void*, void* data) {
  // The end of the load follows as a finished load; it is reported then, once.
  static_cast<WebView*>(data)->failed_ = true;
  return FALSE;
}

}  // namespace appkit

#include "kits/appkit/WebView.h"

#include <webkit2/webkit2.h>

#include <cstring>
#include <utility>

#include "kits/appkit/WebKitLibrary.h"

namespace appkit {

namespace {

// WebKitGTK is loaded on first use (WebKitLibrary.h): its calls go through the loaded library. Without it the
// view is a box holding a label.
GtkWidget* NewWebView(const WebKitLibrary* webKit) {
  if (!webKit) return gtk_event_box_new();
  // Each view has a web context of its own, held by the view alone: its web process and its network process
  // end when the view goes (the shared default context would keep a network process for the program's life).
  // Ephemeral, as the pages are the program's own and nothing of them need be kept on disk.
  void* context = webKit->webContextNewEphemeral();
  GtkWidget* view = webKit->webViewNewWithContext(context);
  g_object_unref(context);
  return view;
}

const char* const kBlockTags[] = {"p", "div", "br", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6", "title"};

// An HTML page as Pango markup: its text without tags, each block on a paragraph of its own, headings large
// and bold, whitespace folded as a browser folds it. Enough for the short messages a program writes itself.
std::string MarkupOfPage(const std::string& html) {
  std::string markup, pending;  // pending: the current paragraph's text, not yet escaped
  bool heading = false, skip = false, space = false;
  auto flush = [&] {
    while (!pending.empty() && pending.back() == ' ') pending.pop_back();
    if (!pending.empty()) {
      gchar* escaped = g_markup_escape_text(pending.c_str(), -1);
      if (!markup.empty()) markup += "\n\n";
      markup += heading ? std::string("<big><b>") + escaped + "</b></big>" : std::string(escaped);
      g_free(escaped);
    }
    pending.clear();
    space = false;
  };
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", " "}};
  for (size_t i = 0; i < html.size();) {
    const char c = html[i];
    if (c == '<') {
      const size_t end = html.find('>', i);
      if (end == std::string::npos) break;
      std::string tag = html.substr(i + 1, end - i - 1);
      i = end + 1;
      const bool closing = !tag.empty() && tag[0] == '/';
      if (closing) tag.erase(0, 1);
      tag = tag.substr(0, tag.find_first_of(" \t\n/"));
      for (char& ch : tag) ch = static_cast<char>(g_ascii_tolower(ch));
      if (tag == "head" || tag == "style" || tag == "script") skip = !closing;
      for (const char* block : kBlockTags) {
        if (tag == block) {
          flush();
          heading = !closing && tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6';
        }
      }
      continue;
    }
    if (skip) {
      ++i;
      continue;
    }
    std::string text(1, c);
    size_t used = 1;
    if (c == '&') {
      for (const auto& e : kEntities) {
        if (html.compare(i, strlen(e.first), e.first) == 0) {
          text = e.second;
          used = strlen(e.first);
        }
      }
    }
    i += used;
    if (g_ascii_isspace(text[0])) {
      space = !pending.empty();
    } else {
      if (space) pending += ' ';
      space = false;
      pending += text;
    }
  }
  flush();
  return markup;
}

}  // namespace

WebView::WebView(const Rect& frame) : WebView(frame, webKitLibrary()) {}

WebView::WebView(const Rect& frame, const WebKitLibrary* webKit)
    : View(NewWebView(webKit), ToolkitInput::Own), webKit_(webKit) {
  setFrame(frame);
  if (webKit_) {
    // The pages shown are plain documents: drawn without GL they reach the screen with the first frame after
    // the view is mapped, where composited drawing first starts GL in the web process and leaves the view
    // unpainted meanwhile (most of a second with a software renderer).
    webKit_->setHardwareAccelerationPolicy(webKit_->getSettings(widget()), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Only a web view has these signals: the stand-in below has none to connect.
    g_signal_connect(widget(), "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(widget(), "load-failed", G_CALLBACK(onLoadFailed), this);
  } else {
    text_ = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(text_), TRUE);
    gtk_label_set_xalign(GTK_LABEL(text_), 0);
    gtk_label_set_yalign(GTK_LABEL(text_), 0);
    gtk_widget_set_margin_start(text_, 40);
    gtk_widget_set_margin_end(text_, 40);
    gtk_widget_set_margin_top(text_, 24);
    gtk_widget_set_margin_bottom(text_, 24);
    gtk_container_add(GTK_CONTAINER(widget()), text_);
    gtk_widget_show(text_);
    setBackgroundColor(1, 1, 1);
  }
  gtk_widget_show(widget());
}

WebView::~WebView() {
  g_signal_handlers_disconnect_by_data(widget(), this);
  if (webKit_) webKit_->stopLoading(widget());
}

void WebView::setBackgroundColor(double r, double g, double b, double a) {
  const GdkRGBA colour{r, g, b, a};
  if (webKit_) {
    webKit_->setBackgroundColor(widget(), &colour);
    return;
  }
  // The text in a colour that reads on this background: near white on a dark one, near black on a light one.
  const bool dark = 0.2126 * r + 0.7152 * g + 0.0722 * b < 0.5;
  char css[160];
  g_snprintf(css, sizeof css, "* { background-color: rgba(%d,%d,%d,%g); color: %s; }", int(r * 255), int(g * 255),
             int(b * 255), a, dark ? "#e8e8e8" : "#202020");
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  for (GtkWidget* w : {widget(), text_}) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  g_object_unref(provider);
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
    return;
  }
  gtk_label_set_markup(GTK_LABEL(text_), MarkupOfPage(html).c_str());
  if (onLoad_) onLoad_(true);
}

std::string WebView::plainText() const { return text_ ? gtk_label_get_text(GTK_LABEL(text_)) : ""; }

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

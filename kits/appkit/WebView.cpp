#include "kits/appkit/WebView.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "kits/appkit/DriverScreens.h"
#include "kits/appkit/DriverShaderCache.h"
#include "kits/appkit/WebKitLibrary.h"
#include "kits/appkit/Window.h"

namespace appkit {

namespace {

// WebKitGTK is loaded on first use (WebKitLibrary.h): its calls go through the loaded library.
GtkWidget* NewWebView(const WebKitLibrary* webKit) {
  // Making its context, WebKit starts its network process and then makes GL screens of its own: where the
  // driver's cache is kept off, those screens are made first, so that the switch need not be in the
  // environment the network process copies.
  if (driverShaderCacheKeptOff()) {
    withDriverShaderCacheOff([] { makeWebKitGLScreens(gdk_display_get_default()); });
  }
  // Each view has a web context of its own, held by the view alone: its web process and its network process
  // end when the view goes (the shared default context would keep a network process for the program's life).
  // Ephemeral, as the pages are the program's own and nothing of them need be kept on disk.
  void* context = webKit->webContextNewEphemeral();
  GtkWidget* view = webKit->webViewNewWithContext(context);
  g_object_unref(context);
  return view;
}

// Said in place of a page that cannot be shown, where no load handler says something else.
const char* const kCannotShow = "<p>This page cannot be shown here.</p>";

const char* const kBlockTags[] = {"p", "div", "br", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6", "title"};

// A character given by its number ("&#8594;", "&#x2192;") at html[at]: its UTF-8 in *text and the length used;
// 1 (and *text untouched) where there is none.
size_t NumericEntity(const std::string& html, size_t at, std::string* text) {
  if (html.compare(at, 2, "&#") != 0) return 1;
  const bool hex = at + 2 < html.size() && (html[at + 2] == 'x' || html[at + 2] == 'X');
  const size_t digits = at + (hex ? 3 : 2);
  size_t end = digits;
  gunichar code = 0;
  while (end < html.size() && end - digits < 7 && (hex ? g_ascii_isxdigit(html[end]) : g_ascii_isdigit(html[end]))) {
    code = code * (hex ? 16 : 10) + (hex ? g_ascii_xdigit_value(html[end]) : g_ascii_digit_value(html[end]));
    ++end;
  }
  if (end == digits || end >= html.size() || html[end] != ';' || code == 0 || !g_unichar_validate(code)) return 1;
  char utf8[8];
  *text = std::string(utf8, g_unichar_to_utf8(code, utf8));
  return end + 1 - at;
}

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
      {"&amp;", "&"},         {"&lt;", "<"},          {"&gt;", ">"},           {"&quot;", "\""},
      {"&apos;", "'"},        {"&nbsp;", " "},        {"&rarr;", "\u2192"},    {"&larr;", "\u2190"},
      {"&hellip;", "\u2026"}, {"&mdash;", "\u2014"},  {"&ndash;", "\u2013"},   {"&copy;", "\u00a9"},
      {"&times;", "\u00d7"}};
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
      if (used == 1) used = NumericEntity(html, i, &text);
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
    : View(gtk_stack_new(), ToolkitInput::Own), webKit_(webKit) {
  setFrame(frame);
  if (webKit_) {
    web_ = NewWebView(webKit_);
    // The pages shown are plain documents: drawn without GL they reach the screen with the first frame after
    // the view is mapped, where composited drawing first starts GL in the web process and leaves the view
    // unpainted meanwhile (most of a second with a software renderer).
    webKit_->setHardwareAccelerationPolicy(webKit_->getSettings(web_), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // A page's own keys (Ctrl+C on its text, Ctrl+A) come before the application's key equivalents.
    Window::letKeysFirstTo(web_);
    g_signal_connect(web_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(web_, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(web_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
    gtk_container_add(GTK_CONTAINER(widget()), web_);
    gtk_widget_show(web_);
  } else {
    showPlainText();
  }
  gtk_widget_show(widget());
}

WebView::~WebView() {
  if (web_) {
    g_signal_handlers_disconnect_by_data(web_, this);
    webKit_->stopLoading(web_);
  }
}

void WebView::showPlainText() {
  if (text_) return;
  // Scrolled: a page longer than the view is read to its end, as in the web view.
  text_ = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(text_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  label_ = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label_), 0);
  gtk_label_set_yalign(GTK_LABEL(label_), 0);
  gtk_widget_set_margin_start(label_, 40);
  gtk_widget_set_margin_end(label_, 40);
  gtk_widget_set_margin_top(label_, 24);
  gtk_widget_set_margin_bottom(label_, 24);
  GtkWidget* ground = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(ground), label_);
  gtk_container_add(GTK_CONTAINER(text_), ground);
  gtk_container_add(GTK_CONTAINER(widget()), text_);
  applyTextColours();
  gtk_widget_show_all(text_);
  gtk_stack_set_visible_child(GTK_STACK(widget()), text_);
  if (web_) {
    // The web view stays, hidden, until this view goes: it may be inside one of its own signals now.
    g_signal_handlers_disconnect_by_data(web_, this);
    gtk_widget_hide(web_);
    web_ = nullptr;
  }
}

void WebView::setText(const std::string& html) { gtk_label_set_markup(GTK_LABEL(label_), MarkupOfPage(html).c_str()); }

void WebView::setBackgroundColor(double r, double g, double b, double a) {
  background_[0] = r;
  background_[1] = g;
  background_[2] = b;
  background_[3] = a;
  if (web_) {
    const GdkRGBA colour{r, g, b, a};
    webKit_->setBackgroundColor(web_, &colour);
  }
  applyTextColours();
}

void WebView::applyTextColours() {
  if (!text_) return;
  const double r = background_[0], g = background_[1], b = background_[2], a = background_[3];
  // The text in a colour that reads on this background: near white on a dark one, near black on a light one.
  const bool dark = 0.2126 * r + 0.7152 * g + 0.0722 * b < 0.5;
  char css[160];
  g_snprintf(css, sizeof css, "* { background-color: rgba(%d,%d,%d,%g); color: %s; }", int(r * 255), int(g * 255),
             int(b * 255), a, dark ? "#e8e8e8" : "#202020");
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(text_));
  for (GtkWidget* w : {text_, viewport, gtk_bin_get_child(GTK_BIN(viewport)), label_}) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  g_object_unref(provider);
}

void WebView::loadURL(const std::string& url) {
  html_.clear();
  gchar* path = g_filename_from_uri(url.c_str(), nullptr, nullptr);
  file_ = path ? path : "";
  g_free(path);
  if (web_) {
    loading_ = true;
    webKit_->loadUri(web_, url.c_str());
    return;
  }
  const bool shown = showFileText();
  if (onLoad_) {
    onLoad_(shown);
  } else if (!shown) {
    setText(kCannotShow);
  }
}

bool WebView::showFileText() {
  gchar* contents = nullptr;
  gsize size = 0;
  if (file_.empty() || !g_file_get_contents(file_.c_str(), &contents, &size, nullptr)) return false;
  gchar* valid = g_utf8_make_valid(contents, static_cast<gssize>(size));
  setText(valid);
  g_free(valid);
  g_free(contents);
  return true;
}

void WebView::loadFile(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) {
    html_.clear();
    file_.clear();
    if (onLoad_) onLoad_(false);
    return;
  }
  loadURL(uri);
  g_free(uri);
}

void WebView::loadHTML(const std::string& html) {
  html_ = html;
  file_.clear();
  if (web_) {
    loading_ = true;
    webKit_->loadHtml(web_, html.c_str(), nullptr);
    return;
  }
  setText(html);
  if (onLoad_) onLoad_(true);
}

std::string WebView::plainText() const { return web_ || !label_ ? "" : gtk_label_get_text(GTK_LABEL(label_)); }

bool WebView::isLoading() const { return web_ && webKit_->isLoading(web_); }

std::string WebView::title() const {
  const gchar* t = web_ ? webKit_->getTitle(web_) : nullptr;
  return t ? t : "";
}

std::string WebView::url() const {
  const gchar* u = web_ ? webKit_->getUri(web_) : nullptr;
  return u ? u : "";
}

void WebView::onLoadChanged(void*, int event, void* data) {
  auto* self = static_cast<WebView*>(data);
  if (event == WEBKIT_LOAD_STARTED) self->failed_ = false;
  if (event != WEBKIT_LOAD_FINISHED) return;
  self->loading_ = false;
  if (self->onLoad_) self->onLoad_(!self->failed_);
}

int WebView::onLoadFailed(void*, int, const char*, void*, void* data) {
  // The end of the load follows as a finished load; it is reported then, once. With a handler to tell, the
  // toolkit's own error page stays away: it would replace whatever the handler shows in its place.
  auto* self = static_cast<WebView*>(data);
  self->failed_ = true;
  return self->onLoad_ ? TRUE : FALSE;
}

void WebView::onWebProcessTerminated(void*, int reason, void* data) {
  // A web process that cannot start its graphics (no EGL display) ends at once, and one that ends later takes
  // the page with it: the view would stay blank. The text of a page given as text stays on; a page loaded from
  // a file or an address fails, and the handler says so in its place.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* self = static_cast<WebView*>(data);
  std::fprintf(stderr, "web view: its web process ended (%s); pages are shown as plain text\n",
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "it crashed");
  const bool loading = self->loading_;
  self->loading_ = false;
  self->showPlainText();
  if (!self->html_.empty()) {
    self->setText(self->html_);
    if (loading && self->onLoad_) self->onLoad_(true);
  } else if (self->showFileText()) {
    if (loading && self->onLoad_) self->onLoad_(true);
  } else if (self->onLoad_) {
    self->onLoad_(false);
  } else {
    self->setText(kCannotShow);
  }
}

}  // namespace appkit

#include "kits/appkit/TitleBar.h"

#include <gtk/gtk.h>

#include "kits/appkit/Window.h"

namespace appkit {

namespace {
// A flat dark grey band with white text, whatever the desktop theme.
const char kStyle[] =
    "headerbar.quellane-title { background: rgb(55,55,55); background-image: none; border: none;"
    " box-shadow: none; color: white; }"
    "headerbar.quellane-title .title, headerbar.quellane-title .subtitle { color: white; }";
}  // namespace

TitleBar::TitleBar(Window& window, const std::string& programName)
    : bar_(gtk_header_bar_new()), programName_(programName) {
  GtkHeaderBar* bar = GTK_HEADER_BAR(bar_);
  gtk_header_bar_set_title(bar, programName.c_str());
  gtk_header_bar_set_show_close_button(bar, TRUE);
  gtk_header_bar_set_has_subtitle(bar, TRUE);
  GtkStyleContext* style = gtk_widget_get_style_context(bar_);
  gtk_style_context_add_class(style, "quellane-title");
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_widget_show_all(bar_);
  gtk_window_set_titlebar(window.gtkWindow(), bar_);
}

void TitleBar::setSubtitle(const std::string& text) {
  gtk_header_bar_set_title(GTK_HEADER_BAR(bar_), programName_.c_str());
  gtk_header_bar_set_subtitle(GTK_HEADER_BAR(bar_), text.c_str());
}

std::string TitleBar::subtitle() const {
  const char* s = gtk_header_bar_get_subtitle(GTK_HEADER_BAR(bar_));
  return s ? s : "";
}

std::string TitleBar::title() const {
  const char* s = gtk_header_bar_get_title(GTK_HEADER_BAR(bar_));
  return s ? s : "";
}

int TitleBar::height() const { return naturalHeight(bar_); }

int naturalHeight(GtkWidget* widget) {
  if (!widget) return 0;
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(widget, &minimum, &natural);
  return natural;
}

}  // namespace appkit

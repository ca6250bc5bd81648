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
    : bar_(gtk_header_bar_new()) {
  GtkHeaderBar* bar = GTK_HEADER_BAR(bar_);
  // The two lines are the strip's own labels: the toolkit ties a header bar's title to the window's title in
  // both directions, and the window's title is the document's.
  GtkWidget* lines = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_valign(lines, GTK_ALIGN_CENTER);
  title_ = gtk_label_new(programName.c_str());
  subtitle_ = gtk_label_new("");
  for (GtkWidget* label : {title_, subtitle_}) {
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
    gtk_box_pack_start(GTK_BOX(lines), label, FALSE, FALSE, 0);
  }
  gtk_style_context_add_class(gtk_widget_get_style_context(title_), "title");
  gtk_style_context_add_class(gtk_widget_get_style_context(subtitle_), "subtitle");
  gtk_header_bar_set_custom_title(bar, lines);
  gtk_header_bar_set_show_close_button(bar, TRUE);
  GtkStyleContext* style = gtk_widget_get_style_context(bar_);
  gtk_style_context_add_class(style, "quellane-title");
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_widget_show_all(bar_);
  gtk_window_set_titlebar(window.gtkWindow(), bar_);
}

void TitleBar::setSubtitle(const std::string& text) { gtk_label_set_text(GTK_LABEL(subtitle_), text.c_str()); }

std::string TitleBar::subtitle() const { return gtk_label_get_text(GTK_LABEL(subtitle_)); }

std::string TitleBar::title() const { return gtk_label_get_text(GTK_LABEL(title_)); }

int TitleBar::height() const { return naturalHeight(bar_); }

int naturalHeight(GtkWidget* widget) {
  if (!widget) return 0;
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(widget, &minimum, &natural);
  return natural;
}

}  // namespace appkit

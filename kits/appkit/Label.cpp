/*
 * Wraps a GTK label whose text and alignment go straight to the widget, while colour and font size
 * go through a CSS provider of its own. The two style setters store their value and call
 * applyStyle, which rebuilds the whole rule from both fields.
 */
#include "kits/appkit/Label.h"

#include <gtk/gtk.h>


namespace appkit {

Label::Label(const Rect& frame, const std::string& text)
    : Control(gtk_label_new(nullptr), frame), style_(gtk_css_provider_new()) {
  gtk_label_set_xalign(GTK_LABEL(widget()), 0.0f);
  gtk_label_set_ellipsize(GTK_LABEL(widget()), PANGO_ELLIPSIZE_END);
  // The style context takes its own reference to the provider; the one from the constructor stays
  // with style_ until the destructor.
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget()), GTK_STYLE_PROVIDER(style_),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  setStringValue(text);
}

Label::~Label() { g_object_unref(style_); }

void Label::setStringValue(const std::string& text) {
  // Text from outside (file names, status texts) may not be valid UTF-8; the toolkit would refuse it.
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  gtk_label_set_text(GTK_LABEL(widget()), valid);
  g_free(valid);
}

// Reads back what the widget holds, so bytes replaced in setStringValue come back as their
// replacements.
std::string Label::stringValue() const { return gtk_label_get_text(GTK_LABEL(widget())); }

void Label::setTextColor(double r, double g, double b, double a) {
  color_[0] = r;
  color_[1] = g;
  color_[2] = b;
  color_[3] = a;
  applyStyle();
}

void Label::setFontSize(double pixels) {
  fontSize_ = pixels;
  applyStyle();
}

void Label::setAlignment(TextAlignment alignment) {
  gtk_label_set_xalign(GTK_LABEL(widget()), alignment == TextAlignment::Left     ? 0.0f
                                            : alignment == TextAlignment::Center ? 0.5f
                                                                                 : 1.0f);
}

void Label::applyStyle() {
  // CSS numbers need a decimal point, whatever the locale says.
  char alpha[G_ASCII_DTOSTR_BUF_SIZE], size[G_ASCII_DTOSTR_BUF_SIZE];
  g_ascii_formatd(alpha, sizeof alpha, "%.3f", color_[3]);
  g_ascii_formatd(size, sizeof size, "%.1f", fontSize_);
  // Channels are rounded to 0..255: 0.5 gives 127.5 + 0.5 = 128. A size of 12 adds "font-size:
  // 12.0px;", while 0 leaves the three parts empty and the theme's size stands.
  gchar* css = g_strdup_printf("label { color: rgba(%d,%d,%d,%s); %s%s%s }", static_cast<int>(color_[0] * 255 + 0.5),
                               static_cast<int>(color_[1] * 255 + 0.5), static_cast<int>(color_[2] * 255 + 0.5),
                               alpha, fontSize_ > 0 ? "font-size: " : "", fontSize_ > 0 ? size : "",
                               fontSize_ > 0 ? "px;" : "");
  // Loading replaces the provider's earlier rule, so each rule must carry both colour and size.
  gtk_css_provider_load_from_data(style_, css, -1, nullptr);
  g_free(css);
}

}  // namespace appkit

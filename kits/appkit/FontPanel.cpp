/*
 * Runs one GTK font chooser and turns its font changes into FontSelection values for the panel's
 * target. makeKeyAndOrderFront creates the dialog at first use and hooks onFontChanged to its font
 * property; that handler reads the font, resolves it to a font file and sends the result. quiet_
 * holds back reports while the panel is being shown, and selected_ remembers that a font has been
 * set.
 */
#include "kits/appkit/FontPanel.h"

#include "kits/appkit/SharedPanelDialog.h"
#include "kits/imageio/FontResolver.h"

namespace appkit {

namespace {

constexpr int kFirstSize = 72;

// The desktop's interface font at the given size.
PangoFontDescription* desktopFont(int size) {
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
  PangoFontDescription* font = pango_font_description_from_string(name != nullptr ? name : "Sans");
  g_free(name);
  // Pango counts sizes in units of 1/1024 point, so 72 points become 73728. This replaces the size
  // that came with the desktop's font name.
  pango_font_description_set_size(font, size * PANGO_SCALE);
  return font;
}

}  // namespace

FontPanel& FontPanel::shared() {
  static FontPanel panel;
  return panel;
}

void FontPanel::onFontChanged(void* chooser, void*, void* self) {
  auto* panel = static_cast<FontPanel*>(self);
  PangoFontDescription* font = gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(chooser));
  if (font == nullptr) return;
  // Set before the quiet_ check, so a font taken while the panel is being shown counts as a
  // selection too.
  panel->selected_ = true;
  FontSelection selection;
  const char* family = pango_font_description_get_family(font);
  selection.family = family != nullptr ? family : "";
  selection.weight = static_cast<int>(pango_font_description_get_weight(font));
  const PangoStyle style = pango_font_description_get_style(font);
  // Italic and oblique are one flag for the target, but the resolver below is told which of the
  // two it is.
  selection.slanted = style != PANGO_STYLE_NORMAL;
  selection.size = static_cast<double>(pango_font_description_get_size(font)) / PANGO_SCALE;
  pango_font_description_free(font);
  if (panel->quiet_) return;

  imageio::FontFile file;
  const imageio::FontSlant slant = style == PANGO_STYLE_ITALIC    ? imageio::FontSlant::Italic
                                   : style == PANGO_STYLE_OBLIQUE ? imageio::FontSlant::Oblique
                                                                  : imageio::FontSlant::Roman;
  if (!imageio::resolveFontFace(selection.family, selection.weight, slant, file) || file.path.empty()) return;
  selection.path = file.path;
  selection.faceIndex = file.faceIndex;
  panel->target_.send(selection);
}

void FontPanel::makeKeyAndOrderFront() {
  if (!canShowPanels()) return;
  // Raised only after the early return, which would otherwise leave it on and silence later
  // changes. It stays up until the default font is set and the window presented.
  quiet_ = true;
  if (dialog_ == nullptr) {
    dialog_ = gtk_font_chooser_dialog_new("Fonts", nullptr);
    keepAsSharedPanel(dialog_, "notify::font-desc", G_CALLBACK(onFontChanged), this);
  }
  // Keeps a later showing from replacing the user's font with the default.
  if (!selected_) {
    PangoFontDescription* font = desktopFont(kFirstSize);
    gtk_font_chooser_set_font_desc(GTK_FONT_CHOOSER(dialog_), font);
    pango_font_description_free(font);
    selected_ = true;
  }
  gtk_window_present(GTK_WINDOW(dialog_));
  quiet_ = false;
}

bool FontPanel::isVisible() const { return dialog_ != nullptr && gtk_widget_get_visible(dialog_); }

}  // namespace appkit

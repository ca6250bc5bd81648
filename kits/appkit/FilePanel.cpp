#include "kits/appkit/FilePanel.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "kits/appkit/View.h"
#include "kits/appkit/Window.h"

namespace appkit {

namespace {
std::vector<std::weak_ptr<FilePanel>>& visiblePanels() {
  static std::vector<std::weak_ptr<FilePanel>> panels;
  return panels;
}

gboolean keyForUnrealizedFocus(GtkWidget* dialog, GdkEventKey*, void*) {
  // A key typed into the file list ("/", "~", a letter, Ctrl+L) opens the chooser's location field and gives it
  // the keyboard at once, but the field gets its window only with the next frame: the keys that come before
  // it (the rest of a path typed quickly, or while the program is busy, the release of the key itself) would
  // be dropped with a toolkit complaint. The field gets its window before the key reaches it.
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  if (focus && !gtk_widget_get_realized(focus) && gtk_widget_get_realized(dialog)) gtk_widget_realize(focus);
  return FALSE;
}
}  // namespace

FilePanel::FilePanel(int action, const char* acceptLabel)
    : dialog_(gtk_file_chooser_dialog_new("", nullptr, GtkFileChooserAction(action), "_Cancel",
                                          GTK_RESPONSE_CANCEL, acceptLabel, GTK_RESPONSE_ACCEPT, nullptr)) {
  g_object_ref_sink(dialog_);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog_), TRUE);
  g_signal_connect(dialog_, "response", G_CALLBACK(onResponse), this);
  // Escape and the close button answer the dialog (GtkDialog's own handler emits the response) and then, by
  // default, destroy it with everything in it, the accessory view's widgets too, which belong to their views and
  // show in the next panel. The panel hides instead, and goes when its owner lets it go.
  g_signal_connect(dialog_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, void*) -> gboolean { return TRUE; }),
                   nullptr);
  // However the dialog goes, the accessory view is taken out first: its widgets are its views', not the dialog's.
  g_signal_connect(dialog_, "destroy", G_CALLBACK(onDestroy), this);
  g_signal_connect(dialog_, "key-press-event", G_CALLBACK(keyForUnrealizedFocus), nullptr);
  g_signal_connect(dialog_, "key-release-event", G_CALLBACK(keyForUnrealizedFocus), nullptr);
}

FilePanel::~FilePanel() {
  g_signal_handlers_disconnect_by_data(dialog_, this);
  setAccessoryView(nullptr);
  gtk_widget_destroy(dialog_);
  g_object_unref(dialog_);
}

void FilePanel::setTitle(const std::string& title) { gtk_window_set_title(GTK_WINDOW(dialog_), title.c_str()); }

void FilePanel::setAllowedFileTypes(const std::vector<std::string>& types) {
  allowedTypes_ = types;
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog_);
  GSList* old = gtk_file_chooser_list_filters(chooser);
  for (GSList* l = old; l; l = l->next) gtk_file_chooser_remove_filter(chooser, GTK_FILE_FILTER(l->data));
  g_slist_free(old);
  if (types.empty()) return;
  GtkFileFilter* filter = gtk_file_filter_new();
  std::string name;
  for (const auto& t : types) {
    gtk_file_filter_add_pattern(filter, ("*." + t).c_str());
    name += (name.empty() ? "*." : ", *.") + t;
  }
  gtk_file_filter_set_name(filter, name.c_str());
  gtk_file_chooser_add_filter(chooser, filter);
  gtk_file_chooser_set_filter(chooser, filter);
}

void FilePanel::setDirectory(const std::string& path) {
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog_), path.c_str());
}

void FilePanel::setAccessoryView(View* view) {
  if (view == accessory_) return;
  if (accessory_) gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(dialog_), nullptr);
  accessory_ = view;
  if (accessory_) {
    gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(dialog_), accessory_->widget());
    gtk_widget_show_all(accessory_->widget());
  }
}

void FilePanel::beginSheetModalForWindow(Window* parent, std::function<void(int)> completion) {
  completion_ = std::move(completion);
  path_.clear();
  keepAlive_ = shared_from_this();
  gtk_window_set_transient_for(GTK_WINDOW(dialog_), parent ? parent->gtkWindow() : nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
  auto& panels = visiblePanels();
  panels.erase(std::remove_if(panels.begin(), panels.end(), [](auto& w) { return w.expired(); }), panels.end());
  panels.push_back(keepAlive_);
  gtk_widget_show_all(dialog_);
  gtk_window_present(GTK_WINDOW(dialog_));
}

bool FilePanel::isVisible() const { return gtk_widget_get_visible(dialog_); }

std::shared_ptr<FilePanel> FilePanel::visiblePanel() {
  auto& panels = visiblePanels();
  for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
    if (auto p = it->lock()) {
      if (p->isVisible()) return p;
    }
  }
  return nullptr;
}

void FilePanel::onDestroy(GtkWidget*, void* data) {
  auto* self = static_cast<FilePanel*>(data);
  if (!self->accessory_) return;
  GtkWidget* widget = self->accessory_->widget();
  if (GtkWidget* parent = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(parent), widget);
  self->accessory_ = nullptr;
}

void FilePanel::onResponse(GtkWidget*, int response, void* data) {
  auto* self = static_cast<FilePanel*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    std::string path = self->acceptedPath();
    if (path.empty()) return;  // refused: the panel stays up
    self->path_ = path;
    self->finish(kModalResponseOK);
  } else {
    self->finish(kModalResponseCancel);
  }
}

void FilePanel::finish(int result) {
  gtk_widget_hide(dialog_);
  auto& panels = visiblePanels();
  panels.erase(std::remove_if(panels.begin(), panels.end(),
                              [this](auto& w) { auto p = w.lock(); return !p || p.get() == this; }),
               panels.end());
  // The completion may drop the owner's last reference: keep this panel until the call is over.
  std::shared_ptr<FilePanel> self = std::move(keepAlive_);
  std::function<void(int)> completion = std::move(completion_);
  if (completion) completion(result);
}

}  // namespace appkit

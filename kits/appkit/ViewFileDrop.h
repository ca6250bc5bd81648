#pragma once
// Files dropped on a widget from a file manager (the stand-in for a view registered for file-name drags):
// the local paths of the drop reach a handler, whose answer accepts or refuses the drop.

#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace appkit {

class ViewFileDrop {
 public:
  using Handler = std::function<bool(const std::vector<std::string>& paths)>;
  // Registers widget for drops of file lists; handler runs on the main thread for each drop.
  ViewFileDrop(GtkWidget* widget, Handler handler);
  ~ViewFileDrop();
  ViewFileDrop(const ViewFileDrop&) = delete;
  ViewFileDrop& operator=(const ViewFileDrop&) = delete;

  // The local paths of a text/uri-list; entries that are no local files are left out.
  static std::vector<std::string> pathsFromUriList(const std::string& uriList);

 private:
  static void onReceived(GtkWidget*, void* context, int x, int y, void* data, unsigned info, unsigned time,
                         void* self);
  GtkWidget* widget_;
  Handler handler_;
  unsigned long signal_ = 0;
};

}  // namespace appkit

#pragma once
// What the open and save panels share (the stand-in for NSSavePanel's common part): a GtkFileChooserDialog
// with the allowed file types, an accessory view under the file list, and a run as a window-modal sheet.
// A panel keeps itself alive while it is up, so it is made as a shared object.

#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace appkit {

class View;
class Window;

enum : int { kModalResponseCancel = 0, kModalResponseOK = 1 };

class FilePanel : public std::enable_shared_from_this<FilePanel> {
 public:
  virtual ~FilePanel();
  FilePanel(const FilePanel&) = delete;
  FilePanel& operator=(const FilePanel&) = delete;

  GtkWidget* dialog() const { return dialog_; }

  void setTitle(const std::string& title);
  // Extensions without the dot, as given (the list is matched as written; give both cases where both count).
  // Empty: every file.
  void setAllowedFileTypes(const std::vector<std::string>& types);
  const std::vector<std::string>& allowedFileTypes() const { return allowedTypes_; }
  void setDirectory(const std::string& path);
  // Shown under the file list (not owned; it must outlive the panel's run). Null removes it.
  void setAccessoryView(View* view);
  View* accessoryView() const { return accessory_; }

  // The chosen file after OK ("" before).
  const std::string& path() const { return path_; }

  // Shows the panel modal for the parent window (free-standing when null) and returns at once. The
  // completion gets kModalResponseOK or kModalResponseCancel once the panel is gone. Main thread.
  void beginSheetModalForWindow(Window* parent, std::function<void(int)> completion);
  bool isVisible() const;

  // The panel that is up, newest first (null when none): how tests reach a panel the program opened.
  static std::shared_ptr<FilePanel> visiblePanel();

 protected:
  FilePanel(int action, const char* acceptLabel);
  // The file the dialog chose, checked and completed by the panel's kind; "" refuses the OK (the dialog
  // stays up).
  virtual std::string acceptedPath() = 0;

 private:
  static void onResponse(GtkWidget*, int response, void* self);
  static void onDestroy(GtkWidget*, void* self);
  void finish(int result);

  GtkWidget* dialog_;
  std::vector<std::string> allowedTypes_;
  View* accessory_ = nullptr;
  std::string path_;
  std::function<void(int)> completion_;
  std::shared_ptr<FilePanel> keepAlive_;  // set while the panel is up
};

}  // namespace appkit

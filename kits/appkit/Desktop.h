#pragma once
// The desktop's services to the program: the recent-documents list (the stand-in for the document
// controller's noteNewRecentDocumentURL:) and opening addresses in the user's chosen programs (the shared
// workspace's openURL:).

#include <string>
#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace appkit {

// Adds a local file to the desktop's recent documents (most recent first). False when the path is not an
// absolute path of an existing regular file or the list refuses it. Main thread.
bool noteNewRecentDocument(const std::string& path);
// The recent documents this program added, most recent first, as local paths of files that still exist.
std::vector<std::string> recentDocuments();

// Opens uri (a web address, a file URI...) with the user's program for it. False with *error set when no
// program takes it. Main thread, with a display.
bool showURI(const std::string& uri, GtkWindow* parent = nullptr, std::string* error = nullptr);

}  // namespace appkit

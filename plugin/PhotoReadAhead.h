#pragma once
// A photo read for import on a thread of its own ("photo-read-ahead"), started as soon as the file is known: it
// is decoded while the window paints, and the import takes the result instead of reading the file again.
// Owned and used on the main thread; the thread touches only its own result until it is joined.

#include <string>
#include <thread>

#include "plugin/PhotoImport.h"

namespace plugin {

class PhotoReadAhead {
 public:
  PhotoReadAhead() = default;
  ~PhotoReadAhead();  // joins the thread
  PhotoReadAhead(const PhotoReadAhead&) = delete;
  PhotoReadAhead& operator=(const PhotoReadAhead&) = delete;

  // Starts reading path (shrunk copies named inside folder) unless that path is being read already; a read of
  // another path is waited for and dropped first.
  void start(const std::string& path, const std::string& folder);
  // What readPhotoForImport would give for path, when the read ahead was of that path: it is waited for and
  // handed over (true, with its answer in ok). False when none was started for path (nothing is waited for
  // then, and a read of another path is dropped).
  bool take(const std::string& path, ImportedPhoto& out, std::string& error, bool& ok);

 private:
  void drop();

  std::string path_;
  std::thread thread_;
  ImportedPhoto photo_;
  std::string error_;
  bool ok_ = false;
};

}  // namespace plugin

#pragma once
// A photo read for import on a reading thread ("photo-readahead"), started as soon as the file is known: it is
// decoded while the window paints, and the import takes the result instead of reading the file again.
// Owned and used on the main thread, which never waits on it but for the import of the read's own path. Each
// read owns what it reads, shared with the owner while the owner holds it: one dropped while it runs is
// abandoned, and its thread frees the photo when it ends. The whole process reads at most kMaxReadsInFlight
// photos at once; later reads wait for a thread, and one dropped before its turn is never read.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "plugin/PhotoImport.h"

namespace plugin {

class PhotoReadAhead {
 public:
  // What a read runs: readPhotoForImport, unless a test gives a stand-in (one it can hold up).
  using Reader = std::function<bool(const std::string& path, const std::string& folder, ImportedPhoto& out,
                                    std::string& error)>;
  explicit PhotoReadAhead(Reader reader = {}) : reader_(std::move(reader)) {}
  ~PhotoReadAhead();  // returns at once: reads still running are abandoned
  PhotoReadAhead(const PhotoReadAhead&) = delete;
  PhotoReadAhead& operator=(const PhotoReadAhead&) = delete;

  // Starts reading path (shrunk copies named inside folder) unless that path is read already or was read.
  // Returns at once. Two reads are held, the newest and the one before it (waiting, running, or finished and
  // kept for its own import); an older one is dropped: never read if it was still waiting, else abandoned.
  void start(const std::string& path, const std::string& folder);
  // The same for a file opened already (by the check at the photo's choice): the read reads that file, and
  // is the one taken for it; a read of the same path from another opening is another read.
  void start(const OpenedPhoto& file, const std::string& folder);
  // What readPhotoForImport would give for path, when a read held is of that path: handed over once (true,
  // with its answer in ok). The import still waits for that read to finish when it runs: it would read the
  // same file as long itself. False at once when none is held for path (reads of other paths stay).
  bool take(const std::string& path, ImportedPhoto& out, std::string& error, bool& ok);
  // The same for the read started for file.
  bool take(const OpenedPhoto& file, ImportedPhoto& out, std::string& error, bool& ok);
  // The import of file will not come (a later photo superseded it): its read is dropped as above.
  void forget(const OpenedPhoto& file);
  void forget(const std::string& path);
  // True while a read of path is held and has not finished (waiting or running): take would wait for it.
  bool reading(const std::string& path) const;

  // Photos read at once by the whole process: a decoded photo holds hundreds of megabytes while it is read.
  static constexpr int kMaxReadsInFlight = 2;

  // True while a reading thread of this process runs, for abandoned reads too: the process may end without
  // waiting for a photo nobody will show.
  static bool anyRunning();

  // The reading thread's name (the system allows 15 bytes).
  static constexpr char kThreadName[] = "photo-readahead";

 private:
  struct Read;
  struct Queue;  // the process's reads waiting for a thread, and its reading threads
  static Queue& queue();
  static void readWhileWaiting();
  static void drop(std::shared_ptr<Read>& read);
  void start(const std::string& path, const OpenedPhoto& file, const std::string& folder);
  bool take(const std::string& path, const OpenedPhoto& file, ImportedPhoto& out, std::string& error, bool& ok);
  std::shared_ptr<Read>* held(const std::string& path, const OpenedPhoto& file);

  Reader reader_;
  std::shared_ptr<Read> newest_;
  std::shared_ptr<Read> before_;
};

}  // namespace plugin

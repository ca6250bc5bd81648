#pragma once
// The lock that keeps two processes off the one working copy of the document: an exclusive flock on a file in
// the Caches folder, held for the life of the process. The file also records whether the last holder ended in
// order, so a start after a crash knows that the working copy left behind holds unsaved work.

#include <memory>
#include <string>

namespace appkit {

class WorkingCopyLock {
 public:
  // The lock file's name in its folder.
  static constexpr const char* kFileName = "working-copy.lock";

  // Takes the lock in directory (the Caches folder when empty), creating the folder and the file as needed.
  // Never blocks: when another process holds it, or the file cannot be made, the result is null and *error
  // (when given) says why in words for the user; *heldElsewhere (when given) tells the first case from the others.
  static std::unique_ptr<WorkingCopyLock> acquire(const std::string& directory = "", std::string* error = nullptr,
                                                  bool* heldElsewhere = nullptr);

  // Releases the lock without marking it clean: the next holder sees an unclean end, as after a crash.
  ~WorkingCopyLock();
  WorkingCopyLock(const WorkingCopyLock&) = delete;
  WorkingCopyLock& operator=(const WorkingCopyLock&) = delete;

  // True when the file was new or its last holder marked it clean; false after a crash or a kill.
  bool previousEndWasClean() const { return previousClean_; }
  const std::string& path() const { return path_; }

  // Records the orderly end and releases the lock. Returns false when the mark could not be written (the
  // next start then treats the end as unclean, which only costs it a check of the working copy).
  bool markCleanAndRelease();

 private:
  WorkingCopyLock(int fd, std::string path, bool previousClean);
  void release();

  int fd_ = -1;
  std::string path_;
  bool previousClean_ = true;
};

}  // namespace appkit

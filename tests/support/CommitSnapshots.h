#pragma once
// Every state a process killed at any moment can leave a document file in. With SQLite's rollback journal a kill
// leaves the file as its last committed transaction left it: while an instance lives, each connection the
// process opens from then on copies the file just before each of its commits (the state the transaction before
// left: nothing reaches the file before the commit while the page cache holds the transaction), and copyNow gives
// the state after everything committed so far.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class CommitSnapshots {
 public:
  // Copies of file go into folder. The connections to the file close before the instance goes.
  CommitSnapshots(const std::string& file, const std::string& folder)
      : file_(std::filesystem::absolute(file).string()), folder_(folder) {
    std::lock_guard<std::mutex> lock(mutex());
    // Once for the process: SQLite calls it for every connection opened afterwards.
    static const bool installed = sqlite3_auto_extension(reinterpret_cast<void (*)()>(&HookConnection)) == SQLITE_OK;
    installed_ = installed;
    current() = this;
  }
  ~CommitSnapshots() {
    std::lock_guard<std::mutex> lock(mutex());
    current() = nullptr;
    if (fd_ >= 0) ::close(fd_);
  }
  CommitSnapshots(const CommitSnapshots&) = delete;
  CommitSnapshots& operator=(const CommitSnapshots&) = delete;

  bool installed() const { return installed_; }
  // Each commit of the file waits this long after its copy, as on a slow disk: a caller that does not wait for its
  // writes finds them still missing.
  void slowCommits(std::chrono::milliseconds pause) {
    std::lock_guard<std::mutex> lock(mutex());
    pause_ = pause;
  }
  // The copies made before commits since the last call, oldest first.
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock(mutex());
    std::vector<std::string> taken;
    taken.swap(beforeCommits_);
    return taken;
  }
  // A copy of the file as it is now; "" when it cannot be made.
  std::string copyNow() { return Copy(); }

 private:
  // Guards the instance in use and its list.
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static CommitSnapshots*& current() {
    static CommitSnapshots* instance = nullptr;
    return instance;
  }
  static int HookConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, &BeforeCommit, db);
    return SQLITE_OK;
  }
  // On the committing thread, before the commit: the file still holds the transaction before.
  static int BeforeCommit(void* connection) {
    sqlite3* db = static_cast<sqlite3*>(connection);
    const char* name = sqlite3_db_filename(db, "main");
    std::lock_guard<std::mutex> lock(mutex());
    CommitSnapshots* self = current();
    if (!self || !name || self->file_ != name) return 0;
    const std::string copy = self->Copy();
    if (!copy.empty()) self->beforeCommits_.push_back(copy);
    std::this_thread::sleep_for(self->pause_);
    return 0;
  }
  // The file's bytes as they are, read through one descriptor kept open: closing a descriptor of the file would
  // drop the locks the document's connection holds on it.
  std::string Copy() {
    std::lock_guard<std::mutex> lock(fileMutex_);
    if (fd_ < 0) fd_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return "";
    std::string bytes(size_t(st.st_size), '\0');
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::pread(fd_, &bytes[done], bytes.size() - done, off_t(done));
      if (n <= 0) return "";
      done += size_t(n);
    }
    const std::string to = folder_ + "/state-" + std::to_string(++copies_) + ".qvdb";
    std::ofstream out(to, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out.good() ? to : "";
  }

  const std::string file_;
  const std::string folder_;
  bool installed_ = false;
  std::chrono::milliseconds pause_{0};
  std::mutex fileMutex_;
  int fd_ = -1;
  int copies_ = 0;
  std::vector<std::string> beforeCommits_;
};

}  // namespace testsupport

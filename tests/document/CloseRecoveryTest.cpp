// Closing a document whose writes fail: the queued cells and events go into a recovery file that the next open
// applies byte for byte, the close reports it, and a document that can only be read says so when it opens.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "document/Database.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::MakeCell;
using doctest::RawDb;
using doctest::TempDir;

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

myeventinfo MakeEvent(int index, int stroke) {
  myeventinfo event;
  event.EventIndex = index;
  event.EventClass = 11;
  event.StrokeID = stroke;
  event.Para1 = 1;
  event.FileName = "end of stroke " + std::to_string(stroke);
  return event;
}

// Runs the check in a child process without root's rights (file modes do not stop root); the child's exit
// status is the number of failed expectations.
int RunUnprivileged(const std::function<int()>& check) {
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    _exit(check());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

}  // namespace

// A full disk at close: everything queued is kept beside the document and comes back at the next open.
TEST(CloseRecovery, QueuedItemsOfAFullDiskComeBackAtTheNextOpen) {
  TempDir dir;
  setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
  const std::string path = dir.File("full.qvdb");
  {
    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen());
    EXPECT_FALSE(db.IsReadOnly());
    const int pages = static_cast<int>(RawDb(path).Int("PRAGMA page_count"));
    ASSERT_EQ(0, db.ExecuteStatement(("PRAGMA max_page_count = " + std::to_string(pages)).c_str()));
    for (int i = 0; i < 30; ++i) {
      auto cell = MakeCell(1 + i / 10, i % 10, i / 10);
      ASSERT_EQ(0, db.SaveCellInfo(cell.data(), i % 10, i / 10, 1 + i / 10, 1));
    }
    for (int i = 1; i <= 3; ++i) {
      myeventinfo event = MakeEvent(i, i);
      ASSERT_EQ(0, db.SaveEventInfo(&event));
    }
    EXPECT_EQ(-1, db.CloseDB());
    EXPECT_NE(std::string::npos, db.GetCloseError().find(CDatabase::RecoveryPathBeside(path)));
    EXPECT_NE(std::string::npos, db.GetCloseError().find("30 cells and 3 events"));
  }
  ASSERT_TRUE(Exists(CDatabase::RecoveryPathBeside(path)));
  EXPECT_EQ(0, RawDb(path).Int("SELECT COUNT(*) FROM StrokesDataInfo"));

  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  EXPECT_FALSE(Exists(CDatabase::RecoveryPathBeside(path)));
  std::vector<unsigned char> picture(kCellBytes);
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(CDatabase::kCellFound, db.GetCellInfoDirect(picture.data(), i % 10, i / 10, 1 + i / 10));
    ASSERT_EQ(MakeCell(1 + i / 10, i % 10, i / 10), picture) << "cell " << i;
  }
  EXPECT_EQ(3, db.GetMaxEventIndex());
  myeventinfo event;
  ASSERT_EQ(2, db.GetNextEventInfo(&event, 1, false));
  EXPECT_EQ("end of stroke 2", event.FileName);
  EXPECT_EQ(0, db.CloseDB());
}

// A read-only document says so at open; what was queued into it waits in a recovery file until the document
// can be written again: beside it when its folder takes files, else in the caches folder.
TEST(CloseRecovery, ReadOnlyDocumentReportsItselfAndKeepsItsWork) {
  struct Case {
    const char* name;
    mode_t fileMode, folderMode;
    bool besideTheDocument;
  };
  const Case cases[] = {{"read-only file", 0444, 0777, true}, {"read-only folder", 0666, 0555, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0777));
    const std::string folder = dir.File("docs");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0777));
    const std::string path = folder + "/locked.qvdb";
    {
      CDatabase db(path.c_str(), 8000);
      ASSERT_TRUE(db.IsOpen());
    }
    ASSERT_EQ(0, chmod(path.c_str(), c.fileMode));
    ASSERT_EQ(0, chmod(folder.c_str(), c.folderMode));
    const std::string recovery =
        c.besideTheDocument ? CDatabase::RecoveryPathBeside(path) : CDatabase::RecoveryPathInCaches(path);
    // Asking for the caches path made the caches folder here, as root: the unprivileged child must write in it.
    for (const char* made : {"cache", "cache/quellane"}) chmod(dir.File(made).c_str(), 0777);
    const int failures = RunUnprivileged([&] {
      CDatabase db(path.c_str(), 8000);
      int failed = !db.IsOpen() + !db.IsReadOnly();
      auto cell = MakeCell(4, 2, 3);
      myeventinfo event = MakeEvent(1, 4);
      failed += db.SaveCellInfo(cell.data(), 2, 3, 4, 1) != 0;
      failed += db.SaveEventInfo(&event) != 0;
      failed += db.CloseDB() != -1;
      failed += db.GetCloseError().find(recovery) == std::string::npos;
      return failed;
    });
    EXPECT_EQ(0, failures);
    ASSERT_TRUE(Exists(recovery));
    // Still read-only: the recovery file stays.
    EXPECT_EQ(0, RunUnprivileged([&] {
                CDatabase db(path.c_str(), 8000);
                return !db.IsOpen() + !db.IsReadOnly() + !Exists(recovery);
              }));

    ASSERT_EQ(0, chmod(path.c_str(), 0666));
    ASSERT_EQ(0, chmod(folder.c_str(), 0777));
    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
    EXPECT_FALSE(db.IsReadOnly());
    std::vector<unsigned char> picture(kCellBytes);
    ASSERT_EQ(CDatabase::kCellFound, db.GetCellInfoDirect(picture.data(), 2, 3, 4));
    EXPECT_EQ(MakeCell(4, 2, 3), picture);
    EXPECT_EQ(1, db.GetMaxEventIndex());
    EXPECT_FALSE(Exists(recovery));
  }
}

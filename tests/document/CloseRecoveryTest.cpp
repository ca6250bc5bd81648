// Closing a document whose writes fail: the queued cells and events go into a recovery file that the next open
// applies byte for byte, the close reports it, and a document that can only be read says so when it opens.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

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

namespace {

// Queues cells 0 .. count-1 of stroke 1 into the document at path and closes it on a full disk: the cells wait
// in the recovery file beside it.
void LeaveRecoveryFile(const std::string& path, int count) {
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  const int pages = static_cast<int>(RawDb(path).Int("PRAGMA page_count"));
  ASSERT_EQ(0, db.ExecuteStatement(("PRAGMA max_page_count = " + std::to_string(pages)).c_str()));
  for (int i = 0; i < count; ++i) {
    auto cell = MakeCell(1, i, 0);
    ASSERT_EQ(0, db.SaveCellInfo(cell.data(), i, 0, 1, 1));
  }
  ASSERT_EQ(-1, db.CloseDB());
}

// A document at path holding one cell of its own, at (50, 50).
void MakeDocumentWithOneCell(const std::string& path) {
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  auto cell = MakeCell(1, 50, 50);
  ASSERT_EQ(0, db.SaveCellInfo(cell.data(), 50, 50, 1, 1));
  ASSERT_EQ(0, db.CloseDB());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> KeptAside(const std::string& recovery) {
  std::vector<std::string> kept;
  const std::filesystem::path place(recovery);
  for (const auto& entry : std::filesystem::directory_iterator(place.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(place.filename().string() + ".kept-", 0) == 0) kept.push_back(entry.path().string());
  }
  return kept;
}

}  // namespace

// The recovery file is found by the document's path, but only the document that left it, as it was then, takes
// it in. Any other document at that path (a new one made there, another renamed onto it as the program's Open
// does with its working copy), a changed owner, or a file without an owner (an older program's) opens with its
// own cells only; the file is renamed aside, not applied and not deleted, and the open says where it went.
TEST(CloseRecovery, OnlyTheDocumentThatLeftTheRecoveryFileTakesItIn) {
  struct Case {
    const char* name;
    // Changes the owner at path, or moves it to away and puts another document (made at other) there.
    std::function<void(const std::string& path, const std::string& away, const std::string& other)> bring;
    int ownCells;        // the cells the document opened at path holds of its own
    bool ownerComesBack; // whether the owner, brought back as it was, takes the kept file in
  };
  const Case cases[] = {
      {"a new document made at the path",
       [](const std::string& path, const std::string& away, const std::string&) {
         ASSERT_EQ(0, std::rename(path.c_str(), away.c_str()));
       },
       0, true},
      {"another document renamed onto the path",
       [](const std::string& path, const std::string& away, const std::string& other) {
         ASSERT_EQ(0, std::rename(path.c_str(), away.c_str()));
         MakeDocumentWithOneCell(other);
         ASSERT_EQ(0, std::rename(other.c_str(), path.c_str()));
       },
       1, true},
      {"the owner changed after the close",
       [](const std::string& path, const std::string&, const std::string&) {
         ASSERT_TRUE(RawDb(path).Exec("INSERT INTO DocumentSetting(name, position, value) VALUES('x', 0, 1)"));
       },
       0, false},
      {"a recovery file that names no owner",
       [](const std::string& path, const std::string&, const std::string&) {
         ASSERT_TRUE(RawDb(CDatabase::RecoveryPathBeside(path)).Exec("DROP TABLE DocumentSetting"));
       },
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
    const std::string path = dir.File("doc.qvdb"), away = dir.File("owner.qvdb"), other = dir.File("other.qvdb");
    const std::string recovery = CDatabase::RecoveryPathBeside(path);
    LeaveRecoveryFile(path, 3);
    ASSERT_TRUE(Exists(recovery));
    c.bring(path, away, other);
    const std::string left = ReadFile(recovery);

    std::string kept;
    {
      CDatabase db(path.c_str(), 8000);
      ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
      EXPECT_EQ(c.ownCells, RawDb(path).Int("SELECT COUNT(*) FROM StrokesDataInfo"));
      std::vector<unsigned char> picture(kCellBytes);
      EXPECT_EQ(CDatabase::kNoCell, db.GetCellInfoDirect(picture.data(), 0, 0, 1)) << "a foreign cell came in";
      EXPECT_FALSE(Exists(recovery));
      const std::vector<std::string> aside = KeptAside(recovery);
      ASSERT_EQ(1u, aside.size());
      kept = aside[0];
      EXPECT_TRUE(left == ReadFile(kept)) << "the kept file is the one left, untouched";
      EXPECT_NE(std::string::npos, db.GetOpenNotice().find(kept)) << db.GetOpenNotice();
    }
    if (!c.ownerComesBack) continue;
    // Told where the file went, the user brings the owner and the file back: the owner takes its cells in.
    ASSERT_EQ(0, std::rename(away.c_str(), path.c_str()));
    ASSERT_EQ(0, std::rename(kept.c_str(), recovery.c_str()));
    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
    EXPECT_TRUE(db.GetOpenNotice().empty()) << db.GetOpenNotice();
    EXPECT_FALSE(Exists(recovery));
    std::vector<unsigned char> picture(kCellBytes);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(CDatabase::kCellFound, db.GetCellInfoDirect(picture.data(), i, 0, 1)) << "cell " << i;
      EXPECT_EQ(MakeCell(1, i, 0), picture);
    }
  }
}

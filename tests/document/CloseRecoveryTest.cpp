// Closing a document whose writes fail: the queued cells and events go into a recovery file that the next open
// applies byte for byte, the close reports it, and a document that can only be read says so when it opens.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "document/Database.h"
#include "document/DocumentIdentity.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/FullDisk.h"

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
    // A list stored before the disk filled, and a newer one queued with the actions that do not reach it.
    ASSERT_EQ(0, db.QueueSetting("marks", {9, 9}));
    ASSERT_EQ(1, db.WaitFinfishSaving());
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
    ASSERT_EQ(0, db.QueueSetting("marks", {0, 1, 1, 2, 1, 1}));
    EXPECT_EQ(-1, db.CloseDB());
    EXPECT_NE(std::string::npos, db.GetCloseError().find(CDatabase::RecoveryPathBeside(path)));
    EXPECT_NE(std::string::npos, db.GetCloseError().find("30 cells and 3 events"));
  }
  ASSERT_TRUE(Exists(CDatabase::RecoveryPathBeside(path)));
  EXPECT_EQ(0, RawDb(path).Int("SELECT COUNT(*) FROM StrokesDataInfo"));
  const long long identityRows = RawDb(path).Int("SELECT COUNT(*) FROM DocumentSetting WHERE name = 'DocumentIdentity'");
  // A file that names the document's identity among its settings gives it none.
  ASSERT_TRUE(RawDb(CDatabase::RecoveryPathBeside(path))
                  .Exec("INSERT INTO DocumentSetting(name, position, value) VALUES('DocumentIdentity', 9, 1)"));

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
  std::vector<double> marks;
  ASSERT_EQ(0, db.GetSetting("marks", marks));
  EXPECT_EQ((std::vector<double>{0, 1, 1, 2, 1, 1}), marks);
  EXPECT_EQ(0, db.CloseDB());
  EXPECT_EQ(identityRows, RawDb(path).Int("SELECT COUNT(*) FROM DocumentSetting WHERE name = 'DocumentIdentity'"));
  EXPECT_EQ(0, RawDb(path).Int("SELECT COUNT(*) FROM DocumentSetting WHERE name = 'RecoveryOwner'"));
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

// A document holding one cell of its own and, beside it, the recovery file of three cells that a close on a
// full disk left; the Caches folder is in the same temporary folder.
struct DocumentWithRecoveryFile {
  DocumentWithRecoveryFile() {
    setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
    MakeDocumentWithOneCell(path);
    LeaveRecoveryFile(path, 3);
  }
  TempDir dir;
  const std::string path = dir.File("doc.qvdb");
  const std::string recovery = CDatabase::RecoveryPathBeside(path);
};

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

// The one file kept aside for `recovery`, byte for byte the file `left`, and named by the open's notice, which
// says `told`; the notice comes back for further checks.
std::string ExpectKeptAsideUntouched(const CDatabase& db, const std::string& recovery, const std::string& left,
                                     const std::string& told) {
  const std::vector<std::string> aside = KeptAside(recovery);
  EXPECT_EQ(1u, aside.size());
  if (aside.size() != 1) return "";
  EXPECT_TRUE(left == ReadFile(aside[0])) << "the kept file is the one left, untouched";
  const std::string notice = db.GetOpenNotice();
  EXPECT_NE(std::string::npos, notice.find(told)) << notice;
  EXPECT_NE(std::string::npos, notice.find(aside[0] + " ")) << notice;
  return notice;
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
      {"another document renamed onto the path, its change counter the owner's at the close",
       [](const std::string& path, const std::string& away, const std::string& other) {
         ASSERT_EQ(0, std::rename(path.c_str(), away.c_str()));
         MakeDocumentWithOneCell(other);
         ASSERT_EQ(0, std::rename(other.c_str(), path.c_str()));
         const long long counter = DWD_ReadChangeCounter(path.c_str());
         ASSERT_GT(counter, 0);
         ASSERT_TRUE(RawDb(CDatabase::RecoveryPathBeside(path))
                         .Exec("UPDATE DocumentSetting SET value = " + std::to_string(counter) +
                               " WHERE name = 'RecoveryOwner' AND position = 4"));
       },
       1, false},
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

namespace {

// Runs the check in a child process whose files cannot grow past limit bytes (SIGXFSZ ignored, so a write
// beyond fails as a full disk does); the child's exit status is the number of failed expectations.
int RunOnAFullDisk(rlim_t limit, const std::function<int()>& check) {
  pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit r {};
    if (getrlimit(RLIMIT_FSIZE, &r) != 0) _exit(100);
    r.rlim_cur = limit;
    if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(100);
    _exit(check());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

long long FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// Every file beside the document and in the caches folder whose name says it is a recovery file or one kept
// aside.
std::vector<std::string> RecoveryLeftovers(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".recovery") != std::string::npos) found.push_back(entry.path().string());
  }
  return found;
}

}  // namespace

// A close on a full disk keeps what it can and says so; what it could not keep leaves nothing behind. The next
// open, with room again, says nothing, keeps nothing aside, and has every cell the closes reported kept.
TEST(CloseRecovery, AFullDiskCloseLeavesNothingButWhatItKept) {
  struct Case {
    const char* name;
    bool roomForRecovery;  // only the document is full (its page limit); else no file may grow at all
  };
  const Case cases[] = {{"no room for the document nor for a recovery file", false},
                        {"no room for the document, room beside it", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
    const std::string path = dir.File("full.qvdb");
    MakeDocumentWithOneCell(path);
    const rlim_t limit = static_cast<rlim_t>(FileSize(path));
    std::vector<int> keptStrokes;
    for (int close = 0; close < 3; ++close) {
      const int stroke = 2 + close;
      auto closeFull = [&]() -> int {
        CDatabase db(path.c_str(), 8000);
        if (!db.IsOpen() || !db.GetOpenNotice().empty()) return 50;
        if (c.roomForRecovery) {
          const long long pages = RawDb(path).Int("PRAGMA page_count");
          db.ExecuteStatement(("PRAGMA max_page_count = " + std::to_string(pages)).c_str());
        }
        for (int i = 0; i < 5; ++i) {
          auto cell = MakeCell(stroke, i, 1);
          if (db.SaveCellInfo(cell.data(), i, 1, stroke, 1) != 0) return 51;
        }
        if (db.CloseDB() != -1) return 52;
        const bool kept = db.GetCloseError().find("they are kept in") != std::string::npos;
        return kept == c.roomForRecovery ? 0 : 53;
      };
      const int failed = c.roomForRecovery ? closeFull() : RunOnAFullDisk(limit, closeFull);
      ASSERT_EQ(0, failed) << "close " << close;
      if (c.roomForRecovery) keptStrokes.push_back(stroke);
      if (!c.roomForRecovery) {
        EXPECT_EQ(std::vector<std::string>{}, RecoveryLeftovers(dir.Path()));
      }
    }

    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
    EXPECT_EQ("", db.GetOpenNotice());
    EXPECT_EQ(std::vector<std::string>{}, RecoveryLeftovers(dir.Path()));
    std::vector<unsigned char> picture(kCellBytes);
    ASSERT_EQ(CDatabase::kCellFound, db.GetCellInfoDirect(picture.data(), 50, 50, 1));
    for (int close = 0; close < 3; ++close) {
      const int stroke = 2 + close;
      const bool kept = std::find(keptStrokes.begin(), keptStrokes.end(), stroke) != keptStrokes.end();
      for (int i = 0; i < 5; ++i) {
        const int found = db.GetCellInfoDirect(picture.data(), i, 1, stroke);
        ASSERT_EQ(kept ? CDatabase::kCellFound : CDatabase::kNoCell, found) << "stroke " << stroke << " cell " << i;
        if (kept) {
          EXPECT_EQ(MakeCell(stroke, i, 1), picture);
        }
      }
    }
  }
}

// A recovery file whose owner reads but whose pages are damaged never keeps its document from opening: the
// document opens with its own cells, the file is kept aside untouched, the user is told it is damaged and
// where it is, and the next open is quiet.
TEST(CloseRecovery, ADamagedRecoveryFileIsKeptAsideAndTheDocumentOpens) {
  struct Case {
    const char* name;
    std::function<void(const std::string& recovery)> damage;
  };
  const Case cases[] = {
      {"its cell table's page overwritten",
       [](const std::string& recovery) {
         const long long root = RawDb(recovery).Int("SELECT rootpage FROM sqlite_master WHERE name = 'StrokesDataInfo'");
         const long long pageSize = RawDb(recovery).Int("PRAGMA page_size");
         ASSERT_GT(root, 1);
         std::fstream file(recovery, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp((root - 1) * pageSize);
         const std::string garbage(static_cast<size_t>(pageSize), '\x5a');
         file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
       }},
      {"cut short",
       [](const std::string& recovery) { ASSERT_EQ(0, truncate(recovery.c_str(), FileSize(recovery) / 2)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DocumentWithRecoveryFile doc;
    const std::string &path = doc.path, &recovery = doc.recovery;
    ASSERT_TRUE(Exists(recovery));
    c.damage(recovery);
    const std::string damaged = ReadFile(recovery);
    {
      CDatabase db(path.c_str(), 8000);
      ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
      std::vector<unsigned char> picture(kCellBytes);
      ASSERT_EQ(CDatabase::kCellFound, db.GetCellInfoDirect(picture.data(), 50, 50, 1));
      EXPECT_EQ(MakeCell(1, 50, 50), picture);
      EXPECT_FALSE(Exists(recovery));
      const std::vector<std::string> aside = KeptAside(recovery);
      ASSERT_EQ(1u, aside.size());
      EXPECT_TRUE(damaged == ReadFile(aside[0])) << "the kept file is the one left, untouched";
      const std::string notice = db.GetOpenNotice();
      EXPECT_NE(std::string::npos, notice.find("damaged")) << notice;
      EXPECT_NE(std::string::npos, notice.find(aside[0] + " ")) << notice;
      EXPECT_EQ(std::string::npos, notice.find("another document")) << notice;
    }
    CDatabase again(path.c_str(), 8000);
    ASSERT_TRUE(again.IsOpen()) << again.GetOpenError();
    EXPECT_EQ("", again.GetOpenNotice());
  }
}

// Files put aside are found where the notice says, and they do not pile up: the newest few are kept.
TEST(CloseRecovery, OnlyTheNewestKeptAsideFilesStay) {
  TempDir dir;
  setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
  const std::string path = dir.File("doc.qvdb");
  const std::string recovery = CDatabase::RecoveryPathBeside(path);
  MakeDocumentWithOneCell(path);
  const int made = CDatabase::kKeptAsideFiles + 2;
  for (int i = 0; i < made; ++i) {
    std::ofstream(recovery, std::ios::binary) << "left " << i;
    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
    const std::string notice = db.GetOpenNotice();
    const size_t at = notice.find(recovery + ".kept-");
    ASSERT_NE(std::string::npos, at) << notice;
    const std::string kept = notice.substr(at, notice.find(' ', at) - at);
    EXPECT_EQ("left " + std::to_string(i), ReadFile(kept)) << notice;
    EXPECT_NE(std::string::npos, notice.find("keeps the newest " + std::to_string(CDatabase::kKeptAsideFiles)));
  }
  std::vector<std::string> left;
  for (const std::string& kept : KeptAside(recovery)) left.push_back(ReadFile(kept));
  std::sort(left.begin(), left.end());
  std::vector<std::string> newest;
  for (int i = made - CDatabase::kKeptAsideFiles; i < made; ++i) newest.push_back("left " + std::to_string(i));
  EXPECT_EQ(newest, left);
}

// A document from before identities opens on a full disk (its work is read; nothing can be written): it gets
// its identity with the first write that succeeds, and until then it owns no recovery file. Nothing is
// reported that did not happen.
TEST(CloseRecovery, AnOlderDocumentOnAFullDiskOpensAndGetsItsIdentityLater) {
  TempDir dir;
  setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
  const std::string path = dir.File("older.qvdb");
  MakeDocumentWithOneCell(path);
  ASSERT_TRUE(RawDb(path).Exec("DROP TABLE DocumentSetting"));
  ASSERT_TRUE(RawDb(path).Exec("VACUUM"));
  const int failures = RunOnAFullDisk(1024, [&] {
    CDatabase db(path.c_str(), 8000);
    if (!db.IsOpen()) {
      std::fprintf(stderr, "open failed: %s\n", db.GetOpenError().c_str());
      return 50;
    }
    int failed = db.IsReadOnly() + !db.GetIdentity().empty() + !db.GetOpenNotice().empty();
    std::vector<unsigned char> picture(kCellBytes);
    failed += db.GetCellInfoDirect(picture.data(), 50, 50, 1) != CDatabase::kCellFound;
    failed += picture != MakeCell(1, 50, 50);
    // Room again: the next write takes the identity in.
    struct rlimit r {};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_FSIZE, &r);
    auto cell = MakeCell(2, 51, 50);
    failed += db.SaveCellInfo(cell.data(), 51, 50, 2, 1) != 0;
    failed += db.WaitFinfishSaving() != 1;
    failed += db.GetIdentity().size() != 32;
    failed += db.CloseDB() != 0;
    return failed;
  });
  EXPECT_EQ(0, failures);
  EXPECT_EQ(4, RawDb(path).Int("SELECT COUNT(*) FROM DocumentSetting WHERE name = 'DocumentIdentity'"));
  EXPECT_EQ(2, RawDb(path).Int("SELECT COUNT(*) FROM StrokesDataInfo"));
}

// A document another tool set to WAL mode keeps the rollback journal once the program may write it: its
// committed work, also what a killed writer left in the -wal file, is folded into the file, and every write
// of the program moves the change counter the saved-state stamp reads.
TEST(CloseRecovery, ADocumentInWalModeIsKeptWithTheRollbackJournal) {
  struct Case {
    const char* name;
    bool killedBeforeCheckpoint;
  };
  const Case cases[] = {{"set to WAL and closed", false}, {"killed in WAL mode before its checkpoint", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("wal.qvdb");
    MakeDocumentWithOneCell(path);
    pid_t child = fork();
    if (child == 0) {
      sqlite3* db = nullptr;
      sqlite3_open(path.c_str(), &db);
      const bool ok =
          sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) == SQLITE_OK &&
          sqlite3_exec(db, "INSERT INTO DocumentSetting(name, position, value) VALUES('x', 0, 7)", nullptr, nullptr,
                       nullptr) == SQLITE_OK;
      if (!c.killedBeforeCheckpoint) sqlite3_close(db);
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(c.killedBeforeCheckpoint, FileSize(path + "-wal") > 0);

    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
    std::vector<double> x;
    ASSERT_EQ(0, db.GetSetting("x", x));
    EXPECT_EQ(std::vector<double>{7}, x);
    EXPECT_LE(FileSize(path + "-wal"), 0) << "work is left outside the file";
    const long long before = db.GetChangeCounter();
    auto cell = MakeCell(2, 1, 1);
    ASSERT_EQ(0, db.SaveCellInfo(cell.data(), 1, 1, 2, 1));
    ASSERT_EQ(1, db.WaitFinfishSaving());
    EXPECT_GT(db.GetChangeCounter(), before) << "a write the stamp does not see";
    EXPECT_EQ(0, db.CloseDB());
    std::ifstream in(path, std::ios::binary);
    char header[20] = {};
    in.read(header, sizeof header);
    EXPECT_EQ(1, header[18]) << "the file still says WAL";
    EXPECT_EQ(1, header[19]);
  }
}

namespace {

// A document at path holding count cells of its own, of stroke 1 at (50 + i, 50).
void MakeDocumentWithCells(const std::string& path, int count) {
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  for (int i = 0; i < count; ++i) {
    auto cell = MakeCell(1, 50 + i, 50);
    ASSERT_EQ(0, db.SaveCellInfo(cell.data(), 50 + i, 50, 1, 1));
  }
  ASSERT_EQ(0, db.CloseDB());
}

}  // namespace

// An open that finds no room to take in its own unsaved work fails as such: nothing is called damaged or
// another document's, nothing is moved or changed, and the next open with room takes the work in.
TEST(CloseRecovery, AnOpenWithoutRoomLeavesTheDocumentAndItsWorkForAnOpenWithRoom) {
  for (const testsupport::FullDiskCase& c : testsupport::fullDiskCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
    const std::string folder = dir.File("disk");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string path = folder + "/copy.qvdb";
    const std::string recovery = CDatabase::RecoveryPathBeside(path);
    MakeDocumentWithCells(path, 5);
    LeaveRecoveryFile(path, 200);
    ASSERT_TRUE(Exists(recovery));
    const std::string document = ReadFile(path), work = ReadFile(recovery);
    {
      testsupport::FullDisk disk(folder, c.kind,
                                 c.kind == testsupport::FullDisk::Kind::Tmpfs ? 256 * 1024 : document.size());
      if (!disk.ok()) {
        std::printf("[  SKIPPED ] %s: %s\n", c.name, disk.why().c_str());
        continue;
      }
      for (int start = 0; start < 2; ++start) {
        CDatabase db(path.c_str(), 8000);
        EXPECT_FALSE(db.IsOpen());
        EXPECT_TRUE(db.OpenFailedForRoom()) << db.GetOpenError();
        EXPECT_EQ("", db.GetOpenNotice());
      }
      EXPECT_TRUE(document == ReadFile(path)) << "the document was changed";
      EXPECT_TRUE(work == ReadFile(recovery)) << "the unsaved work was changed";
      EXPECT_EQ(std::vector<std::string>{}, KeptAside(recovery));
      disk.makeRoom();
      CDatabase db(path.c_str(), 8000);
      ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
      EXPECT_FALSE(db.OpenFailedForRoom());
      EXPECT_EQ("", db.GetOpenNotice());
      EXPECT_FALSE(Exists(recovery));
      EXPECT_EQ(205, RawDb(path).Int("SELECT COUNT(*) FROM StrokesDataInfo"));
      std::vector<unsigned char> picture(kCellBytes);
      ASSERT_EQ(CDatabase::kCellFound, db.GetCellInfoDirect(picture.data(), 199, 0, 1));
      EXPECT_EQ(MakeCell(1, 199, 0), picture);
      EXPECT_EQ(0, db.CloseDB());
    }
  }
}

// The owner's own recovery file written in another layout (a table or a column the copy needs is missing) never
// shuts its document out: it is kept aside untouched, the notice says what it lacks, and the document opens
// with its own work; the next open is quiet.
TEST(CloseRecovery, ARecoveryFileOfAnotherLayoutIsKeptAsideAndTheDocumentOpens) {
  struct Case {
    const char* change;
    const char* told;
  };
  const Case cases[] = {
      {"ALTER TABLE Layer DROP COLUMN nHeight", "table Layer has no column nHeight"},
      {"ALTER TABLE Layer DROP COLUMN nMethod", "table Layer has no column nMethod"},
      {"ALTER TABLE EventDataInfo DROP COLUMN FileNameFrom", "table EventDataInfo has no column FileNameFrom"},
      {"ALTER TABLE StrokesDataInfo DROP COLUMN layerID", "table StrokesDataInfo has no column layerID"},
      {"DROP TABLE EventDataInfo", "no table EventDataInfo"},
      {"DROP TABLE Layer", "no table Layer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    const DocumentWithRecoveryFile doc;
    const std::string &path = doc.path, &recovery = doc.recovery;
    ASSERT_TRUE(RawDb(recovery).Exec(c.change));
    const std::string left = ReadFile(recovery);
    {
      CDatabase db(path.c_str(), 8000);
      ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
      std::vector<unsigned char> picture(kCellBytes);
      ASSERT_EQ(CDatabase::kCellFound, db.GetCellInfoDirect(picture.data(), 50, 50, 1));
      EXPECT_EQ(CDatabase::kNoCell, db.GetCellInfoDirect(picture.data(), 0, 0, 1)) << "a cell came in half-way";
      EXPECT_FALSE(Exists(recovery));
      const std::string notice = ExpectKeptAsideUntouched(db, recovery, left, c.told);
      EXPECT_EQ(std::string::npos, notice.find("another document")) << notice;
      EXPECT_EQ(std::string::npos, notice.find("damaged")) << notice;
    }
    CDatabase again(path.c_str(), 8000);
    ASSERT_TRUE(again.IsOpen()) << again.GetOpenError();
    EXPECT_EQ("", again.GetOpenNotice());
  }
}

// Pruning the kept files takes only names exactly of the program's own form: the user's copies beside them,
// however alike, stay.
TEST(CloseRecovery, PruningKeptFilesLeavesTheUsersCopies) {
  struct Name {
    const char* suffix;  // after "<recovery file>"
    bool pruned;         // one of ours, older than the newest kept
  };
  const Name names[] = {
      {".kept-1000000001", true},
      {".kept-1000000002", true},
      {".kept-1000000002-2", false},  // with the one put aside now, among the newest three
      {".kept-1000000003", false},
      {".kept-999999999 (copy)", false},
      {".kept-999999999.bak", false},
      {".kept-999999999-2.bak", false},
      {".kept-999999999-1", false},
      {".kept-+999999999", false},
      {".kept- 999999999", false},
      {".kept-999999999x", false},
      {".kept-", false},
      {".kept-999999999-", false},
      // Leading zeros: never written by the program, so never its own, however old the number reads.
      {".kept-0999999999", false},
      {".kept-00", false},
      {".kept-999999999-02", false},
  };
  TempDir dir;
  setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
  const std::string path = dir.File("doc.qvdb");
  const std::string recovery = CDatabase::RecoveryPathBeside(path);
  MakeDocumentWithOneCell(path);
  for (const Name& name : names) std::ofstream(recovery + name.suffix, std::ios::binary) << name.suffix;
  std::ofstream(recovery, std::ios::binary) << "not a recovery file";
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  ASSERT_FALSE(Exists(recovery));
  for (const Name& name : names) {
    SCOPED_TRACE(name.suffix);
    EXPECT_EQ(name.pruned, !Exists(recovery + name.suffix));
    if (!name.pruned) {
      EXPECT_EQ(name.suffix, ReadFile(recovery + name.suffix));
    }
  }
  const std::string notice = db.GetOpenNotice();
  const size_t at = notice.find(recovery + ".kept-");
  ASSERT_NE(std::string::npos, at) << notice;
  EXPECT_EQ("not a recovery file", ReadFile(notice.substr(at, notice.find(' ', at) - at)));
}

namespace {

// Declares the columns of a table of the file at path anew (named ones as given, the others as `others`, or as
// they were when `others` is empty) and keeps its rows, converted as SQLite converts them to the new types.
void Redeclare(const std::string& path, const std::string& table, const std::map<std::string, std::string>& types,
               const std::string& others) {
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
  sqlite3_stmt* info = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &info, nullptr));
  std::string columns;
  while (sqlite3_step(info) == SQLITE_ROW) {
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
    const std::string was = reinterpret_cast<const char*>(sqlite3_column_text(info, 2));
    const auto named = types.find(name);
    columns += (columns.empty() ? "" : ", ") + name + " " +
               (named != types.end() ? named->second : others.empty() ? was : others);
  }
  sqlite3_finalize(info);
  const std::string sql = "ALTER TABLE " + table + " RENAME TO Was; CREATE TABLE " + table + "(" + columns +
                          "); INSERT INTO " + table + " SELECT * FROM Was; DROP TABLE Was;";
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

}  // namespace

// The owner's own recovery file whose columns were declared with other types (Double, TEXT, BLOB) and hold
// values of every kind: work in the kinds and ranges the program writes is applied whatever the declarations;
// any other value keeps the whole file aside, untouched, and the document opens with its own work, at this
// open and every later one.
TEST(CloseRecovery, ARecoveryFileOfOtherColumnTypesIsAppliedOnlyWithTheProgramsValues) {
  struct Redeclared {
    const char* table;
    std::map<std::string, std::string> types;
    const char* others;
  };
  struct Case {
    const char* name;
    std::vector<Redeclared> tables;
    std::vector<std::string> changes;  // run on the recovery file after its tables were declared anew
    const char* told;                  // in the notice of a file kept aside; null: the file is applied
  };
  const std::string event = "INSERT INTO EventDataInfo(EventIndex, Time, EventClass, StrokeID, FileName, Para1, Para2, "
                            "Para3, Para4, Para5, Para6, Para7, Para8, Para9, FileNameFrom) VALUES";
  const std::string sound = event + "(2, 0.0, 11, 1, 'end', 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, '')";
  const std::string layer = "INSERT INTO Layer VALUES(1, 0, 1.0, 1, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0)";
  const Case cases[] = {
      {"every column Double but EventIndex, an event at 1.5",
       {{"Layer", {}, "Double"}, {"StrokesDataInfo", {}, "Double"}, {"EventDataInfo", {{"EventIndex", "INTEGER"}}, "Double"}},
       {event + "(1.5, 0, 11, 1, '', 1, 0, 0, 0, 0, 0, 0, 0, 0, '')"},
       "holds a value in StrokeID that is not a stroke number"},
      {"EventIndex Double, an event at 1.5",
       {{"EventDataInfo", {{"EventIndex", "Double"}}, ""}},
       {sound, event + "(1.5, 0, 11, 1, '', 1, 0, 0, 0, 0, 0, 0, 0, 0, '')"},
       "EventDataInfo holds a value in EventIndex"},
      {"StrokeID TEXT at 1.0e+300",
       {{"EventDataInfo", {{"StrokeID", "TEXT"}}, ""}},
       {event + "(2, 0, 11, '1.0e+300', '', 1, 0, 0, 0, 0, 0, 0, 0, 0, '')"},
       "EventDataInfo holds a value in StrokeID"},
      {"StrokeID TEXT holding a whole number as text",
       {{"EventDataInfo", {{"StrokeID", "TEXT"}}, ""}},
       {sound},
       "EventDataInfo holds a value in StrokeID"},
      {"EventIndex BLOB holding a blob", {{"EventDataInfo", {{"EventIndex", "BLOB"}}, ""}},
       {event + "(X'02', 0, 11, 1, '', 1, 0, 0, 0, 0, 0, 0, 0, 0, '')"}, "holds a value in EventIndex"},
      {"a stroke number as a fraction in a Double column", {{"StrokesDataInfo", {{"StrokeID", "Double"}}, ""}},
       {"UPDATE StrokesDataInfo SET StrokeID = 1.5 WHERE posX = 1"}, "holds a value in StrokeID"},
      {"a cell picture cut short", {}, {"UPDATE StrokesDataInfo SET getData = zeroblob(100) WHERE posX = 2"},
       "holds a value in getData that is not a whole cell picture"},
      {"a layer's alpha as text", {{"Layer", {{"nAlpha", "TEXT"}}, ""}},
       {layer, "UPDATE Layer SET nAlpha = 'half'"}, "Layer holds a value in nAlpha"},
      {"a layer number beyond the selection mask's", {}, {layer, "UPDATE Layer SET layerID = 100000"},
       "Layer holds a value in layerID"},
      {"a file name as a blob", {{"EventDataInfo", {}, "BLOB"}},
       {event + "(2, 0, 11, 1, X'41', 1, 0, 0, 0, 0, 0, 0, 0, 0, '')"}, "holds a value in FileName"},
      {"every event column TEXT", {{"EventDataInfo", {}, "TEXT"}}, {sound}, "holds a value in EventIndex"},
      {"a parameter as text, the rest the program's",
       {{"EventDataInfo", {}, "BLOB"}},
       {event + "(2, 0.0, 11, 1, '', 1, 0, 'x', 0, 0, 0, 0, 0, 0, '')"},
       "holds a value in Para3 that is not a number"},
      {"every table BLOB, every value the program's",
       {{"Layer", {}, "BLOB"}, {"StrokesDataInfo", {}, "BLOB"}, {"EventDataInfo", {}, "BLOB"}},
       {sound, layer, "UPDATE EventDataInfo SET FileNameFrom = NULL"},
       nullptr},
      {"every table Double, every value of the program's written after the declaration",
       {{"Layer", {}, "Double"}, {"StrokesDataInfo", {}, "Double"}, {"EventDataInfo", {}, "Double"}},
       {sound},
       "holds a value in StrokeID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
    const std::string path = dir.File("doc.qvdb");
    const std::string recovery = CDatabase::RecoveryPathBeside(path);
    MakeDocumentWithOneCell(path);
    LeaveRecoveryFile(path, 3);
    for (const Redeclared& r : c.tables) Redeclare(recovery, r.table, r.types, r.others);
    for (const std::string& change : c.changes) ASSERT_TRUE(RawDb(recovery).Exec(change)) << change;
    const std::string left = ReadFile(recovery);
    for (int open = 0; open < 2; ++open) {
      SCOPED_TRACE(open == 0 ? "the first open" : "the next open");
      CDatabase db(path.c_str(), 8000);
      ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
      std::vector<unsigned char> picture(kCellBytes);
      ASSERT_EQ(CDatabase::kCellFound, db.GetCellInfoDirect(picture.data(), 50, 50, 1));
      EXPECT_FALSE(Exists(recovery));
      if (!c.told) {
        for (int i = 0; i < 3; ++i) {
          ASSERT_EQ(CDatabase::kCellFound, db.GetCellInfoDirect(picture.data(), i, 0, 1)) << "cell " << i;
          EXPECT_EQ(MakeCell(1, i, 0), picture);
        }
        EXPECT_EQ(2, db.GetMaxEventIndex());
        EXPECT_EQ("", db.GetOpenNotice());
        continue;
      }
      EXPECT_EQ(CDatabase::kNoCell, db.GetCellInfoDirect(picture.data(), 0, 0, 1)) << "a cell came in";
      EXPECT_EQ(0, db.GetMaxEventIndex()) << "an event came in";
      if (open == 1) {
        EXPECT_EQ("", db.GetOpenNotice());
        continue;
      }
      ExpectKeptAsideUntouched(db, recovery, left, c.told);
    }
  }
}

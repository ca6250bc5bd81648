// A process killed at any moment leaves a document that opens whole. A child process runs a scripted mix of
// strokes, imports, clears, layer operations, undos, redos and waits for the file, and gets SIGKILL at random
// moments (during a step, among them in the middle of a stroke and while a large import is being written). Each
// killed document must pass SQLite's integrity check and show the picture of a whole prefix of the script, the
// prefix reaching at least the last wait that reported every finished action in the file; undoing it to the
// start and redoing it back must give no error, and its layers never share an id.
//
// The pictures of the prefixes are those the script shows when run in this process; that a normal close keeps
// the picture shown is the random walk's concern. Where an undo or a redo left the state shown reaches the file
// with the save thread's next batch, so a wait right after undos guarantees the state after them.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/document/CanvasSession.h"
#include "tests/document/DocumentTestSupport.h"

extern char** environ;

namespace {

// The child's document and its progress file, handed over in the environment.
constexpr const char* kDocumentVariable = "QUELLANE_KILL_DOCUMENT";
constexpr const char* kProgressVariable = "QUELLANE_KILL_PROGRESS";

// Steps are counted from 1; picture 0 is the new document's.
struct Progress {
  int started = 0;   // the step under way (or the last one done)
  int finished = 0;  // the last step done
  int waited = 0;    // the last wait that reported every finished action in the file
};

enum class Op { kStroke, kImport, kClear, kAddLayer, kDeleteLayer, kAlpha, kVisible, kOrder, kUndo, kRedo, kWait };

struct ScriptStep {
  Op op;
  int a, b, c;
  unsigned colour;
};

std::vector<ScriptStep> MakeScript() {
  std::mt19937 random(4242);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Weighted: strokes and imports are the long steps a kill lands in most often.
  const Op weighted[] = {Op::kStroke, Op::kStroke, Op::kStroke, Op::kStroke, Op::kImport,    Op::kImport,
                         Op::kClear,  Op::kAddLayer, Op::kDeleteLayer, Op::kAlpha, Op::kVisible, Op::kOrder,
                         Op::kUndo,   Op::kUndo,   Op::kRedo};
  const unsigned colours[] = {0x0000FFu, 0x00FF00u, 0xFF0000u};
  std::vector<ScriptStep> script;
  for (int i = 0; i < 30; ++i) {
    const Op op = i % 6 == 5 ? Op::kWait : (i < 2 ? Op::kStroke : weighted[pick(15)]);
    script.push_back(ScriptStep{op, pick(400), pick(400), pick(40), colours[pick(3)]});
  }
  script[2].op = Op::kImport;
  script[3].op = Op::kAddLayer;
  return script;
}

// An opaque 512 x 320 image: a large import (over a hundred cells) for a kill to land in while it is written.
std::vector<unsigned char> ImportImage() {
  std::vector<unsigned char> image(512 * 320 * 4);
  for (size_t i = 0; i < image.size(); i += 4) {
    const size_t pixel = i / 4;
    image[i] = static_cast<unsigned char>(pixel % 512 / 2);
    image[i + 1] = 180;
    image[i + 2] = static_cast<unsigned char>(pixel / 512 % 256);
    image[i + 3] = 255;
  }
  return image;
}

// Runs one step; a wait's result is returned (1: every finished action is in the file), 0 for the others.
int RunStep(doctest::CanvasSession& doc, const ScriptStep& s, const std::vector<unsigned char>& image) {
  const DWD_HANDLE h = doc.h;
  const int active = DWD_Layer_GetActive(h);
  const int count = DWD_Layer_GetCount(h);
  switch (s.op) {
    case Op::kStroke:
      doc.Stroke(s.colour, -220 + s.a / 2, -200 + s.b, 40 + s.c);
      break;
    case Op::kImport:
      DWD_LayerPaint_ImportImageData(h, active, const_cast<unsigned char*>(image.data()), 512, 320, -256 + s.a / 4,
                                     -256 + s.b / 2);
      break;
    case Op::kClear:
      DWD_Layer_Clear(h, active);
      break;
    case Op::kAddLayer:
      if (count < 4) DWD_Layer_Add(h, s.a % (count + 1));
      break;
    case Op::kDeleteLayer:
      if (count > 1) DWD_Layer_Delete(h, active, false);
      break;
    case Op::kAlpha:
      DWD_Layer_SetAlpha(h, active, 60 + s.a / 2, true);
      break;
    case Op::kVisible: {
      const int layer = DWD_Layer_GetIDWithOrder(h, s.a % count);
      DWD_Layer_SetVisible(h, layer, !DWD_Layer_IsVisible(h, layer));
      break;
    }
    case Op::kOrder:
      if (count > 1) DWD_Layer_ChangeOrder(h, active, (DWD_Layer_GetOrder(h, active) + 1) % count);
      break;
    case Op::kUndo:
      DWD_UndoStroke(h);
      break;
    case Op::kRedo:
      DWD_RedoStroke(h);
      break;
    case Op::kWait:
      return DWD_WaitFinishSaving(h);
  }
  return 0;
}

class KillSafetyTest : public doctest::CanvasSessionTest {
 protected:
  // Starts this test program again as the child that runs the script on `document`.
  pid_t SpawnChild(const std::string& document, const std::string& progress, const std::string& log) {
    std::vector<std::string> variables;
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
        asan = entry + ":detect_leaks=0";  // a killed child has nothing to report
      } else {
        variables.push_back(entry);
      }
    }
    variables.push_back(asan);
    variables.push_back(std::string(kDocumentVariable) + "=" + document);
    variables.push_back(std::string(kProgressVariable) + "=" + progress);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    std::string filter = "--gtest_filter=KillSafetyTest.DISABLED_ChildRunsTheScript";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};
    // The child's output goes to a log of its own.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    EXPECT_EQ(0, posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()));
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  static Progress ReadProgress(const std::string& path) {
    Progress p;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
      if (::pread(fd, &p, sizeof p, 0) != static_cast<ssize_t>(sizeof p)) p = Progress{};
      ::close(fd);
    }
    return p;
  }

  doctest::TempDir dir;
};

}  // namespace

// The child: runs the script, telling its progress before and after each step.
TEST_F(KillSafetyTest, DISABLED_ChildRunsTheScript) {
  const char* document = std::getenv(kDocumentVariable);
  const char* progressPath = std::getenv(kProgressVariable);
  ASSERT_TRUE(document && progressPath);
  const int fd = ::open(progressPath, O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  Progress progress;
  auto tell = [&] { ASSERT_EQ(static_cast<ssize_t>(sizeof progress), ::pwrite(fd, &progress, sizeof progress, 0)); };
  const std::vector<ScriptStep> script = MakeScript();
  const std::vector<unsigned char> image = ImportImage();
  std::srand(1);  // the brush engine's random source, as in the reference run
  doctest::CanvasSession doc(document, Bind());
  ASSERT_TRUE(doc.Open());
  for (size_t i = 0; i < script.size(); ++i) {
    progress.started = static_cast<int>(i + 1);
    tell();
    const int waited = RunStep(doc, script[i], image);
    // A frame of the shell between two user actions.
    DWD_CanvasDisplayPrepare(doc.h);
    progress.finished = progress.started;
    if (script[i].op == Op::kWait && waited == 1) progress.waited = progress.finished;
    tell();
  }
  doc.Close();
  ::close(fd);
}

TEST_F(KillSafetyTest, AKilledDocumentHoldsAWholePrefixOfTheActions) {
  const std::vector<ScriptStep> script = MakeScript();
  const std::vector<unsigned char> image = ImportImage();
  const int steps = static_cast<int>(script.size());

  // The picture after each prefix of the script, run here without interruption.
  std::vector<std::vector<uint8_t>> pictures;
  {
    std::srand(1);
    doctest::CanvasSession reference(dir.File("reference.qvdb"), Bind());
    ASSERT_TRUE(reference.Open());
    pictures.push_back(reference.Picture());
    for (const ScriptStep& s : script) {
      RunStep(reference, s, image);
      pictures.push_back(reference.Picture());
    }
  }

  std::mt19937 random(20261214);
  int midStroke = 0, midImport = 0, midWrite = 0;
  for (int round = 0; round < 20; ++round) {
    const std::string document = dir.File("killed" + std::to_string(round) + ".qvdb");
    const std::string journal = document + "-journal";
    const std::string progressPath = dir.File("progress" + std::to_string(round));
    // Kills land a moment after a step began (in the middle of it), a moment after one ended (between steps or
    // while the save thread writes it), or as soon as a transaction of the file is seen under way. The first
    // rounds aim at the first stroke and the large import.
    int target = 1 + static_cast<int>(random() % static_cast<unsigned>(steps));
    if (round == 0) target = 1;
    if (round == 1 || round == 2) target = 3;
    const int mode = round % 3;  // 0 during a step, 1 after a step, 2 while writing
    const auto delay = std::chrono::microseconds(mode == 0 ? random() % 3000 : random() % 20000);
    const pid_t child = SpawnChild(document, progressPath, dir.File("child" + std::to_string(round) + ".log"));
    ASSERT_GT(child, 0);
    int status = 0;
    bool exited = false;
    for (;;) {
      if (::waitpid(child, &status, WNOHANG) == child) {
        exited = true;
        break;
      }
      const Progress p = ReadProgress(progressPath);
      if (mode == 2 ? p.started >= target && ::access(journal.c_str(), F_OK) == 0
                    : (mode == 0 ? p.started : p.finished) >= target) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (exited) {
      // The script ran to its end (and closed the document): the child must not have failed.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": the child failed";
    } else {
      if (mode != 2) std::this_thread::sleep_for(delay);
      ::kill(child, SIGKILL);
      ASSERT_EQ(child, ::waitpid(child, &status, 0));
    }
    const Progress p = ReadProgress(progressPath);
    const std::string where = "round " + std::to_string(round) + ": killed in step " + std::to_string(p.started) +
                              " after step " + std::to_string(p.finished) + ", last wait " +
                              std::to_string(p.waited);
    if (p.started != p.finished && p.started > 0) {
      midStroke += script[p.started - 1].op == Op::kStroke;
      midImport += script[p.started - 1].op == Op::kImport;
    }
    // A journal left behind: the kill interrupted a transaction, which the next open rolls back.
    struct stat st {};
    midWrite += ::stat(journal.c_str(), &st) == 0 && st.st_size > 0;

    {
      doctest::RawDb raw(document);
      EXPECT_EQ("ok", raw.Text("PRAGMA integrity_check")) << where;
    }
    doctest::CanvasSession doc(document, Bind());
    ASSERT_TRUE(doc.Open()) << where;
    const std::vector<uint8_t> picture = doc.Picture();
    const int low = p.waited;
    int matched = -1;
    for (int j = std::max(p.started, p.finished); j >= low && matched < 0; --j) {
      if (pictures[j] == picture) matched = j;
    }
    EXPECT_GE(matched, 0) << where << ": the picture is none of prefixes " << low << " to " << p.started;

    const std::vector<int> ids = doc.LayerIds();
    EXPECT_EQ(ids.size(), std::set<int>(ids.begin(), ids.end()).size()) << where;
    int undos = 0, result = 0;
    while ((result = DWD_UndoStroke(doc.h)) == 0) ++undos;
    EXPECT_EQ(-1, result) << where << " after " << undos << " undos";
    // As many redos come back to the state the document opened with; what undo had left above it follows.
    for (int redo = 0; redo < undos; ++redo) ASSERT_EQ(0, DWD_RedoStroke(doc.h)) << where << " redo " << redo;
    EXPECT_EQ(picture, doc.Picture()) << where << ": redone to where it opened";
    while ((result = DWD_RedoStroke(doc.h)) == 0) {
    }
    EXPECT_EQ(-1, result) << where;
    const std::vector<int> redone = doc.LayerIds();
    const std::set<int> kept(redone.begin(), redone.end());
    EXPECT_EQ(redone.size(), kept.size()) << where;
    // A new layer takes an id no layer ever had, deleted ones included.
    ASSERT_EQ(1, DWD_WaitFinishSaving(doc.h)) << where;
    const long long highest = doctest::RawDb(document).Int("SELECT MAX(layerID) FROM Layer WHERE layerID < 99999");
    EXPECT_GT(DWD_Layer_Add(doc.h, 0), highest) << where;
  }
  // Among the kills: inside a stroke, inside an import, and in the middle of a write.
  EXPECT_GT(midStroke, 0);
  EXPECT_GT(midImport, 0);
  EXPECT_GT(midWrite, 0);
}

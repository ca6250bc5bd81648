// Every reader of outside files given a named pipe: each refuses it at once instead of blocking for ever on
// an open that waits for a writer.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "brush/BrushEngine.h"
#include "document/Database.h"
#include "document/FileHelpers.h"
#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/ZipUtils.h"
#include "kits/imageio/ImageDecoder.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::TempDir;
using namespace stage2d;

TEST(NamedPipe, EveryReaderRefusesAPipeAtOnce) {
  TempDir dir;
  const std::string pipe = dir.File("pipe");
  // Mode 0600 lets the owner read and write the pipe, so a refusal cannot be put down to missing
  // permission.
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
  const char* p = pipe.c_str();
  struct Reader {
    const char* name;
    // True when the reader reports failure in its own way: a null pointer, a negative or nonzero
    // code, an empty result or false.
    std::function<bool()> refuses;
  };
  const Reader readers[] = {
      {"file data",
       [&] {
         unsigned long n = 0;
         return !CCFileUtils::sharedFileUtils()->getFileData(p, "rb", &n);
       }},
      {"zip entry",
       [&] {
         unsigned long n = 0;
         return !CCFileUtils::sharedFileUtils()->getFileDataFromZip(p, "a", &n);
       }},
      {"property list",
       [&] {
         CCDictionary* d = CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(pipe);
         // A null dictionary counts as a failure here: this reader has to return an empty one,
         // which the caller then releases.
         const bool empty = d && d->count() == 0;
         if (d) d->release();
         return empty;
       }},
      {"gzip file",
       [&] {
         unsigned char* out = nullptr;
         // The error code alone is not enough; the output pointer must also still be null.
         return ZipUtils::ccInflateGZipFile(p, &out) < 0 && !out;
       }},
      {"ccz file",
       [&] {
         unsigned char* out = nullptr;
         return ZipUtils::ccInflateCCZFile(p, &out) < 0 && !out;
       }},
      {"zip file",
       [&] {
         ZipFile zip(pipe);
         return !zip.fileExists("a");
       }},
      {"brush package", [&] { return DW_Init(p) != 0; }},
      {"brush file", [&] { return DW_CreateBrush(nullptr, p) == nullptr; }},
      {"contents of file", [&] { return getContentOfFile(pipe).empty(); }},
      {"file copy", [&] { return CopyFile(p, dir.File("copy").c_str()) != 0; }},
      {"image",
       [&] {
         imageio::Bitmap b;
         return !imageio::decodeFile(pipe, b, imageio::AlphaMode::Straight);
       }},
      {"image size",
       [&] {
         int w = 0, h = 0;
         return !imageio::readImageSize(pipe, w, h);
       }},
      {"document",
       [&] {
         CDatabase db(p, 100);
         return !db.IsOpen();
       }},
  };
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.name);
    // Each reader runs in a child with an alarm, so that a reader that blocks fails the test instead of hanging it.
    pid_t child = fork();
    // Stops on a failed fork, since waitpid with -1 would wait for any child.
    ASSERT_GE(child, 0);
    if (child == 0) {
      // SIGALRM's default action kills a child still blocked after 10 seconds, so it does not
      // count as exited.
      alarm(10);
      // _exit ends the child here without running destructors or exit handlers, so the parent's
      // dir and the test run stay the parent's alone.
      _exit(reader.refuses() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "blocked or crashed";
    // A refusal exits with 0 and passes; a reader that accepts the pipe exits with 1; a child
    // ended by a signal has no exit status, gives -1 and fails both checks.
    EXPECT_EQ(0, WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "read the pipe";
  }
}

/*
 * Checks how the shared file utilities turn names into paths and read files, zip entries and
 * property lists. Each fixture test gets two temporary folders: one stands for the application's
 * resources, named through an environment variable, the other for files elsewhere on disk. A name
 * passes through the rename table, the search paths and the resolution folders, and the answer is
 * cached, so tests that change files purge the cache between lookups. The instance is shared by
 * the whole process and is therefore thrown away around each fixture test.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCString.h"
#include "engine/platform/CCFileUtils.h"
#include "tests/engine/platform/TempFolder.h"

using namespace stage2d;

namespace {

class FileUtilsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The variable is set before the new instance is made, so the instance finds this test's
    // folder whenever it reads it. The purge drops search paths, renames and cached answers that
    // an earlier test may have left.
    setenv("QUELLANE_RESOURCES", resources.path().c_str(), 1);
    CCFileUtils::purgeFileUtils();
    fu = CCFileUtils::sharedFileUtils();
  }
  void TearDown() override {
    CCFileUtils::purgeFileUtils();
    unsetenv("QUELLANE_RESOURCES");
  }
  TempFolder resources;
  TempFolder disk;
  CCFileUtils* fu = nullptr;
};

// A null object fails the cast too, so a missing key gives the marker text and a readable mismatch
// instead of a crash.
std::string text(CCObject* o) {
  auto* s = dynamic_cast<CCString*>(o);
  return s ? s->getCString() : "<not a string>";
}

}  // namespace

TEST_F(FileUtilsTest, SearchPathsAndResolutionsAreTriedPathMajorWithTheNamesFolderBetween) {
  EXPECT_EQ(fu->getSearchPaths(), std::vector<std::string>{""});
  EXPECT_EQ(fu->getSearchResolutionsOrder(), std::vector<std::string>{""});

  const std::string a = disk.path() + "/A", b = disk.path() + "/B";
  // Both setters add a missing trailing slash and append an empty entry, so two paths become three
  // and the bare name is still tried last.
  fu->setSearchPaths({a, b});
  fu->setSearchResolutionsOrder({"r1", "r2"});
  EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{a + "/", b + "/", ""}));
  EXPECT_EQ(fu->getSearchResolutionsOrder(), (std::vector<std::string>{"r1/", "r2/", ""}));

  // Each case adds one more candidate; the earliest in the order A/r1, A/r2, A, B/r1 ... wins.
  struct Case { std::string place; std::string expected; };
  // The places run from the lowest rank to the highest, so each new file must beat all those
  // already written. The resolution folder goes between the name's folder and the file: A,
  // img/x.png and r1 give A/img/r1/x.png.
  const std::vector<Case> cases = {
      {b + "/img/x.png", b + "/img/x.png"},
      {b + "/img/r1/x.png", b + "/img/r1/x.png"},
      {a + "/img/x.png", a + "/img/x.png"},
      {a + "/img/r2/x.png", a + "/img/r2/x.png"},
      {a + "/img/r1/x.png", a + "/img/r1/x.png"},
  };
  for (const Case& c : cases) {
    // Cuts off the folder's path and the slash after it, because write takes a name relative to
    // the folder.
    disk.write(c.place.substr(disk.path().size() + 1), "x");
    // Without this the lookup would repeat the previous round's cached answer and never see the
    // new file.
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("img/x.png"), c.expected) << c.place;
  }

  // The empty root entry searches the resources: name folder images/, resolution hd/.
  const std::string inRes = resources.write("res/images/hd/a.png", "png");
  // A relative search path is resolved inside the resource folder: res/, images/, hd/ and a.png
  // join to the file written above.
  fu->setSearchPaths({"res"});
  fu->setSearchResolutionsOrder({"hd"});
  EXPECT_EQ(fu->fullPathForFilename("images/a.png"), inRes);

  // The list already holds an empty entry, so none is appended and the given order stays.
  fu->setSearchPaths({"", "c"});
  EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"", "c/"}));
  // Unlike the setter, this call stores the text without adding a slash, and places it after the
  // empty entry.
  fu->addSearchResolutionsOrder("sd");
  EXPECT_EQ(fu->getSearchResolutionsOrder().back(), "sd");
}

TEST_F(FileUtilsTest, CacheAnswersUntilPurgedAndAbsoluteNamesBypassIt) {
  const std::string full = resources.write("shaders/blur.fsh", "void main(){}");
  EXPECT_EQ(fu->fullPathForFilename("shaders/blur.fsh"), full);
  // With the file gone from disk, only a remembered answer can still give its full path.
  remove(full.c_str());
  EXPECT_EQ(fu->fullPathForFilename("shaders/blur.fsh"), full);  // from the cache
  fu->purgeCachedEntries();
  EXPECT_EQ(fu->fullPathForFilename("shaders/blur.fsh"), "shaders/blur.fsh");  // a miss: the name itself

  // An absolute name comes back unchanged even when nothing is there, so a returned path is no
  // proof that the file exists.
  EXPECT_EQ(fu->fullPathForFilename("/no/such/file.png"), "/no/such/file.png");
  EXPECT_TRUE(fu->isAbsolutePath("/x"));
  EXPECT_FALSE(fu->isAbsolutePath("x"));
  // A relative name without a folder is never a resource; the empty name exists nowhere.
  resources.write("top.png", "x");
  EXPECT_FALSE(fu->isFileExist("top.png"));
  EXPECT_FALSE(fu->isFileExist(""));
  EXPECT_TRUE(fu->isFileExist(resources.path() + "/top.png"));
}

TEST_F(FileUtilsTest, WholeFileReadsRefuseMissingFilesAndFolders) {
  // Starting from 99 shows that the call itself writes the size; the later resets to 99 do the
  // same for the zero expected on failure.
  unsigned long size = 99;
  // The length is passed because the string would otherwise end at the embedded zero byte, leaving
  // two bytes instead of five.
  const std::string file = disk.write("data.bin", std::string("ab\0cd", 5));
  unsigned char* data = fu->getFileData(file.c_str(), "rb", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("ab\0cd", 5));
  // The buffer belongs to the caller and was allocated as an array.
  delete[] data;

  size = 99;
  EXPECT_EQ(fu->getFileData((disk.path() + "/missing").c_str(), "rb", &size), nullptr);
  EXPECT_EQ(size, 0u);
  size = 99;
  EXPECT_EQ(fu->getFileData(disk.path().c_str(), "rb", &size), nullptr);  // a folder
  EXPECT_EQ(size, 0u);

  size = 99;
  const std::string empty = disk.write("empty", "");
  // Only the size is fixed for an empty file; the pointer may be null or not, and delete[] accepts
  // both.
  data = fu->getFileData(empty.c_str(), "rb", &size);
  EXPECT_EQ(size, 0u);
  delete[] data;
}

TEST_F(FileUtilsTest, ZipEntriesAreReadWholeAndDamageIsRefused) {
  const std::string path = disk.path() + "/pack.zip";
  const std::string body(5000, 'q');
  zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  ASSERT_EQ(zipOpenNewFileInZip(z, "brush_1.bru", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9), ZIP_OK);
  zipWriteInFileInZip(z, body.data(), static_cast<unsigned>(body.size()));
  // The entry is closed before the archive, and the archive before the first read, since zipClose
  // writes the directory that readers look entries up in.
  zipCloseFileInZip(z);
  zipClose(z, nullptr);

  unsigned long size = 0;
  unsigned char* data = fu->getFileDataFromZip(path.c_str(), "brush_1.bru", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), body);
  delete[] data;
  EXPECT_EQ(fu->getFileDataFromZip(path.c_str(), "BRUSH_1.bru", &size), nullptr);  // names are case-sensitive
  EXPECT_EQ(fu->getFileDataFromZip("", "brush_1.bru", &size), nullptr);

  // Damage the compressed bytes: the entry no longer inflates to what the directory promised.
  std::string bytes;
  {
    unsigned char* raw = fu->getFileData(path.c_str(), "rb", &size);
    bytes.assign(reinterpret_cast<char*>(raw), size);
    delete[] raw;
  }
  // XOR with a non-zero constant changes each of these twenty bytes, whatever they held.
  for (size_t i = 50; i < 70; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  const std::string damaged = disk.write("damaged.zip", bytes);
  size = 7;
  EXPECT_EQ(fu->getFileDataFromZip(damaged.c_str(), "brush_1.bru", &size), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(FileUtilsTest, PropertyListsBecomeContainersOfStrings) {
  // Collects objects autoreleased during the test; the pop at the end frees them, so it must
  // follow the last use of the containers.
  CCPoolManager::sharedPoolManager()->push();
  const std::string plist = disk.write("frames.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>name</key><string>a &amp; b</string>
  <key>count</key><integer>42</integer>
  <key>scale</key><real>1.5</real>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>when</key><date>2013-07-18T10:09:20Z</date>
  <key>list</key><array><string>x</string><integer>7</integer><dict><key>k</key><string>v</string></dict></array>
</dict>
</plist>)");
  CCDictionary* dict = fu->createCCDictionaryWithContentsOfFile(plist);
  ASSERT_NE(dict, nullptr);
  // The create functions hand over one reference that the caller must release; the pool doesn't do
  // it.
  EXPECT_EQ(dict->retainCount(), 1u);
  EXPECT_EQ(text(dict->objectForKey(std::string("name"))), "a & b");
  EXPECT_EQ(text(dict->objectForKey(std::string("count"))), "42");
  EXPECT_EQ(text(dict->objectForKey(std::string("scale"))), "1.5");
  EXPECT_EQ(text(dict->objectForKey(std::string("on"))), "1");
  EXPECT_EQ(text(dict->objectForKey(std::string("off"))), "0");
  // A date isn't turned into a string: its key is left out, while the entries after it are still
  // read.
  EXPECT_EQ(dict->objectForKey(std::string("when")), nullptr);
  auto* list = dynamic_cast<CCArray*>(dict->objectForKey(std::string("list")));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 3u);
  EXPECT_EQ(text(list->objectAtIndex(1)), "7");
  auto* inner = dynamic_cast<CCDictionary*>(list->objectAtIndex(2));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(text(inner->objectForKey(std::string("k"))), "v");
  dict->release();

  // A file that can't be read gives an empty container instead of null, and it is still the
  // caller's to release. The same holds below when the root is a dictionary but an array was asked
  // for.
  CCDictionary* missing = fu->createCCDictionaryWithContentsOfFile(disk.path() + "/none.plist");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->count(), 0u);
  missing->release();
  CCArray* notArray = fu->createCCArrayWithContentsOfFile(plist);
  ASSERT_NE(notArray, nullptr);
  EXPECT_EQ(notArray->count(), 0u);
  notArray->release();
  CCPoolManager::sharedPoolManager()->pop();
}

TEST_F(FileUtilsTest, LookupDictionaryRenamesOnlyForVersionOne) {
  CCPoolManager::sharedPoolManager()->push();
  auto lookup = [&](int version) {
    return disk.write("lookup" + std::to_string(version) + ".plist",
                      "<plist><dict><key>metadata</key><dict><key>version</key><integer>" +
                          std::to_string(version) +
                          "</integer></dict><key>filenames</key><dict><key>old.png</key><string>"
                          "new.png</string><key>same.png</key><string></string></dict></dict></plist>");
  };
  const std::string renamed = resources.write("img/new.png", "x");
  const std::string same = resources.write("img/same.png", "x");
  fu->setSearchPaths({"img"});
  // Version 2 goes first, while no renames are loaded, so getting the bare name back shows that
  // its table was ignored.
  fu->loadFilenameLookupDictionaryFromFile(lookup(2).c_str());
  EXPECT_EQ(fu->fullPathForFilename("old.png"), "old.png");
  fu->loadFilenameLookupDictionaryFromFile(lookup(1).c_str());
  // The failed lookup of this name a moment ago must not stick once the table is loaded.
  EXPECT_EQ(fu->fullPathForFilename("old.png"), renamed);
  EXPECT_EQ(fu->fullPathForFilename("same.png"), same);  // an empty rename keeps the name

  EXPECT_STREQ(fu->fullPathFromRelativeFile("page.png", "fonts/title.fnt"), "fonts/page.png");
  EXPECT_STREQ(fu->fullPathFromRelativeFile("page.png", "title.fnt"), "page.png");
  // The rename is applied before the name is joined to the folder of the second argument, which is
  // everything up to its last slash.
  EXPECT_STREQ(fu->fullPathFromRelativeFile("old.png", "/abs/sheet.plist"), "/abs/new.png");
  CCPoolManager::sharedPoolManager()->pop();
}

TEST(TypeInfo, HashIgnoresCaseAndIsStable) {
  EXPECT_EQ(getHashCodeByString(""), 0u);
  EXPECT_EQ(getHashCodeByString("CCFileUtils"), getHashCodeByString("ccfileutils"));
  EXPECT_NE(getHashCodeByString("CCFileUtils"), getHashCodeByString("CCDirector"));
  // One step by hand: 0 * 16777619 ^ 'A'.
  EXPECT_EQ(getHashCodeByString("a"), static_cast<unsigned>('A'));
  // Letters are raised to upper case before mixing. The second step is 65 * 16777619 = 1090545235,
  // and XOR with 66 gives 1090545169.
  EXPECT_EQ(getHashCodeByString("ab"), (static_cast<unsigned>('A') * 16777619u) ^ 'B');
  EXPECT_EQ(CCFileUtils::sharedFileUtils()->getClassTypeInfo(), CCFileUtils::sharedFileUtils()->getClassTypeInfo());
  // This test has no fixture, so it drops the instance it caused to be made.
  CCFileUtils::purgeFileUtils();
}

// Nesting is limited: releasing a deeper tree would recurse beyond the stack, so such a file is refused.
TEST_F(FileUtilsTest, DeeplyNestedPropertyListsAreRefused) {
  // 512 and 513 sit on either side of the limit; 200000 shows that refusal comes before the
  // nesting can exhaust the stack.
  for (int depth : {512, 513, 200000}) {
    SCOPED_TRACE(depth);
    std::string body = "<plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i) body += "<array>";
    for (int i = 0; i < depth; ++i) body += "</array>";
    body += "</plist>";
    const std::string path = disk.write("deep.plist", body);
    CCArray* array = fu->createCCArrayWithContentsOfFile(path);
    ASSERT_NE(array, nullptr);
    // An accepted outer array holds one item, the next array inside it, while a refused file gives
    // an empty one. That difference is what tells the two apart.
    EXPECT_EQ(array->count(), depth <= 512 ? 1u : 0u);
    array->release();
  }
}

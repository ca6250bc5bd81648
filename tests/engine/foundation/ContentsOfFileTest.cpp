/*
 * Checks that strings, dictionaries and arrays can be loaded from real files on disk. The fixture
 * makes a private temporary directory for each test, write() puts a file in it and remembers the
 * path, and TearDown deletes what was written. The tests then load those paths and check both the
 * content and who owns the result: an autoreleased object belongs to the fixture's pool, while the
 * thread-safe variant hands its reference to the caller.
 */
#include "FoundationTestSupport.h"

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCString.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace stage2d;
using foundationtest::PoolTest;

namespace {

class ContentsOfFileTest : public PoolTest {
protected:
    void SetUp() override
    {
        PoolTest::SetUp();
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/foundation-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so the files have to go first.
        for (const std::string& f : files)
            std::remove(f.c_str());
        rmdir(dir.c_str());
        PoolTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& content)
    {
        std::string path = dir + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test reads it. Binary mode keeps the bytes exactly as given.
        std::ofstream(path, std::ios::binary) << content;
        files.push_back(path);
        return path;
    }

    std::string dir;
    std::vector<std::string> files;
};

const char* kPlistHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

TEST_F(ContentsOfFileTest, StringsReadWholeFiles)
{
    std::string path = write("shader.fsh", "void main() {}\n");
    CCString* s = CCString::createWithContentsOfFile(path.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_sString, "void main() {}\n");
    EXPECT_EQ(s->m_uAutoReleaseCount, 1u);

    // A missing file and a null path both give null rather than an empty string.
    EXPECT_EQ(CCString::createWithContentsOfFile((dir + "/missing.fsh").c_str()), nullptr);
    EXPECT_EQ(CCString::createWithContentsOfFile(nullptr), nullptr);
}

TEST_F(ContentsOfFileTest, PropertyListContainers)
{
    std::string dictPath = write("frames.plist", std::string(kPlistHead) +
                                                     "<dict><key>name</key><string>brush</string>"
                                                     "<key>size</key><integer>12</integer></dict></plist>\n");
    CCDictionary* dict = CCDictionary::createWithContentsOfFile(dictPath.c_str());
    ASSERT_NE(dict, nullptr);
    EXPECT_STREQ(dict->valueForKey("name")->getCString(), "brush");
    EXPECT_EQ(dict->valueForKey("size")->intValue(), 12);

    CCDictionary* owned = CCDictionary::createWithContentsOfFileThreadSafe(dictPath.c_str());
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->m_uAutoReleaseCount, 0u) << "the thread-safe variant touches no pool";
    // No pool holds this dictionary, so the test must give up the reference itself.
    owned->release();

    std::string arrayPath =
        write("list.plist", std::string(kPlistHead) + "<array><string>a</string><string>b</string></array></plist>\n");
    CCArray* arr = CCArray::createWithContentsOfFile(arrayPath.c_str());
    ASSERT_NE(arr, nullptr);
    ASSERT_EQ(arr->count(), 2u);
    EXPECT_STREQ(static_cast<CCString*>(arr->objectAtIndex(1))->getCString(), "b");
}

}  // namespace

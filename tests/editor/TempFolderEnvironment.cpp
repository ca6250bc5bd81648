// Gives the test program a temporary folder of its own (TMPDIR, read by the first call for the user's
// temporary folder), so the scratch documents of the replay and the preview are made there.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempFolder.h"

namespace {

class TempFolderEnvironment : public testing::Environment {
public:
    void SetUp() override {
        folder_ = testsupport::makeTempFolder("quellane-editor-test-XXXXXX");
        ASSERT_FALSE(folder_.empty());
        testsupport::useTemporaryFolder(folder_);
    }
    void TearDown() override { testsupport::removeTree(folder_); }

private:
    std::string folder_;
};

testing::Environment* const kTempFolder = testing::AddGlobalTestEnvironment(new TempFolderEnvironment());

}  // namespace

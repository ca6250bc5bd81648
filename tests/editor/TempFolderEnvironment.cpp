// Gives the test program a temporary folder of its own (TMPDIR, read by the first call for the user's
// temporary folder), so the scratch documents the replay and the preview leave there go with the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class TempFolderEnvironment : public testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/quellane-editor-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        setenv("TMPDIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
    }

private:
    std::string folder_;
};

testing::Environment* const kTempFolder = testing::AddGlobalTestEnvironment(new TempFolderEnvironment());

}  // namespace

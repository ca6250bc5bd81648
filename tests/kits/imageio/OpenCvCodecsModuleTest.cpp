// The codecs module is taken only from the program's own prefix (or its build tree) and only when it comes
// from the same build: cv::Mat and std::string cross between them.
#include "kits/imageio/OpenCvCodecs.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace imageio;

namespace {

std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

TEST(OpenCvCodecsModule, IsLookedForOnlyInTheProgramsOwnPrefixAndBuildTree) {
  const std::string tree = QUELLANE_TEST_BUILD_TREE;
  const std::string module = fileNameOf(QUELLANE_TEST_CODECS_MODULE);
  struct Case {
    std::string program;
    std::vector<std::string> candidates;
  };
  const std::vector<Case> cases = {
      {"/usr/local/bin/quellane", {"/usr/local/lib/quellane/" + module}},
      {"/usr/bin/quellane", {"/usr/lib/quellane/" + module}},
      {"/opt/quellane/bin/quellane", {"/opt/quellane/lib/quellane/" + module}},
      {tree + "/app/quellane", {tree + "/lib/quellane/" + module}},
      {tree + "/tests/kits/imageio/imageio_decoder_test",
       {tree + "/tests/kits/lib/quellane/" + module, tree + "/lib/quellane/" + module}},
      // A folder that only begins with the build tree's name is not inside it.
      {tree + "-other/app/quellane", {tree + "-other/lib/quellane/" + module}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(openCvCodecsModuleCandidates(c.program), c.candidates);
  }
}

TEST(OpenCvCodecsModule, AModuleOfAnotherBuildIsRefused) {
  OpenCvCodecsModule loaded;
  std::string error;
  ASSERT_TRUE(loadOpenCvCodecsModule(QUELLANE_TEST_CODECS_MODULE, loaded, error)) << error;
  EXPECT_NE(loaded.decode, nullptr);
  for (const char* foreign : {QUELLANE_TEST_FOREIGN_MODULE, QUELLANE_TEST_UNTAGGED_MODULE}) {
    SCOPED_TRACE(foreign);
    OpenCvCodecsModule refused;
    error.clear();
    EXPECT_FALSE(loadOpenCvCodecsModule(foreign, refused, error));
    EXPECT_EQ(refused.decode, nullptr);
    EXPECT_NE(error.find("another build"), std::string::npos) << error;
  }
  EXPECT_FALSE(loadOpenCvCodecsModule("/nonexistent/" + fileNameOf(QUELLANE_TEST_CODECS_MODULE), loaded, error));
}

/*
 * Checks CCConfiguration in two ways: with extension text set by hand, and against a headless GL
 * context. The second test shows that a texture size read before a context exists is not kept by
 * the shared object.
 */
#include <gtest/gtest.h>

#include "engine/scene/CCConfiguration.h"
#include "tests/support/GLTestFixture.h"

using namespace stage2d;

namespace {

TEST(Configuration, ExtensionFlagsComeFromSubstringsOfTheExtensionText) {
    auto* config = new CCConfiguration();
    config->setExtensionsForTesting("GL_APPLE_vertex_array_object GL_ARB_texture_rectangle");
    EXPECT_TRUE(config->supportsShareableVAO());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsBGRA8888());
    config->setExtensionsForTesting("GL_IMG_texture_format_BGRA8888");
    EXPECT_TRUE(config->supportsBGRA8888());
    // A null text counts as no extensions, so the one found just before must be gone.
    config->setExtensionsForTesting(nullptr);
    EXPECT_FALSE(config->checkForGLExtension("GL_IMG_texture_format_BGRA8888"));
    config->release();
}

TEST(Configuration, ASizeReadWithoutAContextIsNotKept) {
    CCConfiguration::purgeConfiguration();
    CCConfiguration* early = CCConfiguration::sharedConfiguration();
    EXPECT_EQ(early->getMaxTextureSize(), 0);
    EXPECT_FALSE(early->isQueried());
    EXPECT_TRUE(early->supportsNPOT());

    glkit::HeadlessContext context;
    ASSERT_TRUE(context.create()) << context.error();
    ASSERT_TRUE(context.makeCurrent());
    // The shared object was already asked above with no context; asking again now must query GL
    // and give a size above 0.
    CCConfiguration* config = CCConfiguration::sharedConfiguration();
    EXPECT_GT(config->getMaxTextureSize(), 0);
    EXPECT_TRUE(config->isQueried());
    EXPECT_TRUE(config->supportsShareableVAO()) << "Mesa's compatibility context lists a vertex-array-object extension";
    CCConfiguration::purgeConfiguration();
    // The second purge finds nothing left to drop and must do no harm.
    CCConfiguration::purgeConfiguration();
    context.destroy();
}

}  // namespace

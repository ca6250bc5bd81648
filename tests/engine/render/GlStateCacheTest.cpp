#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/render/ccGLStateCache.h"

using namespace stage2d;
using rendertest::GLCallCounter;

namespace {

class GLStateCacheTest : public rendertest::RenderTest {};

TEST_F(GLStateCacheTest, ProgramReachesGLOnlyWhenItChanges) {
    GLCallCounter calls;
    ccGLUseProgram(0);  // nothing cached at start: even program 0 reaches GL
    ccGLUseProgram(0);
    EXPECT_EQ(calls.count("glUseProgram"), 1);

    const GLuint program = glCreateProgram();
    ccGLUseProgram(program);
    ccGLUseProgram(program);
    EXPECT_EQ(calls.count("glUseProgram"), 2);

    // A deleted id may come back from GL for a new program, so it must not stay cached.
    ccGLDeleteProgram(program);
    ccGLUseProgram(program);
    EXPECT_EQ(calls.count("glUseProgram"), 3);
    EXPECT_EQ(calls.count("glDeleteProgram"), 1);
}

TEST_F(GLStateCacheTest, BlendPairSwitchesBlendingAndSkipsRepeats) {
    GLCallCounter calls;
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(calls.count("glDisable"), 1);
    EXPECT_EQ(calls.count("glBlendFunc"), 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(calls.count("glEnable"), 1);
    EXPECT_EQ(calls.count("glBlendFunc"), 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

    // Changing only the destination factor is a change.
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_EQ(calls.count("glBlendFunc"), 2);

    ccGLInvalidateStateCache();
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_EQ(calls.count("glBlendFunc"), 3);
}

TEST_F(GLStateCacheTest, TextureBindingPerUnit) {
    GLuint textures[2];
    glGenTextures(2, textures);
    GLCallCounter calls;

    ccGLBindTexture2D(textures[0]);
    ccGLBindTexture2D(textures[0]);
    EXPECT_EQ(calls.count("glBindTexture"), 1);
    EXPECT_EQ(calls.count("glActiveTexture"), 1);

    ccGLBindTexture2DN(1, textures[1]);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);  // the unit stays on the last one that changed
    ccGLBindTexture2DN(1, textures[1]);
    EXPECT_EQ(calls.count("glBindTexture"), 2);

    // Deleting the bound texture forgets it: binding the same id again reaches GL.
    ccGLDeleteTexture(textures[0]);
    EXPECT_EQ(calls.count("glDeleteTextures"), 1);
    ccGLBindTexture2D(textures[0]);
    EXPECT_EQ(calls.count("glBindTexture"), 3);

    // GL unbinds a deleted texture from every unit, so no unit's entry may keep its name.
    ccGLDeleteTexture(textures[1]);
    ccGLBindTexture2DN(1, textures[1]);
    EXPECT_EQ(calls.count("glBindTexture"), 4);
    ccGLDeleteTextureN(1, textures[1]);
}

TEST_F(GLStateCacheTest, TextureUnitsPastTheTableAreIgnored) {
    GLCallCounter calls;
    for (GLuint unit : {16u, 17u, 1000u}) {
        ccGLBindTexture2DN(unit, 5);
    }
    EXPECT_EQ(calls.count("glBindTexture"), 0);
    EXPECT_EQ(calls.count("glActiveTexture"), 0);
    // Deleting on such a unit still deletes the texture.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    ccGLDeleteTextureN(20, texture);
    EXPECT_EQ(calls.count("glDeleteTextures"), 1);
    // Units inside the table are unaffected by the ignored requests.
    ccGLBindTexture2DN(15, 5);
    EXPECT_EQ(calls.count("glBindTexture"), 1);
}

TEST_F(GLStateCacheTest, VertexAttribArraysChangeOnlyWhereTheFlagsDiffer) {
    GLCallCounter calls;
    ccGLEnableVertexAttribs(0);
    EXPECT_EQ(calls.count("glEnableVertexAttribArray") + calls.count("glDisableVertexAttribArray"), 0);
    EXPECT_EQ(calls.count("glBindVertexArray"), 0);  // no vertex array object was bound

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    EXPECT_EQ(calls.count("glEnableVertexAttribArray"), 2);
    GLint enabled = 0;
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Color);
    EXPECT_EQ(calls.count("glEnableVertexAttribArray"), 3);
    EXPECT_EQ(calls.count("glDisableVertexAttribArray"), 2);

    // Setting attributes always works on the default vertex array object.
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    ccGLBindVAO(vao);
    ccGLBindVAO(vao);
    EXPECT_EQ(calls.count("glBindVertexArray"), 1);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Color);
    EXPECT_EQ(calls.count("glBindVertexArray"), 2);
    GLint bound = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    glDeleteVertexArrays(1, &vao);
}

}  // namespace

/*
 * Checks how shader programs are built, cached and fed with uniforms, on a real GL context. Most
 * tests go through buildProgram(), which compiles, binds the position attribute, links and looks
 * up the uniforms in the order GL needs; others fetch ready programs from the shared cache.
 * Results are judged by asking GL for link status, locations and stored values, by counting the GL
 * calls that get through, or by drawing a quad and reading a pixel. Programs are reference
 * counted, and reset or reload drops a GL program without deleting it, so the tests delete those
 * ids themselves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "RenderTestSupport.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"
#include "kits/km/km.h"

using namespace stage2d;
using rendertest::GLCallCounter;

namespace {

class ShaderProgramTest : public rendertest::RenderTest {};

// Uses all three matrices without declaring them: the program class puts those declarations in
// front of the source. They feed the position or v_check because a linker may drop a uniform that
// has no effect, and its location would then be -1.
const char kVertex[] =
    "attribute vec4 a_position;\n"
    "varying vec4 v_check;\n"
    "void main() {\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_check = CC_PMatrix[0] + CC_MVMatrix[3];\n"
    "}\n";
// Both elements of u_values and v_check go into the output, which keeps them, and the matrices
// behind v_check, active after linking.
const char kFragment[] =
    "uniform vec4 u_values[2];\n"
    "varying vec4 v_check;\n"
    "void main() { gl_FragColor = u_values[0] + u_values[1] + v_check; }\n";

// Returns a linked program with the reference from new, which the caller must release. The checks
// are EXPECTs because gtest's ASSERTs cannot be used in a function that returns a value.
CCGLProgram* buildProgram(const char* vertex, const char* fragment) {
    CCGLProgram* program = new CCGLProgram();
    EXPECT_TRUE(program->initWithVertexShaderByteArray(vertex, fragment));
    // GL applies an attribute index at the next link, so this has to come before link().
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    EXPECT_TRUE(program->link());
    // Uniform locations exist only once the program has linked.
    program->updateUniforms();
    return program;
}

TEST_F(ShaderProgramTest, EveryBuiltInProgramLinksWithFixedAttributeIndices) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    ASSERT_NE(cache, nullptr);
    for (int index = 0; index < CCShaderCache::kBuiltInProgramCount; ++index) {
        const char* key = CCShaderCache::builtInKey(index);
        SCOPED_TRACE(key);
        CCGLProgram* program = cache->programForKey(key);
        ASSERT_NE(program, nullptr);
        // A second lookup gives the same object; the cache does not build another.
        EXPECT_EQ(program, cache->programForKey(key));
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        // Vertex arrays are set up by fixed index, so each program must agree on them: position 0,
        // colour 1, texture coordinates 2. A program that does not use the colour or the
        // coordinates reports -1 for them.
        EXPECT_EQ(glGetAttribLocation(program->getProgram(), "a_position"), 0);
        const GLint color = glGetAttribLocation(program->getProgram(), "a_color");
        const GLint texCoord = glGetAttribLocation(program->getProgram(), "a_texCoord");
        EXPECT_TRUE(color == -1 || color == 1);
        EXPECT_TRUE(texCoord == -1 || texCoord == 2);
        EXPECT_FALSE(program->usesTime());
    }
    EXPECT_EQ(cache->programForKey("NoSuchProgram"), nullptr);

    // Index 8 is no built-in program: the object stays untouched.
    CCGLProgram* untouched = new CCGLProgram();
    EXPECT_FALSE(cache->loadDefaultShader(untouched, 8));
    EXPECT_EQ(untouched->getProgram(), 0u);
    untouched->release();
}

TEST_F(ShaderProgramTest, PurgeBuildsFreshProgramsWhileHoldersKeepTheirs) {
    CCGLProgram* held = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    // The cache lets go of its programs when purged; this reference keeps the program alive beyond
    // that.
    held->retain();
    const GLuint heldId = held->getProgram();
    CCShaderCache::purgeSharedShaderCache();

    CCGLProgram* fresh = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    EXPECT_NE(fresh, held);
    // The ids are sure to differ because the held program still exists, and GL does not hand out a
    // name that is in use.
    EXPECT_NE(fresh->getProgram(), heldId);
    EXPECT_TRUE(glIsProgram(heldId));
    held->release();
    // The last reference is gone, so the GL program is deleted. GL would keep it while it was the
    // current program, but this test never calls use() on it.
    EXPECT_FALSE(glIsProgram(heldId));
}

TEST_F(ShaderProgramTest, ReloadRebuildsTheSameObjectsAndAddProgramReplaces) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* programs[CCShaderCache::kBuiltInProgramCount];
    // The ids are noted before the reload, which overwrites them in the objects; without them the
    // old GL programs could not be deleted.
    GLuint lost[CCShaderCache::kBuiltInProgramCount];
    for (int index = 0; index < CCShaderCache::kBuiltInProgramCount; ++index) {
        programs[index] = cache->programForKey(CCShaderCache::builtInKey(index));
        lost[index] = programs[index]->getProgram();
    }
    // As after a lost context: the objects stay, each gets a new GL program with its attributes and sampler.
    cache->reloadDefaultShaders();
    for (int index = 0; index < CCShaderCache::kBuiltInProgramCount; ++index) {
        SCOPED_TRACE(CCShaderCache::builtInKey(index));
        CCGLProgram* program = cache->programForKey(CCShaderCache::builtInKey(index));
        EXPECT_EQ(program, programs[index]);
        // The old GL programs are not deleted until the end of each round, so a new one cannot
        // have received the same id.
        EXPECT_NE(program->getProgram(), lost[index]);
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        EXPECT_EQ(glGetAttribLocation(program->getProgram(), "a_position"), 0);
        glDeleteProgram(lost[index]);  // the reload let go of them without deleting
    }

    CCGLProgram* replacement = buildProgram(kVertex, kFragment);
    CCGLProgram* replaced = cache->programForKey(kCCShader_PositionColor);
    // Keeps the replaced program alive after the cache drops it, so that its count can still be
    // read.
    replaced->retain();
    // Taken as a starting value and not assumed, since only the drop by one matters here.
    const unsigned int heldBefore = replaced->retainCount();
    cache->addProgram(replacement, kCCShader_PositionColor);
    EXPECT_EQ(cache->programForKey(kCCShader_PositionColor), replacement);
    // One reference from buildProgram() and one from the cache.
    EXPECT_EQ(replacement->retainCount(), 2u);
    EXPECT_EQ(replaced->retainCount(), heldBefore - 1);
    replaced->release();
    replacement->release();
}

TEST_F(ShaderProgramTest, SourcesThatDoNotBuildReturnFalseWithTheirLog) {
    struct Case {
        const char* name;
        const char* vertex;
        const char* fragment;
        bool compiles;
        const char* logged;
    };
    // Each of the first two cases pairs one broken stage with a valid one, so the log must name
    // the right stage. In the third both stages compile, and only the link can fail, because
    // v_shared is a vec2 in one and a vec3 in the other.
    const Case cases[] = {
        {"vertex stage", "void main() { gl_Position = undeclared_thing; }", kFragment, false, "vertex shader"},
        {"fragment stage", kVertex, "void main() { gl_FragColor = vec4(missing_value); }", false,
         "fragment shader"},
        {"link", "varying vec2 v_shared;\nvoid main() { v_shared = vec2(0.0); gl_Position = vec4(0.0); }",
         "varying vec3 v_shared;\nvoid main() { gl_FragColor = vec4(v_shared, 1.0); }", true, "does not link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        CCGLProgram* program = new CCGLProgram();
        const bool compiled = program->initWithVertexShaderByteArray(c.vertex, c.fragment);
        // Also called after a failed compile, where it must report false as well.
        const bool linked = program->link();
        // The capture ends before the checks, because gtest prints its own failures to stdout and
        // they would be swallowed.
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(compiled, c.compiles);
        EXPECT_FALSE(linked);
        EXPECT_NE(output.find(c.logged), std::string::npos) << output;
        EXPECT_NE(output.find("Stage2d: "), std::string::npos);
        program->release();
    }
}

TEST_F(ShaderProgramTest, AVersionLineStaysFirstWithTheHeaderAfterIt) {
    // GLSL allows only comments and white space before #version, so the built-in declarations have
    // to be inserted after that line. Each stage uses one of them, which makes either stage fail
    // to compile if they are misplaced.
    CCGLProgram* program = buildProgram(
        "#version 120\nattribute vec4 a_position;\nvoid main() { gl_Position = CC_MVPMatrix * a_position; }\n",
        "#version 120\nvoid main() { gl_FragColor = CC_Random01; }\n");
    EXPECT_NE(program->getUniformLocation(kCCUniformMVPMatrix), -1);
    EXPECT_NE(program->getUniformLocation(kCCUniformRandom01), -1);
    program->release();
}

TEST_F(ShaderProgramTest, NullSourceLeavesThatStageOut) {
    CCGLProgram* program = new CCGLProgram();
    // The program is only compiled here, not linked: the single attached shader is the fragment
    // stage.
    EXPECT_TRUE(program->initWithVertexShaderByteArray(nullptr, kFragment));
    GLint attached = 0;
    glGetProgramiv(program->getProgram(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 1);
    program->release();
}

TEST_F(ShaderProgramTest, RepeatedUniformsAndBindsReachGLOnce) {
    CCGLProgram* program = buildProgram(kVertex, kFragment);
    const GLint values = program->getUniformLocationForName("u_values");
    ASSERT_NE(values, -1);
    rendertest::loadPixelProjection(64, 64);

    // Unbinds first, so that the next use() is a real change even if the program was already
    // current.
    ccGLUseProgram(0);
    // Created after the unbinding, which is therefore not counted.
    GLCallCounter calls;
    program->use();
    program->use();
    EXPECT_EQ(calls.count("glUseProgram"), 1);

    program->setUniformLocationWith4f(values, 1, 2, 3, 4);
    program->setUniformLocationWith4f(values, 1, 2, 3, 4);
    EXPECT_EQ(calls.count("glUniform4f"), 1);
    // Only the last component differs, 5 instead of 4, and that is enough to send the value again.
    program->setUniformLocationWith4f(values, 1, 2, 3, 5);
    EXPECT_EQ(calls.count("glUniform4f"), 2);

    // The three matrices, each sent once while it stays the same; the projection never changes here.
    const int modelViewUniforms = (program->getUniformLocation(kCCUniformMVMatrix) != -1 ? 1 : 0) +
                                  (program->getUniformLocation(kCCUniformMVPMatrix) != -1 ? 1 : 0);
    // The call counts below hold only if all three matrices are still active in the linked
    // program, so that is made certain first.
    ASSERT_EQ(modelViewUniforms, 2);
    ASSERT_NE(program->getUniformLocation(kCCUniformPMatrix), -1);
    program->setUniformsForBuiltins();
    program->setUniformsForBuiltins();
    // Projection, model view and their product on the first call, nothing on the second.
    EXPECT_EQ(calls.count("glUniformMatrix4fv"), 3);
    kmGLTranslatef(1, 0, 0);
    program->setUniformsForBuiltins();
    // The translation changes the model view and the product but not the projection: 3 + 2 = 5.
    EXPECT_EQ(calls.count("glUniformMatrix4fv"), 5);

    // A uniform the program lacks is a quiet no-op.
    program->setUniformLocationWith1i(-1, 5);
    EXPECT_EQ(calls.count("glUniform1i"), 0);
    program->release();
}

TEST_F(ShaderProgramTest, ALargerValueForALocationIsComparedAndSentWhole) {
    CCGLProgram* program = buildProgram(kVertex, kFragment);
    // GL sets uniforms on the current program, so it must be in use before any value is sent.
    program->use();
    const GLint values = program->getUniformLocationForName("u_values");
    GLfloat first[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    // A count of 1 sends and stores just the first four floats, 16 bytes.
    program->setUniformLocationWith4fv(values, first, 1);

    // Same first vector, a second one added: a change, though the first 16 bytes match the stored value.
    GLfloat both[8] = {1, 1, 1, 1, 2, 3, 4, 5};
    GLCallCounter calls;
    program->setUniformLocationWith4fv(values, both, 2);
    EXPECT_EQ(calls.count("glUniform4fv"), 1);
    // Now all 32 bytes match what was stored, so no further call is made.
    program->setUniformLocationWith4fv(values, both, 2);
    EXPECT_EQ(calls.count("glUniform4fv"), 1);

    GLfloat sent[4] = {0, 0, 0, 0};
    // Reads the second element back from GL, which shows that the whole array arrived and not just
    // the part that fitted the earlier value.
    glGetUniformfv(program->getProgram(), program->getUniformLocationForName("u_values[1]"), sent);
    EXPECT_EQ(sent[0], 2);
    EXPECT_EQ(sent[3], 5);
    program->release();
}

TEST_F(ShaderProgramTest, ResetForgetsLocationsAndValues) {
    CCGLProgram* program = buildProgram(kVertex, kFragment);
    // Kept because reset() sets the object's id to 0, and the old GL program still has to be
    // deleted at the end.
    const GLuint id = program->getProgram();
    const GLint values = program->getUniformLocationForName("u_values");
    program->setUniformLocationWith4f(values, 1, 2, 3, 4);

    program->reset();
    EXPECT_EQ(program->getProgram(), 0u);
    for (int i = 0; i < kCCUniform_MAX; ++i) {
        EXPECT_EQ(program->getUniformLocation(i), 0);
    }
    // Rebuilt in place, the first value set reaches GL again.
    program->initWithVertexShaderByteArray(kVertex, kFragment);
    program->link();
    program->updateUniforms();
    // Needed again: the rebuilt object has a new GL program, and uniforms go to the current one.
    program->use();
    GLCallCounter calls;
    program->setUniformLocationWith4f(program->getUniformLocationForName("u_values"), 1, 2, 3, 4);
    // The value is the same as before the reset. Had the stored copy survived, the call would be
    // skipped and the new GL program would keep its initial zeros.
    EXPECT_EQ(calls.count("glUniform4f"), 1);
    program->release();
    glDeleteProgram(id);  // reset let go of it without deleting
}

TEST_F(ShaderProgramTest, TimeUniformsFollowTheDirectorsFrameClock) {
    CCGLProgram* program = buildProgram(
        "attribute vec4 a_position;\nvoid main() { gl_Position = CC_MVPMatrix * a_position; }\n",
        "void main() { gl_FragColor = CC_Time + CC_SinTime + CC_CosTime; }\n");
    ASSERT_TRUE(program->usesTime());

    CCDirector* director = CCDirector::sharedDirector();
    // The interval belongs to the shared director; it is put back right after the uniforms are
    // sent, before the checks.
    const double interval = director->getAnimationInterval();
    director->setAnimationInterval(0.25);
    for (int i = 0; i < 3; ++i) {
        director->drawScene();
    }
    // Worked out from the director's frame count, which need not start at 0 here. With 3 frames in
    // total, t = 0.75 and the time vector is 0.075, 0.75, 1.5, 3.
    const float t = static_cast<float>(director->getTotalFrames() * 0.25);
    // At t = 0 the time and sine vectors would be all zero, the same as uniforms that were never
    // set.
    ASSERT_GT(t, 0.0f);
    program->use();
    program->setUniformsForBuiltins();
    director->setAnimationInterval(interval);

    struct Case {
        int uniform;
        float expected[4];
    };
    // Only the last component of the sine and cosine vectors is a sine or cosine; the first three
    // are plain fractions of t.
    const Case cases[] = {
        {kCCUniformTime, {t / 10, t, t * 2, t * 4}},
        {kCCUniformSinTime, {t / 8, t / 4, t / 2, sinf(t)}},
        {kCCUniformCosTime, {t / 8, t / 4, t / 2, cosf(t)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uniform);
        GLfloat sent[4] = {0, 0, 0, 0};
        glGetUniformfv(program->getProgram(), program->getUniformLocation(c.uniform), sent);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(sent[i], c.expected[i]);
        }
    }
    program->release();
}

TEST_F(ShaderProgramTest, ProgramFilesAreReadThroughTheFileUtilities) {
    const std::string vertexPath = testing::TempDir() + "program_test.vsh";
    const std::string fragmentPath = testing::TempDir() + "program_test.fsh";
    // Writes the two sources used elsewhere to temporary files, so a failure here points to the
    // reading and not to the shaders.
    for (const auto& file : {std::make_pair(vertexPath, kVertex), std::make_pair(fragmentPath, kFragment)}) {
        FILE* out = std::fopen(file.first.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(file.second, out);
        std::fclose(out);
    }

    CCGLProgram* program = new CCGLProgram();
    EXPECT_TRUE(program->initWithVertexShaderFilename(vertexPath.c_str(), fragmentPath.c_str()));
    EXPECT_TRUE(program->link());
    program->updateUniforms();
    EXPECT_NE(program->getUniformLocation(kCCUniformMVPMatrix), -1);
    program->release();

    // A file that cannot be read builds no program.
    testing::internal::CaptureStdout();
    CCGLProgram* missing = new CCGLProgram();
    // The vertex file does exist: one unreadable file of the two is enough to build nothing.
    EXPECT_FALSE(missing->initWithVertexShaderFilename(vertexPath.c_str(), "/nonexistent/program_test.fsh"));
    EXPECT_EQ(missing->getProgram(), 0u);
    // The log is thrown away; capturing it just keeps the expected message out of the test output.
    testing::internal::GetCapturedStdout();
    missing->release();
    std::remove(vertexPath.c_str());
    std::remove(fragmentPath.c_str());
}

TEST_F(ShaderProgramTest, BuiltInProgramsColourTheirFragments) {
    // One texel, one vertex colour and u_color shared by every case; blending off, so the target keeps what
    // the fragment stage wrote (or nothing, for a discarded fragment).
    const uint8_t texel[4] = {128, 255, 64, 128};
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(texel, kCCTexture2DPixelFormat_RGBA8888, 1, 1, CCSize(1, 1));
    // Two triangles as a strip that covers the whole 64 x 64 target.
    const GLfloat positions[] = {0, 0, 64, 0, 0, 64, 64, 64};
    // The same colour at all four vertices, so interpolation gives it unchanged at every pixel.
    const GLubyte colours[] = {255, 128, 0, 128, 255, 128, 0, 128, 255, 128, 0, 128, 255, 128, 0, 128};
    rendertest::loadPixelProjection(64, 64);
    ccGLBlendFunc(GL_ONE, GL_ZERO);

    struct Case {
        const char* key;
        GLfloat s, t;          // texture coordinates at every vertex
        GLfloat alphaTest;     // CC_alpha_value, where the program has it
        rendertest::RGBA expected;
    };
    // The texel's alpha byte as the shader sees it, for the case where alpha equals the threshold
    // exactly.
    const GLfloat texelAlpha = 128.0f / 255.0f;
    // The expected bytes follow from the inputs. Texture times vertex colour gives 128 * 255 / 255
    // = 128 for red, 255 * 128 / 255 = 128 for green, 0 for blue and 128 * 128 / 255 = 64 for
    // alpha. On the unit circle the colour is multiplied by its own alpha: red 255 * 128 / 255 =
    // 128, green 128 * 128 / 255 = 64. At (1, 1) the length is about 1.41, so nothing is drawn.
    const Case cases[] = {
        {kCCShader_PositionTextureColor, 0.5f, 0.5f, 0, {128, 128, 0, 64}},
        {kCCShader_PositionTextureColorAlphaTest, 0.5f, 0.5f, 0.25f, {128, 128, 0, 64}},
        {kCCShader_PositionTextureColorAlphaTest, 0.5f, 0.5f, texelAlpha, {0, 0, 0, 0}},  // equal: discarded
        {kCCShader_PositionColor, 0.5f, 0.5f, 0, {255, 128, 0, 128}},
        {kCCShader_PositionTexture, 0.5f, 0.5f, 0, {128, 255, 64, 128}},
        {kCCShader_PositionTexture_uColor, 0.5f, 0.5f, 0, {128, 128, 64, 128}},
        {kCCShader_PositionTextureA8Color, 0.5f, 0.5f, 0, {255, 128, 0, 64}},
        {kCCShader_Position_uColor, 0.5f, 0.5f, 0, {255, 128, 255, 255}},
        {kCCShader_PositionLengthTexureColor, 1, 0, 0, {128, 64, 0, 128}},  // on the unit circle: premultiplied
        {kCCShader_PositionLengthTexureColor, 1, 1, 0, {0, 0, 0, 0}},       // outside it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " at (" << c.s << ", " << c.t << ")");
        // Without this, a discarded fragment would show the previous case's colour and not zeros.
        clearTarget();
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(c.key);
        ASSERT_NE(program, nullptr);
        program->use();
        program->setUniformsForBuiltins();
        // All three values are set for every program. One that lacks a uniform gets location -1,
        // which the setter ignores.
        program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"), 1, 0.5f, 1, 1);
        program->setUniformLocationWith1f(program->getUniformLocationForName("u_pointSize"), 1);
        program->setUniformLocationWith1f(program->getUniformLocationForName(kCCUniformAlphaTestValue), c.alphaTest);
        const GLfloat coordinates[] = {c.s, c.t, c.s, c.t, c.s, c.t, c.s, c.t};
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        ccGLBindTexture2D(texture->getName());
        // The three arrays are plain client memory that GL reads during glDrawArrays, so they must
        // stay in scope until then.
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
        // GL_TRUE maps the bytes to 0 to 1, so 128 reaches the shader as about 0.502.
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        const rendertest::RGBA got = pixelFromTop(32, 32);
        // A tolerance of 1 covers rounding: 255 * 0.5 = 127.5 may be stored as 127 or 128.
        EXPECT_NEAR(got.r, c.expected.r, 1);
        EXPECT_NEAR(got.g, c.expected.g, 1);
        EXPECT_NEAR(got.b, c.expected.b, 1);
        EXPECT_NEAR(got.a, c.expected.a, 1);
    }
    texture->release();
}

}  // namespace

/*
 * Draws small solid pictures through the shader filters and glyph shapes through the text
 * programs, then compares pixels, uniforms or GL call counts with expected values. A filter is
 * made from its catalogue number or name, has its parameters changed by index, and is attached to
 * a texture that is drawn into a CDisplayTexture and read back. The text tests pass a
 * TEXT_RENDER_CONTEXT (matrix, colour, rectangle, style) to the drawing functions. Programs,
 * cached files and GL state are shared between tests, so a test that switches the resource folder
 * purges the file cache after setting the variable and again after unsetting it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "document/ContextInfo.h"
#include "document/DisplayTexture.h"
#include "document/ImageFilter.h"
#include "document/ShaderImageFilter.h"
#include "document/Texture2D.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/ccGLStateCache.h"
#include "tests/document/DocumentGLTestSupport.h"

using doctest::Near;
using rendertest::RGBA;

namespace {

class ShaderImageFilterTest : public doctest::DocumentGLTest {
 protected:
  // The 2 x 2 picture drawn through the filter (replacing, not blending), read back bottom row first.
  std::vector<RGBA> Filtered(CImageFilter& filter, RGBA texel) {
    auto texture = SolidTexture(2, 2, texel);
    // The texture is given parameter 0 along with the filter, so a case that sets index 0 to 0.5
    // reaches the draw as its opacity: {200, 100, 0, 200} comes out as {100, 50, 0, 100}. A
    // parameter has to be set before this call to count.
    texture->SetImageFilter(&filter, filter.GetValue(0).fValue);
    CDisplayTexture out(2, 2);
    out.UpdateTextureToFBOInRect(texture.get(), 0, 0, 2, 2, 1, 1, false);
    return Pixels(out);
  }
  static void SetFloat(CImageFilter& filter, int index, float value) {
    // The value is read, changed in one member and written back. An index outside the filter reads
    // as zero and its write is ignored, so a wrong index here shows up only as an unchanged
    // picture.
    VARIABLE_VALUE v = filter.GetValue(index);
    v.fValue = value;
    filter.SetValue(index, v);
  }
  // Colours go through the integer member, one byte a channel: 0x0000FF is red and 0xFF0000 is
  // blue.
  static void SetColour(CImageFilter& filter, int index, int colour) {
    VARIABLE_VALUE v = filter.GetValue(index);
    v.nValue = colour;
    filter.SetValue(index, v);
  }
  // Looks the name up among the uniforms the linked program really uses. A uniform that is
  // declared but has no effect is dropped by the linker, so it gives 0 just as an undeclared one
  // does; 0 equals none of the types the tests expect.
  static GLenum UniformType(GLuint program, const char* name) {
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char found[128];
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(program, static_cast<GLuint>(i), sizeof found, nullptr, &size, &type, found);
      if (std::string(found) == name) return type;
    }
    return 0;
  }
};

TEST_F(ShaderImageFilterTest, EveryCatalogueFilterAndTextStyleLinksWithEachParameterAnActiveUniformOfItsType) {
  const CImageFilterInfo* catalogue = CImageFilterInfo::GetImageFilterInfoInstance();
  // Pins the catalogue's size: a filter added to it must change this number, and should get a case
  // in the table of the next test as well.
  ASSERT_EQ(catalogue->GetRowCount(), 19);
  for (int row = 0; row < catalogue->GetRowCount(); ++row) {
    const _structAlgorithmItem& item = catalogue->GetRow(row);
    SCOPED_TRACE(item.strName);
    CImageFilter filter(0, item.nAlgorithm);
    ASSERT_TRUE(filter.IsValid());
    const GLuint program = filter.GetProgram()->getProgram();
    for (size_t i = 0; i < item.vectorParam.size(); ++i) {
      const UNI_VARIABLE& param = item.vectorParam[i];
      // Levels' third parameter repeats the name "mid"; the shader receives it as "max".
      const std::string name = item.strName == "Levels" && i == 3 ? "max" : param.szName;
      // A parameter that is neither a float nor a colour is expected as an int uniform. The types
      // must agree exactly, because GL rejects a glUniform call of the wrong type and leaves the
      // value as it was.
      const GLenum expected = param.nType == QV_PARAM_FLOAT    ? GL_FLOAT
                              : param.nType == QV_PARAM_COLOR3 ? GL_FLOAT_VEC3
                              : param.nType == QV_PARAM_COLOR4 ? GL_FLOAT_VEC4
                                                               : GL_INT;
      EXPECT_EQ(UniformType(program, name.c_str()), expected) << name;
    }
  }
  // The text programs are looked up in the shared context info below, so they have to be set up
  // first.
  InitMyProgram();
  for (GLOABL_OBJECT_ID id : {OBJECT_TEXTSTYLE0_PROGRAM, OBJECT_TEXTSTYLE11_PROGRAM}) {
    auto* program = static_cast<stage2d::CCGLProgram*>(CQVContextInfo::GetCQVContextInfo()->GetObject(id));
    ASSERT_NE(program, nullptr) << id;
    EXPECT_EQ(UniformType(program->getProgram(), "u_color"), static_cast<GLenum>(GL_FLOAT_VEC4)) << id;
  }
}

// One case at least for each of the catalogue's filters, with a parameter away from its default.
TEST_F(ShaderImageFilterTest, FiltersChangeTheTexelAsTheirNamesSay) {
  // Texels are premultiplied by alpha. Negative therefore subtracts from alpha, not from 255:
  // {200, 100, 0, 200} gives 200-200, 200-100, 200-0. Brightness 0.5 adds half of alpha, which is
  // 64 at alpha 128, and stops at the top of the range. Contrast 2 stretches about the middle: (64
  // - 127.5) * 2 + 127.5 = 0.5, and 192 passes 255 and is cut. Names are spelt as the catalogue
  // spells them, "Opactiy" and "WhiteBallance" included, since the lookup is by that text.
  const struct {
    const char* name;
    std::function<void(CImageFilter&)> setup;
    RGBA in, out;
  } cases[] = {
      {"Negative", nullptr, {200, 100, 0, 200}, {0, 100, 200, 200}},
      {"Negative", nullptr, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"Grayscale", nullptr, {255, 0, 0, 255}, {54, 54, 54, 255}},
      {"Brightness", [](CImageFilter& f) { SetFloat(f, 1, 0.5f); }, {0, 64, 255, 255}, {128, 191, 255, 255}},
      {"Brightness", [](CImageFilter& f) { SetFloat(f, 1, 0.5f); }, {0, 0, 0, 128}, {64, 64, 64, 128}},
      {"Opactiy", [](CImageFilter& f) { SetFloat(f, 0, 0.5f); }, {200, 100, 0, 200}, {100, 50, 0, 100}},
      {"Levels", nullptr, {64, 128, 192, 255}, {64, 128, 192, 255}},
      {"Levels", [](CImageFilter& f) { SetColour(f, 5, 0x000000); }, {64, 128, 192, 255}, {0, 0, 0, 255}},
      // Colours are packed red in the lowest byte: both outputs red, whatever the input.
      {"Levels", [](CImageFilter& f) { SetColour(f, 4, 0x0000FF), SetColour(f, 5, 0x0000FF); },
       {64, 128, 192, 255}, {255, 0, 0, 255}},
      {"MonoChrome", [](CImageFilter& f) { SetColour(f, 2, 0x0000FF); }, {255, 255, 255, 255}, {255, 0, 0, 255}},
      {"MonoChrome", [](CImageFilter& f) { SetColour(f, 2, 0xFF0000), SetFloat(f, 1, 0.0f); }, {40, 80, 120, 255},
       {40, 80, 120, 255}},
      {"Contrast", [](CImageFilter& f) { SetFloat(f, 1, 2.0f); }, {64, 128, 192, 255}, {1, 129, 255, 255}},
      {"Exposure", [](CImageFilter& f) { SetFloat(f, 1, 1.0f); }, {64, 100, 192, 255}, {128, 200, 255, 255}},
      {"Gamma", [](CImageFilter& f) { SetFloat(f, 1, 1.5f); }, {128, 64, 255, 255}, {91, 32, 255, 255}},
      {"HighlightShadow", [](CImageFilter& f) { SetFloat(f, 1, 1.0f); }, {51, 51, 51, 255}, {134, 134, 134, 255}},
      {"Hue", [](CImageFilter& f) { SetFloat(f, 1, 3.14159265f); }, {255, 0, 0, 255}, {0, 152, 152, 255}},
      {"Haze", [](CImageFilter& f) { SetFloat(f, 1, 0.5f); }, {191, 128, 255, 255}, {127, 1, 255, 255}},
      {"RGBFilter", [](CImageFilter& f) { SetFloat(f, 1, 0.5f), SetFloat(f, 3, 2.0f); }, {200, 100, 100, 255},
       {100, 100, 200, 255}},
      {"PixellatePosition", [](CImageFilter& f) { SetFloat(f, 0, 0.5f); }, {200, 100, 0, 200}, {100, 50, 0, 100}},
      {"Saturation", [](CImageFilter& f) { SetFloat(f, 1, 0.0f); }, {255, 0, 0, 255}, {54, 54, 54, 255}},
      {"WhiteBallance", [](CImageFilter& f) { SetFloat(f, 1, 1000.0f); }, {100, 100, 100, 255}, {120, 100, 80, 255}},
      {"BulgeDistortion", [](CImageFilter& f) { SetFloat(f, 0, 0.5f); }, {200, 100, 0, 200}, {100, 50, 0, 100}},
      // Lines wider than their spacing ink everything darker than white.
      {"CrossHatch", [](CImageFilter& f) { SetFloat(f, 1, 0.005f), SetFloat(f, 2, 0.01f); }, {128, 128, 128, 255},
       {0, 0, 0, 255}},
      // Dots scaled to nothing leave black white.
      {"HalfTone", [](CImageFilter& f) { SetFloat(f, 3, 0.0f); }, {0, 0, 0, 255}, {255, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CImageFilter filter(0, std::string(c.name));
    ASSERT_TRUE(filter.IsValid());
    // A null setup leaves the catalogue's defaults; calling an empty std::function would throw.
    if (c.setup) c.setup(filter);
    // The input is one solid colour, so all the pixels have to agree, also for the filters that
    // move or pattern the picture. The 3 leaves room for rounding in the shader and in the 8-bit
    // target.
    for (const RGBA& p : Filtered(filter, c.in)) EXPECT_TRUE(Near(p, c.out, 3));
  }
}

// At the default bound 200 passes unchanged. With the bound at 0x80, which is 128, the input is
// stretched by 255/128: 128 lands exactly on white, and 200 goes beyond it and is clamped.
TEST_F(ShaderImageFilterTest, LevelsThirdParameterIsTheUpperInputBound) {
  CImageFilter levels(0, std::string("Levels"));
  const RGBA light = {200, 200, 200, 255};
  EXPECT_TRUE(Near(Filtered(levels, light)[0], light, 3));
  SetColour(levels, 3, 0x808080);  // the second "mid": input 128 and above become white
  EXPECT_TRUE(Near(Filtered(levels, light)[0], {255, 255, 255, 255}, 3));
  EXPECT_TRUE(Near(Filtered(levels, {128, 128, 128, 255})[0], {255, 255, 255, 255}, 3));
  // The stored name stays as the catalogue gives it.
  _structAlgorithmItem item;
  levels.GetAlgorithm(item);
  EXPECT_STREQ(item.vectorParam[3].szName, "mid");
  EXPECT_EQ(item.vectorParam[3].value.nValue, 0x808080);
}

TEST_F(ShaderImageFilterTest, ParameterIndexOutsideTheFilterReadsZeroAndIgnoresWrites) {
  CImageFilter brightness(0, std::string("Brightness"));
  // Brightness has two parameters, so 2 is the first index past the end.
  for (int index : {-1, 2, 100}) {
    EXPECT_EQ(brightness.GetValue(index).nValue, 0) << index;
    VARIABLE_VALUE v = brightness.GetValue(1);
    // 0.75 differs from both defaults, 1 and 0, so a write that strayed into either parameter
    // would show in the checks below.
    v.fValue = 0.75f;
    brightness.SetValue(index, v);
  }
  _structAlgorithmItem item;
  brightness.GetAlgorithm(item);
  ASSERT_EQ(item.vectorParam.size(), 2u);
  EXPECT_FLOAT_EQ(item.vectorParam[0].value.fValue, 1.0f);
  EXPECT_FLOAT_EQ(item.vectorParam[1].value.fValue, 0.0f);
}

TEST_F(ShaderImageFilterTest, UnknownFiltersAndMissingShaderFilesGiveInvalidFiltersAndPlainTextures) {
  // The catalogue's spelling is "Opactiy", so the correct word finds nothing.
  EXPECT_FALSE(CImageFilter(0, std::string("Opacity")).IsValid());
  EXPECT_FALSE(CImageFilter(0, 2).IsValid()) << "no filter has the identifier 2";

  // No shader files at all: the opacity filter is made but cannot draw; textures draw plainly instead.
  char folder[] = "/tmp/quellane-noshaders-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  setenv("QUELLANE_RESOURCES", folder, 1);
  // Without the purge, paths or contents cached from the real resource folder could still be
  // found.
  stage2d::CCFileUtils::sharedFileUtils()->purgeCachedEntries();
  {
    EXPECT_FALSE(CImageFilter(0, std::string("Negative")).IsValid());
    auto red = SolidTexture(2, 2, {255, 0, 0, 255});
    ASSERT_TRUE(red->IsValid());
    // A null filter with opacity 0.5 is what calls for the opacity filter. As its shader cannot be
    // loaded, the opacity is lost and red stays at 255 instead of about 128.
    red->SetImageFilter(nullptr, 0.5f);
    CDisplayTexture out(2, 2);
    out.UpdateTextureToFBOInRect(red.get(), 0, 0, 2, 2, 1, 1, false);
    EXPECT_EQ(PixelAt(out, 0, 0), (RGBA{255, 0, 0, 255}));
    // Done while the empty folder is still in force, so that what was set up without shader files
    // does not carry over into later tests.
    CQVContextInfo::GetCQVContextInfo()->FreeAll(nullptr);
  }
  unsetenv("QUELLANE_RESOURCES");
  stage2d::CCFileUtils::sharedFileUtils()->purgeCachedEntries();
  rmdir(folder);
}

TEST_F(ShaderImageFilterTest, ShaderFilesThatDropAParameterOrDoNotCompileAreHandled) {
  // A resource folder whose brightness shader never uses "brightness" (GLSL drops the uniform) and whose
  // contrast shader is not GLSL at all.
  char folder[] = "/tmp/quellane-shaders-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string root = folder;
  // The temporary streams are closed at the end of each statement, so the copies are complete on
  // disk before the resource folder is switched.
  std::ofstream(root + "/normal.vsh") << std::ifstream(QUELLANE_RESOURCES_BUILD_DIR "/normal.vsh").rdbuf();
  std::ofstream(root + "/OpacityFilter.fsh")
      << std::ifstream(QUELLANE_RESOURCES_BUILD_DIR "/OpacityFilter.fsh").rdbuf();
  std::ofstream(root + "/BrightnessFilter.fsh") << "varying vec2 v_texCoord;\n"
                                                   "uniform sampler2D CC_Texture0;\n"
                                                   "uniform float opacity;\n"
                                                   "uniform float brightness;\n"
                                                   "void main() { gl_FragColor = texture2D(CC_Texture0, "
                                                   "v_texCoord) * opacity; }\n";
  std::ofstream(root + "/ContrastFilter.fsh") << "this is not a shader\n";
  setenv("QUELLANE_RESOURCES", folder, 1);
  stage2d::CCFileUtils::sharedFileUtils()->purgeCachedEntries();
  {
    EXPECT_FALSE(CImageFilter(0, std::string("Contrast")).IsValid());
    // The text programs' files are missing too: glyphs draw with the program in use, and nothing is rebuilt.
    InitMyProgram();
    // Counting starts after InitMyProgram, so only the glyph draw itself is measured.
    rendertest::GLCallCounter calls;
    TEXT_RENDER_CONTEXT context = {{1, 0, 0, 1, 0, 0}, 0xFFFFFFFFu, {0, 0, 0, 0}, 0};
    float quad[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    myDrawTexture(0, quad, quad, &context);
    EXPECT_EQ(calls.count("glUseProgram"), 0);
    EXPECT_EQ(calls.count("glDrawArrays"), 1);
    CImageFilter brightness(0, std::string("Brightness"));
    ASSERT_TRUE(brightness.IsValid());
    SetFloat(brightness, 1, 0.5f);  // skipped: no uniform to take it
    SetFloat(brightness, 0, 0.5f);
    // Only the opacity acts: half of {200, 100, 0, 200}, with nothing added for brightness.
    EXPECT_TRUE(Near(Filtered(brightness, {200, 100, 0, 200})[0], {100, 50, 0, 100}, 3));
    CQVContextInfo::GetCQVContextInfo()->FreeAll(nullptr);
  }
  unsetenv("QUELLANE_RESOURCES");
  stage2d::CCFileUtils::sharedFileUtils()->purgeCachedEntries();
  // The folder holds files here, so a plain rmdir would fail.
  std::filesystem::remove_all(root);
}

TEST_F(ShaderImageFilterTest, GlyphQuadsGrowTheContextRectangleFromTheFirstTransformedVertex) {
  GLuint glyph = 0;
  glGenTextures(1, &glyph);
  // Scale by 2 and move by (10, 20).
  TEXT_RENDER_CONTEXT context = {{2, 0, 0, 2, 10, 20}, 0xFF0000FFu, {0, 0, 0, 0}, 0};
  float first[8] = {1, 1, 3, 1, 1, 2, 3, 2};
  float coords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  // The corners (1, 1) and (3, 2) become (12, 22) and (16, 24), giving left 12, top 22, width 4,
  // height 2. The all-zero rectangle counts as empty: were its origin included, left and top would
  // stay 0.
  myDrawTexture(glyph, first, coords, &context);
  EXPECT_FLOAT_EQ(context.rect[0], 12);
  EXPECT_FLOAT_EQ(context.rect[1], 22);
  EXPECT_FLOAT_EQ(context.rect[2], 4);
  EXPECT_FLOAT_EQ(context.rect[3], 2);
  EXPECT_FLOAT_EQ(first[0], 1) << "the font library's vertices stay as they were";
  float second[8] = {-1, 0, 0, 0, -1, 4, 0, 4};
  // This quad maps to (8, 20) up to (10, 28). Joined with the first, which ends at (16, 24), it
  // spans 8 to 16 and 20 to 28, hence 8 by 8.
  myDrawTexture(glyph, second, coords, &context);
  EXPECT_FLOAT_EQ(context.rect[0], 8);
  EXPECT_FLOAT_EQ(context.rect[1], 20);
  EXPECT_FLOAT_EQ(context.rect[2], 8);
  EXPECT_FLOAT_EQ(context.rect[3], 8);
  // The colour 0xFF0000FF has red in its lowest byte and alpha in its highest, and the draw leaves
  // it in sm_tColor as floats from 0 to 1.
  EXPECT_FLOAT_EQ(sm_tColor[0], 1);
  EXPECT_FLOAT_EQ(sm_tColor[1], 0);
  EXPECT_FLOAT_EQ(sm_tColor[3], 1);
  stage2d::ccGLDeleteTexture(glyph);
}

TEST_F(ShaderImageFilterTest, StyleZeroGlyphIsItsCoverageInTheContextColour) {
  // An alpha-only glyph texture, fully covered.
  GLuint glyph = 0;
  glGenTextures(1, &glyph);
  stage2d::ccGLBindTexture2D(glyph);
  const unsigned char coverage[4] = {255, 255, 255, 255};
  // Rows are 2 bytes long. With the default alignment of 4, GL would look for the second row at
  // byte 4, past the end of the array.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 2, 2, 0, GL_ALPHA, GL_UNSIGNED_BYTE, coverage);
  // The default minifying filter needs mipmaps; without them the texture is incomplete and would
  // not sample as its coverage.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  rendertest::loadPixelProjection(64, 64);
  target().bind();
  TEXT_RENDER_CONTEXT context = {{1, 0, 0, 1, 0, 0}, 0xFF00FF00u, {0, 0, 0, 0}, 0};
  float quad[8] = {0, 0, 16, 0, 0, 16, 16, 16};
  float coords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  // Replaces the target's pixels, so the value read back is the shader's own output.
  stage2d::ccGLBlendFunc(GL_ONE, GL_ZERO);
  myDrawTexture(glyph, quad, coords, &context);
  EXPECT_EQ(pixel(8, 8), (std::vector<std::uint8_t>{0, 255, 0, 255}));
  stage2d::ccGLDeleteTexture(glyph);
}

TEST_F(ShaderImageFilterTest, UnknownTextStyleKeepsTheProgramInUseAndSendsNoColour) {
  // With the style programs present, the unknown style 5 is the only reason left for not switching
  // program.
  InitMyProgram();
  auto* style0 = static_cast<stage2d::CCGLProgram*>(
      CQVContextInfo::GetCQVContextInfo()->GetObject(OBJECT_TEXTSTYLE0_PROGRAM));
  ASSERT_NE(style0, nullptr);
  CImageFilter negative(0, std::string("Negative"));
  negative.Use();
  // Created after Use, so the filter's own program switch and uniforms are not counted.
  rendertest::GLCallCounter calls;
  TEXT_RENDER_CONTEXT context = {{1, 0, 0, 1, 0, 0}, 0xFFFFFFFFu, {0, 0, 0, 0}, 5};
  float quad[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  myDrawTexture(0, quad, quad, &context);
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<GLuint>(current), negative.GetProgram()->getProgram());
  EXPECT_EQ(calls.count("glUniform4fv") + calls.count("glUniform4f"), 0);
  EXPECT_EQ(calls.count("glDrawArrays"), 1);
}

TEST_F(ShaderImageFilterTest, PolygonGlyphLeavesOnlyThePositionArrayEnabled) {
  // Texture coordinates are switched on beforehand, so the test fails if the polygon draw leaves
  // them on. An array left enabled without data of its own would still be read by the draw.
  stage2d::ccGLEnableVertexAttribs(stage2d::kCCVertexAttribFlag_Position | stage2d::kCCVertexAttribFlag_TexCoords);
  rendertest::loadPixelProjection(64, 64);
  target().bind();
  TEXT_RENDER_CONTEXT context = {{1, 0, 0, 1, 0, 0}, 0xFF0000FFu, {0, 0, 0, 0}, 0};
  const float xs[3] = {0, 32, 0};
  const float ys[3] = {0, 0, 32};
  stage2d::ccGLBlendFunc(GL_ONE, GL_ZERO);
  myccDrawElements(xs, ys, 3, GL_TRIANGLES, &context);
  for (GLuint index = 0; index < 3; ++index) {
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled != 0, index == 0) << index;
  }
  // The triangle has its corners at (0, 0), (32, 0) and (0, 32): (4, 4) lies inside since 4 + 4 is
  // below 32, and (40, 40) lies outside and keeps the empty target.
  EXPECT_EQ(pixel(4, 4), (std::vector<std::uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(40, 40), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

}  // namespace

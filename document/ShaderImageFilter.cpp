/*
 * Turns filter parameters and glyph geometry into GL draws. An image filter pairs a row of the
 * shader table with its catalogue row, builds a program from the two and sends its stored values
 * again after each accepted change. Textured glyphs draw with programs that InitMyProgram keeps in
 * the context registry, while tessellated glyphs and lines use engine programs with a colour
 * uniform. The glyph functions take a TEXT_RENDER_CONTEXT as an untyped pointer and move points
 * through its transform. The colour array sm_tColor is shared state, so a line drawn after a glyph
 * depends on what that glyph left there.
 */
#include "document/ShaderImageFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "document/ContextInfo.h"
#include "document/FileHelpers.h"
#include "document/GLDrawing.h"
#include "document/ImageFilter.h"
#include "engine/platform/CCCommon.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCDrawingPrimitives.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccTypes.h"

using stage2d::CCGLProgram;

namespace {

struct SHADER_FILE {
  ENUM_IMAGE_ALGORITHM nAlgorithm;
  const char* szVertex;
  const char* szFragment;
};

// Rows are found by their identifier, not by position, so their order is free. Identifiers 2 and
// 16 have no row here, and InitImageFilter leaves a filter asked for one of them without a
// program.
const SHADER_FILE s_ShaderFile[] = {
    {1, "normal.vsh", "ColorInvertFilter.fsh"},
    {3, "normal.vsh", "GrayscaleFilter.fsh"},
    {4, "normal.vsh", "BrightnessFilter.fsh"},
    {5, "normal.vsh", "ContrastFilter.fsh"},
    {6, "normal.vsh", "ExposureFilter.fsh"},
    {7, "normal.vsh", "GammaFilter.fsh"},
    {8, "normal.vsh", "HighlightShadowFilter.fsh"},
    {9, "normal.vsh", "HueFilter.fsh"},
    {10, "normal.vsh", "HazeFilter.fsh"},
    {11, "normal.vsh", "LevelsFilter.fsh"},
    {12, "normal.vsh", "MonochromeFilter.fsh"},
    {13, "normal.vsh", "OpacityFilter.fsh"},
    {14, "normal.vsh", "RGBFilter.fsh"},
    {15, "normal.vsh", "PixellatePositionFilter.fsh"},
    {17, "normal.vsh", "SaturationFilter.fsh"},
    {18, "normal.vsh", "WhiteBalanceFilter.fsh"},
    {19, "normal.vsh", "CrosshatchFilter.fsh"},
    {20, "normal.vsh", "HalftoneFilter.fsh"},
    {21, "normal.vsh", "BulgeDistortionFilter.fsh"},
};

// "Levels" names its third parameter "mid" like the second (stored filter lists carry that name); the shader
// receives it as its upper input bound.
constexpr ENUM_IMAGE_ALGORITHM kLevels = 11;
// Indices count opacity as 0, so the third parameter after it is index 3.
constexpr size_t kLevelsUpperBoundParam = 3;

const char kGlyphColourUniform[] = "u_color";

// Takes the lowest byte first, so 0x80FF0040 becomes 64/255, 0, 1 and 128/255 for red, green, blue
// and alpha. All four floats are written, so `out` needs room for four even when the caller uses
// three.
void ColourToFractions(unsigned int colour, float* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<float>((colour >> (8 * i)) & 0xFFu) / 255.0f;
}

// Affine map with the matrix stored column by column. With the transform {2, 0, 0, 2, 10, 20} the
// point (3, 4) becomes (2*3 + 10, 2*4 + 20) = (16, 28).
stage2d::CCPoint Transformed(const TEXT_RENDER_CONTEXT* context, float x, float y) {
  const float* t = context->transform;
  return stage2d::CCPoint(t[0] * x + t[2] * y + t[4], t[1] * x + t[3] * y + t[5]);
}

// Joins the separate x and y arrays into one array of points that GL can read, leaving the
// caller's arrays as they were. The result must stay alive until the draw call that reads it has
// been issued.
std::vector<stage2d::CCPoint> TransformedPoints(const float* xs, const float* ys, unsigned count,
                                                const TEXT_RENDER_CONTEXT* context) {
  std::vector<stage2d::CCPoint> points;
  points.reserve(count);
  for (unsigned i = 0; i < count; ++i) points.push_back(Transformed(context, xs[i], ys[i]));
  return points;
}

// The engine program of `key` in use with its built-ins and its "u_color" set to sm_tColor; null when missing.
CCGLProgram* UseColourProgram(const char* key) {
  CCGLProgram* program = stage2d::CCShaderCache::sharedShaderCache()->programForKey(key);
  if (!program) return nullptr;
  // A uniform goes to the program in use, so this has to come before the colour is set.
  program->use();
  program->setUniformsForBuiltins();
  program->setUniformLocationWith4fv(program->getUniformLocationForName(kGlyphColourUniform), sm_tColor, 1);
  return program;
}

}  // namespace

// Written by myDrawTexture and myccDrawElements and read through UseColourProgram. The contour and
// solid polygon functions leave it alone, so they do not change the colour of a following line.
float sm_tColor[4] = {0, 0, 0, 0};

// The caller owns one reference to the returned program and gives it back with release(). The
// context and both sources are checked before anything is allocated, so those early returns have
// nothing to free.
CCGLProgram* CreateProgramFromShaderFiles(const char* vertexFile, const char* fragmentFile) {
  if (!HasCurrentGLContext()) {
    stage2d::CCLog("shader program %s/%s: no GL context is current", vertexFile, fragmentFile);
    return nullptr;
  }
  stage2d::CCFileUtils* files = stage2d::CCFileUtils::sharedFileUtils();
  const std::string vertex = getContentOfFile(files->fullPathForFilename(vertexFile));
  const std::string fragment = getContentOfFile(files->fullPathForFilename(fragmentFile));
  // An unreadable file shows up here as an empty string. Stopping now lets the log name the file;
  // when both are empty, the vertex file is the one named.
  if (vertex.empty() || fragment.empty()) {
    stage2d::CCLog("shader program %s/%s: shader file \"%s\" is missing or empty", vertexFile, fragmentFile,
                   vertex.empty() ? vertexFile : fragmentFile);
    return nullptr;
  }
  CCGLProgram* program = new CCGLProgram();
  bool built = program->initWithVertexShaderByteArray(vertex.c_str(), fragment.c_str());
  if (built) {
    // GL applies attribute locations at link time, so both must be set before link(). The draw
    // functions here pass their arrays at these fixed slots and would feed the wrong inputs if the
    // linker chose the numbers.
    program->addAttribute(kCCAttributeNamePosition, stage2d::kCCVertexAttrib_Position);
    program->addAttribute(kCCAttributeNameTexCoord, stage2d::kCCVertexAttrib_TexCoords);
    built = program->link();
  }
  if (!built) {
    // The engine has logged the compiler's or linker's own words.
    stage2d::CCLog("shader program %s/%s does not build", vertexFile, fragmentFile);
    program->release();
    return nullptr;
  }
  // Uniform locations exist only after a successful link, so this cannot move up.
  program->updateUniforms();
  return program;
}

CShaderImageFilter::CShaderImageFilter(ENUM_IMAGE_ALGORITHM algorithm) { InitImageFilter(algorithm); }

CShaderImageFilter::CShaderImageFilter(const std::string& name) {
  int row = 0;
  const int algorithm = CImageFilterInfo::GetImageFilterInfoInstance()->GetAlgorithmFromName(name, row);
  // An unknown name yields -1 and skips the setup: the program stays null, Use does nothing and
  // the parameter list keeps its default state.
  if (algorithm != -1) InitImageFilter(algorithm);
}

CShaderImageFilter::~CShaderImageFilter() {
  if (m_pProgram) m_pProgram->release();
}

// Can be called again to switch the object to another filter: the old program is released first,
// and the skip message may be logged once more for the new one.
void CShaderImageFilter::InitImageFilter(ENUM_IMAGE_ALGORITHM algorithm) {
  if (m_pProgram) {
    m_pProgram->release();
    m_pProgram = nullptr;
  }
  m_bSkipLogged = false;
  const SHADER_FILE* files = nullptr;
  for (const SHADER_FILE& row : s_ShaderFile) {
    if (row.nAlgorithm == algorithm) files = &row;
  }
  _structAlgorithmItem item;
  // Both the shader row and the catalogue row are required. The stored item is replaced only after
  // both lookups succeed.
  if (!files || CImageFilterInfo::GetImageFilterInfoInstance()->GetAlogorithmItem(algorithm, item) != 0) {
    stage2d::CCLog("image filter %d: no such filter", algorithm);
    return;
  }
  // The filter works on its own copy of the row, so SetValue changes the values of this object
  // only.
  m_algorithmItem = item;
  m_pProgram = CreateProgramFromShaderFiles(files->szVertex, files->szFragment);
}

VARIABLE_VALUE CShaderImageFilter::GetValue(int index) const {
  VARIABLE_VALUE value;
  // Clears all bytes of the value, so a bad index reads as zero whichever member the caller looks
  // at.
  std::memset(&value, 0, sizeof value);
  if (index >= 0 && static_cast<size_t>(index) < m_algorithmItem.vectorParam.size()) {
    value = m_algorithmItem.vectorParam[static_cast<size_t>(index)].value;
  }
  return value;
}

// Checks the index, then the float, stores the value and sends the whole parameter set through
// Use. An accepted write therefore also makes this filter's program current. Without a program the
// value is still stored, but nothing is sent.
void CShaderImageFilter::SetValue(int index, VARIABLE_VALUE value) {
  if (index < 0 || static_cast<size_t>(index) >= m_algorithmItem.vectorParam.size()) {
    stage2d::CCLog("image filter \"%s\": no parameter %d, value ignored", m_algorithmItem.strName.c_str(), index);
    return;
  }
  UNI_VARIABLE& param = m_algorithmItem.vectorParam[static_cast<size_t>(index)];
  // Only floats are checked and held to a range; integers and colours are stored as given.
  if (param.nType == QV_PARAM_FLOAT) {
    // The shader takes only what the filter declares: no NaN or infinity, opacity within 0..1.
    if (!std::isfinite(value.fValue)) {
      stage2d::CCLog("image filter \"%s\": parameter \"%s\" is not a finite number, value ignored",
                     m_algorithmItem.strName.c_str(), param.szName);
      return;
    }
    // The finite test has to come first: comparisons with NaN are false, so limiting by comparison
    // could let it through.
    value.fValue = HoldToDeclaredRange(param, value.fValue);
  }
  param.value = value;
  Use();
}

// Needs a program and an index inside the parameter list; Use, its caller, guarantees both.
GLint CShaderImageFilter::UniformLocationOfParam(size_t index) const {
  const char* name = m_algorithmItem.vectorParam[index].szName;
  // The stored name would lead indices 2 and 3 to the same uniform, and the upper bound would
  // overwrite the middle value.
  if (m_algorithmItem.nAlgorithm == kLevels && index == kLevelsUpperBoundParam) name = "max";
  return m_pProgram->getUniformLocationForName(name);
}

void CShaderImageFilter::Use() {
  if (!m_pProgram) return;
  m_pProgram->use();
  m_pProgram->setUniformsForBuiltins();
  for (size_t i = 0; i < m_algorithmItem.vectorParam.size(); ++i) {
    const UNI_VARIABLE& param = m_algorithmItem.vectorParam[i];
    // Text and unstorable parameters are passed over silently, so they do not use up the single
    // log message.
    if (param.nType == QV_PARAM_TEXT || param.nType == QV_PARAM_UNSTORABLE || param.nType == QV_PARAM_TEXT2) {
      continue;
    }
    const bool sendable = param.nType == QV_PARAM_INT || param.nType == QV_PARAM_FLOAT ||
                          param.nType == QV_PARAM_COLOR4 || param.nType == QV_PARAM_COLOR3;
    // A type without a uniform form gets -1 as well and so shares the skip path below with a
    // uniform the program lacks.
    const GLint location = sendable ? UniformLocationOfParam(i) : -1;
    if (location == -1) {
      // GLSL drops uniforms a shader does not use; one bad parameter must not stop the others.
      if (!m_bSkipLogged) {
        stage2d::CCLog("image filter \"%s\": parameter \"%s\" (type %d) has no uniform, skipped",
                       m_algorithmItem.strName.c_str(), param.szName, param.nType);
        m_bSkipLogged = true;
      }
      continue;
    }
    // Four floats even for a three-part colour, because ColourToFractions writes four; the
    // three-part upload reads only the first three.
    float colour[4];
    switch (param.nType) {
      case QV_PARAM_INT:
        m_pProgram->setUniformLocationWith1i(location, param.value.nValue);
        break;
      case QV_PARAM_FLOAT:
        m_pProgram->setUniformLocationWith1f(location, param.value.fValue);
        break;
      case QV_PARAM_COLOR4:
        ColourToFractions(static_cast<unsigned int>(param.value.nValue), colour);
        m_pProgram->setUniformLocationWith4fv(location, colour, 1);
        break;
      default:  // QV_PARAM_COLOR3
        ColourToFractions(static_cast<unsigned int>(param.value.nValue), colour);
        m_pProgram->setUniformLocationWith3fv(location, colour, 1);
        break;
    }
  }
  m_pProgram->updateUniforms();
}

// Can be called as often as wanted: objects already registered are left alone. myDrawTexture calls
// it for each glyph, which after the first time costs only the registry lookups.
void InitMyProgram() {
  if (!HasCurrentGLContext()) return;
  CQVContextInfo* registry = CQVContextInfo::GetCQVContextInfo();
  if (!registry->GetObject(OBJECT_OPACITY_FILTER)) {
    // Registered even when its shaders fail: textures then draw with the engine's plain program, and the
    // failure is logged once instead of on every texture.
    registry->Save({OBJECT_OPACITY_FILTER, nullptr, new CImageFilter(0, 13), FreeImageFilter});
  }
  const struct {
    GLOABL_OBJECT_ID id;
    const char* vertex;
    const char* fragment;
  } textPrograms[] = {{OBJECT_TEXTSTYLE0_PROGRAM, "textstyle0.vsh", "textstyle0.fsh"},
                      {OBJECT_TEXTSTYLE11_PROGRAM, "textstyle11.vsh", "textstyle11.fsh"}};
  for (const auto& text : textPrograms) {
    if (registry->GetObject(text.id)) continue;
    CCGLProgram* program = CreateProgramFromShaderFiles(text.vertex, text.fragment);
    // A program that did not build is registered empty, so that it is tried (and logged) once per canvas rather
    // than on every glyph.
    registry->Save({text.id, nullptr, program ? program : new CCGLProgram(), FreeCCGLProgram});
  }
}

// The registry holds untyped pointers, so this must be paired only with objects created as
// CImageFilter; the cast cannot check it.
void FreeImageFilter(void* filter) { delete static_cast<CImageFilter*>(filter); }

// Programs are reference counted, so the registry's reference is released rather than the object
// deleted.
void FreeCCGLProgram(void* program) {
  if (program) static_cast<CCGLProgram*>(program)->release();
}

// Picks the program by style, draws the quad through the context's transform and grows the
// context's bounding box by it. The caller's vertices are only read, while `rect` in the context
// is updated.
void myDrawTexture(GLuint texture, float* vertices, float* texCoords, void* context) {
  auto* render = static_cast<TEXT_RENDER_CONTEXT*>(context);
  InitMyProgram();
  ColourToFractions(render->colour, sm_tColor);
  CCGLProgram* program = nullptr;
  CQVContextInfo* registry = CQVContextInfo::GetCQVContextInfo();
  if (render->style == 11) program = static_cast<CCGLProgram*>(registry->GetObject(OBJECT_TEXTSTYLE11_PROGRAM));
  if (render->style == 0) program = static_cast<CCGLProgram*>(registry->GetObject(OBJECT_TEXTSTYLE0_PROGRAM));
  // An empty program registered after a failed build has GL name 0 and is passed over. In that
  // case, and for styles other than 0 and 11, the quad is drawn with whatever program is already
  // current.
  if (program && program->getProgram() != 0) {
    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4fv(program->getUniformLocationForName(kGlyphColourUniform), sm_tColor, 1);
  }
  // The font library keeps its glyph's vertices: the transformed quad is a copy.
  GLfloat quad[8];
  float* rect = render->rect;
  // The box is kept as origin and size but grows more easily as two corners, so it is unpacked
  // here and packed again after the loop. A box of {10, 20, 8, 12} joined by a quad from (20, 18)
  // to (26, 30) becomes {10, 18, 16, 14}.
  float minX = rect[0], minY = rect[1], maxX = rect[0] + rect[2], maxY = rect[1] + rect[3];
  // All four corners are compared because the transform may rotate or mirror the quad, so that any
  // of them can be the outermost.
  for (int i = 0; i < 4; ++i) {
    const stage2d::CCPoint p = Transformed(render, vertices[2 * i], vertices[2 * i + 1]);
    quad[2 * i] = p.x;
    quad[2 * i + 1] = p.y;
    // A box of zero width and height means that nothing has been drawn yet. The first corner then
    // replaces it; otherwise the box would stretch back to its initial origin.
    if (i == 0 && rect[2] == 0 && rect[3] == 0) {
      minX = maxX = p.x;
      minY = maxY = p.y;
    } else {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  rect[0] = minX;
  rect[1] = minY;
  rect[2] = maxX - minX;
  rect[3] = maxY - minY;
  stage2d::ccGLEnableVertexAttribs(stage2d::kCCVertexAttribFlag_Position | stage2d::kCCVertexAttribFlag_TexCoords);
  stage2d::ccGLBindTexture2D(texture);
  // GL reads `quad` and `texCoords` from client memory when glDrawArrays runs, so both need to
  // live only until that call.
  glVertexAttribPointer(stage2d::kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, quad);
  glVertexAttribPointer(stage2d::kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++stage2d::g_uNumberOfDraws;
  stage2d::ccGLBindTexture2D(0);
}

void myccDrawElements(const float* xs, const float* ys, unsigned count, unsigned mode, void* context) {
  auto* render = static_cast<TEXT_RENDER_CONTEXT*>(context);
  ColourToFractions(render->colour, sm_tColor);
  // The colour is stored before this test, so a call that draws nothing still sets the colour of
  // later lines.
  if (count == 0 || !UseColourProgram(kCCShader_Position_uColor)) return;
  const std::vector<stage2d::CCPoint> points = TransformedPoints(xs, ys, count, render);
  // Only the position array: a texture-coordinate array left on would point into a freed glyph's memory.
  stage2d::ccGLEnableVertexAttribs(stage2d::kCCVertexAttribFlag_Position);
  // The points are read as tightly packed pairs of floats, which relies on CCPoint holding two
  // floats and nothing else.
  glVertexAttribPointer(stage2d::kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, points.data());
  glDrawArrays(mode, 0, static_cast<GLsizei>(count));
  ++stage2d::g_uNumberOfDraws;
}

void myccDrawPoly(const float* xs, const float* ys, unsigned count, bool closed, void* context) {
  auto* render = static_cast<TEXT_RENDER_CONTEXT*>(context);
  if (count == 0) return;
  const std::vector<stage2d::CCPoint> points = TransformedPoints(xs, ys, count, render);
  const unsigned int c = render->colour;
  // The engine's colour call takes bytes, so the packed value is split without dividing by 255.
  stage2d::ccDrawColor4B(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, (c >> 24) & 0xFF);
  glPointSize(1.0f);
  stage2d::ccDrawPoints(points.data(), count);
  stage2d::ccDrawPoly(points.data(), count, closed);
}

void myccDrawSolidPoly(const float* xs, const float* ys, unsigned count, void* context) {
  auto* render = static_cast<TEXT_RENDER_CONTEXT*>(context);
  if (count == 0) return;
  std::vector<stage2d::CCPoint> points = TransformedPoints(xs, ys, count, render);
  // A local array, so that filling a polygon does not disturb sm_tColor.
  float colour[4];
  ColourToFractions(render->colour, colour);
  stage2d::ccDrawSolidPoly(points.data(), count, stage2d::ccc4f(colour[0], colour[1], colour[2], colour[3]));
}

// The end points go to GL as given. Unlike the glyph functions, this one applies no transform, so
// they must already be in target coordinates.
void myccDrawLine(const stage2d::CCPoint& from, const stage2d::CCPoint& to, void*) {
  if (!UseColourProgram(kCCShader_PositionTexture_uColor)) return;
  const GLfloat vertices[4] = {from.x, from.y, to.x, to.y};
  stage2d::ccGLEnableVertexAttribs(stage2d::kCCVertexAttribFlag_Position);
  glVertexAttribPointer(stage2d::kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
  glDrawArrays(GL_LINES, 0, 2);
  ++stage2d::g_uNumberOfDraws;
}

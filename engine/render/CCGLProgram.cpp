#include "engine/render/CCGLProgram.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/foundation/CCString.h"
#include "engine/platform/CCCommon.h"
#include "engine/render/ccGLStateCache.h"
#include "kits/km/km.h"

// Until the file utilities and the director are in, programs are built from texts and time stands still.
#if __has_include("engine/platform/CCFileUtils.h")
#include "engine/platform/CCFileUtils.h"
#define QUELLANE_RENDER_HAVE_FILE_UTILS 1
#endif
#if __has_include("engine/scene/CCDirector.h")
#include "engine/scene/CCDirector.h"
#define QUELLANE_RENDER_HAVE_DIRECTOR 1
#endif

namespace stage2d {

namespace {

// Declared in front of every source: the built-in uniforms that setUniformsForBuiltins sends.
const char kUniformHeader[] =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform vec4 CC_Time;\n"
    "uniform vec4 CC_SinTime;\n"
    "uniform vec4 CC_CosTime;\n"
    "uniform vec4 CC_Random01;\n"
    "//CC INCLUDES END\n"
    "\n";

const char* stageName(GLenum type) { return type == GL_VERTEX_SHADER ? "vertex" : "fragment"; }

typedef void (*GLGetParam)(GLuint, GLenum, GLint*);
typedef void (*GLGetLog)(GLuint, GLsizei, GLsizei*, GLchar*);

// False when GL reports no log for the object.
bool readInfoLog(GLuint object, GLGetParam getParam, GLGetLog getLog, std::string* text) {
    GLint length = 0;
    getParam(object, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) {
        return false;
    }
    text->assign(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    getLog(object, length, &written, &(*text)[0]);
    text->resize(written > 0 ? static_cast<size_t>(written) : 0);
    return true;
}

void getShaderiv(GLuint o, GLenum p, GLint* v) { glGetShaderiv(o, p, v); }
void getProgramiv(GLuint o, GLenum p, GLint* v) { glGetProgramiv(o, p, v); }
void getShaderInfoLog(GLuint o, GLsizei n, GLsizei* w, GLchar* t) { glGetShaderInfoLog(o, n, w, t); }
void getProgramInfoLog(GLuint o, GLsizei n, GLsizei* w, GLchar* t) { glGetProgramInfoLog(o, n, w, t); }

const char* autoreleasedLog(GLuint object, GLGetParam getParam, GLGetLog getLog) {
    std::string text;
    if (!readInfoLog(object, getParam, getLog, &text)) {
        return nullptr;
    }
    return CCString::create(text)->getCString();
}

#ifdef QUELLANE_RENDER_HAVE_FILE_UTILS
bool readTextFile(const std::string& path, std::string* text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    *text = content.str();
    return true;
}
#endif

}  // namespace

CCGLProgram::CCGLProgram() = default;

CCGLProgram::~CCGLProgram() {
    if (m_uProgram != 0) {
        ccGLDeleteProgram(m_uProgram);
    }
}

bool CCGLProgram::initWithVertexShaderByteArray(const char* vertexSource, const char* fragmentSource) {
    m_uProgram = glCreateProgram();
    m_uVertShader = 0;
    m_uFragShader = 0;
    bool compiled = true;
    if (vertexSource != nullptr && !compileShader(&m_uVertShader, GL_VERTEX_SHADER, vertexSource)) {
        compiled = false;
    }
    if (fragmentSource != nullptr && !compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, fragmentSource)) {
        compiled = false;
    }
    if (m_uVertShader != 0) {
        glAttachShader(m_uProgram, m_uVertShader);
    }
    if (m_uFragShader != 0) {
        glAttachShader(m_uProgram, m_uFragShader);
    }
    m_uniformCache.clear();
    m_bCompileFailed = !compiled;
    return compiled;
}

bool CCGLProgram::initWithVertexShaderFilename(const char* vertexFile, const char* fragmentFile) {
#ifndef QUELLANE_RENDER_HAVE_FILE_UTILS
    CCLog("CCGLProgram: cannot read shaders %s and %s", vertexFile, fragmentFile);
    return false;
#else
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    std::string vertexText;
    std::string fragmentText;
    // A file that cannot be read leaves nothing to compile.
    if (!readTextFile(files->fullPathForFilename(vertexFile), &vertexText) ||
        !readTextFile(files->fullPathForFilename(fragmentFile), &fragmentText)) {
        CCLog("CCGLProgram: cannot read shaders %s and %s", vertexFile, fragmentFile);
        return false;
    }
    return initWithVertexShaderByteArray(vertexText.c_str(), fragmentText.c_str());
#endif
}

bool CCGLProgram::compileShader(GLuint* shader, GLenum type, const char* source) {
    if (source == nullptr) {
        return false;
    }
    *shader = glCreateShader(type);

    // A source that names its GLSL version must keep that line first, so the header goes after it.
    std::string versionLine;
    const char* body = source;
    if (std::strncmp(source, "#version", 8) == 0) {
        const char* newline = std::strchr(source, '\n');
        if (newline != nullptr) {
            versionLine.assign(source, static_cast<size_t>(newline - source + 1));
            body = newline + 1;
        } else {
            versionLine = std::string(source) + "\n";
            body = "";
        }
    }
    if (versionLine.empty()) {
        const GLchar* sources[] = {kUniformHeader, source};
        glShaderSource(*shader, 2, sources, nullptr);
    } else {
        const GLchar* sources[] = {versionLine.c_str(), kUniformHeader, body};
        glShaderSource(*shader, 3, sources, nullptr);
    }
    glCompileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        std::string log;
        readInfoLog(*shader, getShaderiv, getShaderInfoLog, &log);
        CCLog("CCGLProgram: the %s shader does not compile: %s", stageName(type), log.c_str());
        glDeleteShader(*shader);
        *shader = 0;
        return false;
    }
    return true;
}

void CCGLProgram::addAttribute(const char* attributeName, GLuint index) {
    glBindAttribLocation(m_uProgram, index, attributeName);
}

bool CCGLProgram::link() {
    glLinkProgram(m_uProgram);
    if (m_uVertShader != 0) {
        glDeleteShader(m_uVertShader);
    }
    if (m_uFragShader != 0) {
        glDeleteShader(m_uFragShader);
    }
    m_uVertShader = 0;
    m_uFragShader = 0;

    // GL links a program with one stage missing; one whose source did not compile is still no program.
    if (m_bCompileFailed) {
        CCLog("CCGLProgram: program %u is not built: a shader did not compile", m_uProgram);
        return false;
    }
    GLint status = GL_FALSE;
    glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        std::string log;
        readInfoLog(m_uProgram, getProgramiv, getProgramInfoLog, &log);
        CCLog("CCGLProgram: program %u does not link: %s", m_uProgram, log.c_str());
        return false;
    }
    return true;
}

void CCGLProgram::use() { ccGLUseProgram(m_uProgram); }

void CCGLProgram::updateUniforms() {
    static const char* const names[kCCUniform_MAX] = {
        kCCUniformPMatrix_s,  kCCUniformMVMatrix_s, kCCUniformMVPMatrix_s, kCCUniformTime_s,
        kCCUniformSinTime_s,  kCCUniformCosTime_s,  kCCUniformRandom01_s,  kCCUniformSampler_s,
    };
    for (int i = 0; i < kCCUniform_MAX; ++i) {
        m_uUniforms[i] = glGetUniformLocation(m_uProgram, names[i]);
    }
    m_bUsesTime = m_uUniforms[kCCUniformTime] != -1 || m_uUniforms[kCCUniformSinTime] != -1 ||
                  m_uUniforms[kCCUniformCosTime] != -1;
    use();
    setUniformLocationWith1i(m_uUniforms[kCCUniformSampler], 0);
}

GLint CCGLProgram::getUniformLocationForName(const char* name) { return glGetUniformLocation(m_uProgram, name); }

bool CCGLProgram::updateUniformLocation(GLint location, const void* data, size_t bytes) {
    if (location < 0) {
        return false;
    }
    const unsigned char* bytesIn = static_cast<const unsigned char*>(data);
    auto found = m_uniformCache.find(location);
    if (found == m_uniformCache.end()) {
        m_uniformCache.emplace(location, std::vector<unsigned char>(bytesIn, bytesIn + bytes));
        return true;
    }
    std::vector<unsigned char>& last = found->second;
    // Each entry keeps its own size: a value of another size is a change, never a partial compare.
    if (last.size() == bytes && std::memcmp(last.data(), data, bytes) == 0) {
        return false;
    }
    last.assign(bytesIn, bytesIn + bytes);
    return true;
}

void CCGLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateUniformLocation(location, &i1, sizeof(i1))) {
        glUniform1i(location, i1);
    }
}

void CCGLProgram::setUniformLocationWith2i(GLint location, GLint i1, GLint i2) {
    const GLint values[2] = {i1, i2};
    if (updateUniformLocation(location, values, sizeof(values))) {
        glUniform2i(location, i1, i2);
    }
}

void CCGLProgram::setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3) {
    const GLint values[3] = {i1, i2, i3};
    if (updateUniformLocation(location, values, sizeof(values))) {
        glUniform3i(location, i1, i2, i3);
    }
}

void CCGLProgram::setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4) {
    const GLint values[4] = {i1, i2, i3, i4};
    if (updateUniformLocation(location, values, sizeof(values))) {
        glUniform4i(location, i1, i2, i3, i4);
    }
}

void CCGLProgram::setUniformLocationWith2iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 2 * numberOfArrays)) {
        glUniform2iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void CCGLProgram::setUniformLocationWith3iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 3 * numberOfArrays)) {
        glUniform3iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void CCGLProgram::setUniformLocationWith4iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 4 * numberOfArrays)) {
        glUniform4iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void CCGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateUniformLocation(location, &f1, sizeof(f1))) {
        glUniform1f(location, f1);
    }
}

void CCGLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    const GLfloat values[2] = {f1, f2};
    if (updateUniformLocation(location, values, sizeof(values))) {
        glUniform2f(location, f1, f2);
    }
}

void CCGLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat values[3] = {f1, f2, f3};
    if (updateUniformLocation(location, values, sizeof(values))) {
        glUniform3f(location, f1, f2, f3);
    }
}

void CCGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat values[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, values, sizeof(values))) {
        glUniform4f(location, f1, f2, f3, f4);
    }
}

void CCGLProgram::setUniformLocationWith2fv(GLint location, GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 2 * numberOfArrays)) {
        glUniform2fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void CCGLProgram::setUniformLocationWith3fv(GLint location, GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 3 * numberOfArrays)) {
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void CCGLProgram::setUniformLocationWith4fv(GLint location, GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays)) {
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void CCGLProgram::setUniformLocationWithMatrix4fv(GLint location, GLfloat* matrixArray,
                                                  unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices)) {
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

void CCGLProgram::setUniformsForBuiltins() {
    kmMat4 projection;
    kmMat4 modelView;
    kmMat4 modelViewProjection;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    kmMat4Multiply(&modelViewProjection, &projection, &modelView);

    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformPMatrix], projection.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVMatrix], modelView.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVPMatrix], modelViewProjection.mat, 1);

    if (m_bUsesTime) {
#ifdef QUELLANE_RENDER_HAVE_DIRECTOR
        CCDirector* director = CCDirector::sharedDirector();
        const float time =
            static_cast<float>(static_cast<double>(director->getTotalFrames()) * director->getAnimationInterval());
#else
        const float time = 0.0f;
#endif
        const double t = time;
        setUniformLocationWith4f(m_uUniforms[kCCUniformTime], static_cast<float>(t / 10.0), time, time * 2,
                                 time * 4);
        setUniformLocationWith4f(m_uUniforms[kCCUniformSinTime], static_cast<float>(t / 8.0),
                                 static_cast<float>(t / 4.0), static_cast<float>(t / 2.0), sinf(time));
        setUniformLocationWith4f(m_uUniforms[kCCUniformCosTime], static_cast<float>(t / 8.0),
                                 static_cast<float>(t / 4.0), static_cast<float>(t / 2.0), cosf(time));
    }

    if (m_uUniforms[kCCUniformRandom01] != -1) {
        const float x = static_cast<float>(rand()) / 2147483648.0f;
        const float y = static_cast<float>(rand()) / 2147483648.0f;
        const float z = static_cast<float>(rand()) / 2147483648.0f;
        const float w = static_cast<float>(rand()) / 2147483648.0f;
        setUniformLocationWith4f(m_uUniforms[kCCUniformRandom01], x, y, z, w);
    }
}

const char* CCGLProgram::vertexShaderLog() { return autoreleasedLog(m_uVertShader, getShaderiv, getShaderInfoLog); }

const char* CCGLProgram::fragmentShaderLog() {
    return autoreleasedLog(m_uFragShader, getShaderiv, getShaderInfoLog);
}

const char* CCGLProgram::programLog() { return autoreleasedLog(m_uProgram, getProgramiv, getProgramInfoLog); }

const char* CCGLProgram::description() {
    return CCString::createWithFormat("<CCGLProgram = %08X | Program = %i, VertexShader = %i, FragmentShader = %i>",
                                      static_cast<unsigned int>(reinterpret_cast<uintptr_t>(this)),
                                      static_cast<int>(m_uProgram), static_cast<int>(m_uVertShader),
                                      static_cast<int>(m_uFragShader))
        ->getCString();
}

void CCGLProgram::reset() {
    m_uVertShader = 0;
    m_uFragShader = 0;
    for (GLint& location : m_uUniforms) {
        location = 0;
    }
    m_uProgram = 0;
    m_uniformCache.clear();
    m_bCompileFailed = false;
}

}  // namespace stage2d

/*
 * Builds a GL program from shader text and sends its uniforms, leaving out calls that would repeat
 * the last value. The order of calls is fixed: an init method compiles and attaches the stages,
 * addAttribute binds indices, link builds the program, and updateUniforms looks up the built-in
 * locations. After that, each draw calls use and then setUniformsForBuiltins or the individual
 * setters, which write to whichever program is current. The setters all pass through
 * updateUniformLocation, whose cache of bytes per location decides whether GL is called. After a
 * lost context, reset clears the object so that the same sequence can be run again.
 */
#include "engine/render/CCGLProgram.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/CCString.h"
#include "engine/platform/CCCommon.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"
#include "kits/km/km.h"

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

// These two signatures let readInfoLog and autoreleasedLog serve shaders and programs alike; the
// small wrappers below adapt the GL entry points to them.
typedef void (*GLGetParam)(GLuint, GLenum, GLint*);
typedef void (*GLGetLog)(GLuint, GLsizei, GLsizei*, GLchar*);

// False when GL reports no log for the object.
bool readInfoLog(GLuint object, GLGetParam getParam, GLGetLog getLog, std::string* text) {
    GLint length = 0;
    getParam(object, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) {
        return false;
    }
    // GL's length counts the terminating zero while the written count does not, so the buffer is
    // sized by the first and cut to the second: a log of "bad" has length 4 and 3 characters
    // written.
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

// The returned characters belong to an autoreleased CCString, so a caller that keeps the text has
// to copy it.
const char* autoreleasedLog(GLuint object, GLGetParam getParam, GLGetLog getLog) {
    std::string text;
    if (!readInfoLog(object, getParam, getLog, &text)) {
        return nullptr;
    }
    return CCString::create(text)->getCString();
}

// The whole file as autoreleased text; null when it cannot be read.
CCString* shaderText(const char* fileName) {
    if (fileName == nullptr) {
        return nullptr;
    }
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(fileName);
    return CCString::createWithContentsOfFile(path.c_str());
}

}  // namespace

CCGLProgram::CCGLProgram() = default;

CCGLProgram::~CCGLProgram() {
    // Zero before any init and after reset; in the latter case the old name must not be deleted,
    // as a new context may have given it to another program.
    if (m_uProgram != 0) {
        ccGLDeleteProgram(m_uProgram);
    }
}

// A null source is skipped and does not count as a failure. Both stages are tried even when the
// first fails, so one run logs the errors of both. The result is also kept in m_bCompileFailed,
// which makes a later link return false.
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
    // compileShader sets the handle back to 0 on failure, so only compiled stages are attached.
    if (m_uVertShader != 0) {
        glAttachShader(m_uProgram, m_uVertShader);
    }
    if (m_uFragShader != 0) {
        glAttachShader(m_uProgram, m_uFragShader);
    }
    // The new program has received no values yet; entries left from an earlier one would suppress
    // calls it needs.
    m_uniformCache.clear();
    m_bCompileFailed = !compiled;
    return compiled;
}

// Unlike the source form, this needs both stages: a null name counts as an unreadable file.
bool CCGLProgram::initWithVertexShaderFilename(const char* vertexFile, const char* fragmentFile) {
    CCString* vertexText = shaderText(vertexFile);
    CCString* fragmentText = shaderText(fragmentFile);
    // A file that cannot be read leaves nothing to compile: no program is made.
    if (vertexText == nullptr || fragmentText == nullptr) {
        CCLog("CCGLProgram: cannot read shaders %s and %s", vertexFile ? vertexFile : "(null)",
              fragmentFile ? fragmentFile : "(null)");
        return false;
    }
    return initWithVertexShaderByteArray(vertexText->getCString(), fragmentText->getCString());
}

bool CCGLProgram::compileShader(GLuint* shader, GLenum type, const char* source) {
    if (source == nullptr) {
        return false;
    }
    *shader = glCreateShader(type);

    // A source that names its GLSL version must keep that line first, so the header goes after it.
    std::string versionLine;
    const char* body = source;
    // Only a source whose very first characters are "#version" is split. "#version 120\nvoid
    // main..." gives a version line of 13 characters, newline included, and a body starting at
    // "void".
    if (std::strncmp(source, "#version", 8) == 0) {
        const char* newline = std::strchr(source, '\n');
        if (newline != nullptr) {
            versionLine.assign(source, static_cast<size_t>(newline - source + 1));
            body = newline + 1;
        } else {
            // The version line is the entire source here. The added newline keeps the header's
            // first declaration from running into the directive.
            versionLine = std::string(source) + "\n";
            body = "";
        }
    }
    if (versionLine.empty()) {
        const GLchar* sources[] = {kUniformHeader, source};
        // With null lengths GL takes each piece as zero-terminated and joins them in array order.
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
        // The log must be read before this, since deleting the shader discards it. The zeroed
        // handle then tells the caller not to attach it.
        glDeleteShader(*shader);
        *shader = 0;
        return false;
    }
    return true;
}

// GL applies a binding at the next link, so this belongs after init, which creates the program,
// and before link.
void CCGLProgram::addAttribute(const char* attributeName, GLuint index) {
    glBindAttribLocation(m_uProgram, index, attributeName);
}

bool CCGLProgram::link() {
    glLinkProgram(m_uProgram);
    // An attached shader is only marked for deletion and goes away with the program, so the linked
    // result is unaffected. This happens before the failure checks, so a failed build drops its
    // shaders too.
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

// Call after a successful link, which is what assigns locations. A built-in that the shaders do
// not use gets -1, and the setters then ignore it.
void CCGLProgram::updateUniforms() {
    // The order must match the kCCUniform enum, whose values index m_uUniforms.
    static const char* const names[kCCUniform_MAX] = {
        kCCUniformPMatrix_s,  kCCUniformMVMatrix_s, kCCUniformMVPMatrix_s, kCCUniformTime_s,
        kCCUniformSinTime_s,  kCCUniformCosTime_s,  kCCUniformRandom01_s,  kCCUniformSampler_s,
    };
    for (int i = 0; i < kCCUniform_MAX; ++i) {
        m_uUniforms[i] = glGetUniformLocation(m_uProgram, names[i]);
    }
    // Lets setUniformsForBuiltins skip the clock for programs that use none of the three time
    // uniforms.
    m_bUsesTime = m_uUniforms[kCCUniformTime] != -1 || m_uUniforms[kCCUniformSinTime] != -1 ||
                  m_uUniforms[kCCUniformCosTime] != -1;
    // The sampler value below goes to the current program, so this one has to be current first.
    // The value 0 ties CC_Texture0 to texture unit 0.
    use();
    setUniformLocationWith1i(m_uUniforms[kCCUniformSampler], 0);
}

GLint CCGLProgram::getUniformLocationForName(const char* name) { return glGetUniformLocation(m_uProgram, name); }

// Returning true obliges the caller to make the GL call, because the new value is already recorded
// as sent. The cache knows only what passes through here: a direct glUniform call on this program
// would leave it out of date.
bool CCGLProgram::updateUniformLocation(GLint location, const void* data, size_t bytes) {
    // GL's -1 for an absent uniform ends here, so callers need not test their locations.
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

// The scalar forms: the cache compares the arguments as one block in argument order.
template <typename GLCall, typename T, typename... Rest>
void CCGLProgram::sendValues(GLint location, GLCall glCall, T first, Rest... rest) {
    const T values[] = {first, rest...};
    if (updateUniformLocation(location, values, sizeof(values))) {
        glCall(location, first, rest...);
    }
}

// The array forms: count arrays of components values each.
template <typename GLCall, typename T>
void CCGLProgram::sendArrays(GLint location, GLCall glCall, const T* values, unsigned int components,
                             unsigned int count) {
    // The whole array is one cache entry under its location, so a change in one element resends
    // all of them. One vec4 compares 16 bytes, one 4x4 matrix 64.
    if (updateUniformLocation(location, values, sizeof(T) * components * count)) {
        glCall(location, static_cast<GLsizei>(count), values);
    }
}

void CCGLProgram::setUniformLocationWith1i(GLint location, GLint i1) { sendValues(location, glUniform1i, i1); }

void CCGLProgram::setUniformLocationWith2i(GLint location, GLint i1, GLint i2) {
    sendValues(location, glUniform2i, i1, i2);
}

void CCGLProgram::setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3) {
    sendValues(location, glUniform3i, i1, i2, i3);
}

void CCGLProgram::setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4) {
    sendValues(location, glUniform4i, i1, i2, i3, i4);
}

void CCGLProgram::setUniformLocationWith2iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    sendArrays(location, glUniform2iv, ints, 2, numberOfArrays);
}

void CCGLProgram::setUniformLocationWith3iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    sendArrays(location, glUniform3iv, ints, 3, numberOfArrays);
}

void CCGLProgram::setUniformLocationWith4iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    sendArrays(location, glUniform4iv, ints, 4, numberOfArrays);
}

void CCGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) { sendValues(location, glUniform1f, f1); }

void CCGLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    sendValues(location, glUniform2f, f1, f2);
}

void CCGLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    sendValues(location, glUniform3f, f1, f2, f3);
}

void CCGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    sendValues(location, glUniform4f, f1, f2, f3, f4);
}

void CCGLProgram::setUniformLocationWith2fv(GLint location, GLfloat* floats, unsigned int numberOfArrays) {
    sendArrays(location, glUniform2fv, floats, 2, numberOfArrays);
}

void CCGLProgram::setUniformLocationWith3fv(GLint location, GLfloat* floats, unsigned int numberOfArrays) {
    sendArrays(location, glUniform3fv, floats, 3, numberOfArrays);
}

void CCGLProgram::setUniformLocationWith4fv(GLint location, GLfloat* floats, unsigned int numberOfArrays) {
    sendArrays(location, glUniform4fv, floats, 4, numberOfArrays);
}

void CCGLProgram::setUniformLocationWithMatrix4fv(GLint location, GLfloat* matrixArray,
                                                  unsigned int numberOfMatrices) {
    // Column-major, as the km kit keeps its matrices: never transposed.
    const auto untransposed = [](GLint l, GLsizei n, const GLfloat* m) { glUniformMatrix4fv(l, n, GL_FALSE, m); };
    sendArrays(location, untransposed, matrixArray, 16, numberOfMatrices);
}

// Needs this program to be current and updateUniforms to have run. The matrices are read from the
// stacks on each call, so transforms must be in place beforehand; unchanged matrices are dropped
// by the cache.
void CCGLProgram::setUniformsForBuiltins() {
    kmMat4 projection;
    kmMat4 modelView;
    kmMat4 modelViewProjection;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    // Projection times model-view: a vertex is transformed by the model-view first.
    kmMat4Multiply(&modelViewProjection, &projection, &modelView);

    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformPMatrix], projection.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVMatrix], modelView.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVPMatrix], modelViewProjection.mat, 1);

    if (m_bUsesTime) {
        CCDirector* director = CCDirector::sharedDirector();
        // Time is derived from the frame count, not a clock, so it advances by one interval per
        // frame whatever the real duration. The product is formed in double and narrowed once. For
        // 600 frames at 1/60 it is 10, and CC_Time becomes (1, 10, 20, 40).
        const float time =
            static_cast<float>(static_cast<double>(director->getTotalFrames()) * director->getAnimationInterval());
        const double t = time;
        setUniformLocationWith4f(m_uUniforms[kCCUniformTime], static_cast<float>(t / 10.0), time, time * 2,
                                 time * 4);
        setUniformLocationWith4f(m_uUniforms[kCCUniformSinTime], static_cast<float>(t / 8.0),
                                 static_cast<float>(t / 4.0), static_cast<float>(t / 2.0), sinf(time));
        setUniformLocationWith4f(m_uUniforms[kCCUniformCosTime], static_cast<float>(t / 8.0),
                                 static_cast<float>(t / 4.0), static_cast<float>(t / 2.0), cosf(time));
    }

    // The setter would ignore -1 anyway; testing here keeps programs without the uniform from
    // using up numbers of the shared rand() sequence.
    if (m_uUniforms[kCCUniformRandom01] != -1) {
        // Separate statements fix which number goes to which component; calls placed in the
        // argument list would run in an unspecified order.
        const float x = static_cast<float>(rand()) / 2147483648.0f;
        const float y = static_cast<float>(rand()) / 2147483648.0f;
        const float z = static_cast<float>(rand()) / 2147483648.0f;
        const float w = static_cast<float>(rand()) / 2147483648.0f;
        setUniformLocationWith4f(m_uUniforms[kCCUniformRandom01], x, y, z, w);
    }
}

// Useful only between init and link: a stage that failed to compile has handle 0 already, and link
// clears both handles. GL then reports no length and the result is null. The same holds for the
// fragment log.
const char* CCGLProgram::vertexShaderLog() { return autoreleasedLog(m_uVertShader, getShaderiv, getShaderInfoLog); }

const char* CCGLProgram::fragmentShaderLog() {
    return autoreleasedLog(m_uFragShader, getShaderiv, getShaderInfoLog);
}

const char* CCGLProgram::programLog() { return autoreleasedLog(m_uProgram, getProgramiv, getProgramInfoLog); }

const char* CCGLProgram::description() {
    // The whole address: its low 32 bits alone do not tell two programs apart.
    return CCString::createWithFormat("<CCGLProgram = %08" PRIXPTR
                                      " | Program = %i, VertexShader = %i, FragmentShader = %i>",
                                      reinterpret_cast<uintptr_t>(this),
                                      static_cast<int>(m_uProgram), static_cast<int>(m_uVertShader),
                                      static_cast<int>(m_uFragShader))
        ->getCString();
}

// Follow with init, addAttribute, link and updateUniforms before drawing again.
void CCGLProgram::reset() {
    m_uVertShader = 0;
    m_uFragShader = 0;
    for (GLint& location : m_uUniforms) {
        // Zero can be a real location, so these entries mean nothing until updateUniforms fills
        // them.
        location = 0;
    }
    m_uProgram = 0;
    // Uniform values were lost with the old context, so each must count as unsent.
    m_uniformCache.clear();
    m_bCompileFailed = false;
}

}  // namespace stage2d

// One GL program of a vertex and a fragment shader, compiled behind the engine's uniform header, with fixed
// attribute indices and a per-program cache of uniform values that skips GL calls for unchanged values.
#ifndef QUELLANE_ENGINE_RENDER_CCGLPROGRAM_H
#define QUELLANE_ENGINE_RENDER_CCGLPROGRAM_H

#include <epoxy/gl.h>

#include <unordered_map>
#include <vector>

#include "engine/foundation/CCObject.h"

namespace stage2d {

// Names of the engine's vertex attributes (bound to indices 0, 1, 2, see ccGLStateCache.h).
#define kCCAttributeNamePosition "a_position"
#define kCCAttributeNameColor "a_color"
#define kCCAttributeNameTexCoord "a_texCoord"

// Names of the built-in uniforms.
#define kCCUniformPMatrix_s "CC_PMatrix"
#define kCCUniformMVMatrix_s "CC_MVMatrix"
#define kCCUniformMVPMatrix_s "CC_MVPMatrix"
#define kCCUniformTime_s "CC_Time"
#define kCCUniformSinTime_s "CC_SinTime"
#define kCCUniformCosTime_s "CC_CosTime"
#define kCCUniformRandom01_s "CC_Random01"
#define kCCUniformSampler_s "CC_Texture0"
#define kCCUniformAlphaTestValue "CC_alpha_value"

enum {
    kCCUniformPMatrix,
    kCCUniformMVMatrix,
    kCCUniformMVPMatrix,
    kCCUniformTime,
    kCCUniformSinTime,
    kCCUniformCosTime,
    kCCUniformRandom01,
    kCCUniformSampler,
    kCCUniform_MAX,
};

class CCGLProgram : public CCObject {
public:
    CCGLProgram();
    ~CCGLProgram() override;

    // Compiles each non-null source behind the uniform header and attaches it. False when a stage does not
    // compile (the stage and GL's log are written to the log).
    bool initWithVertexShaderByteArray(const char* vertexSource, const char* fragmentSource);
    bool initWithVertexShaderFilename(const char* vertexFile, const char* fragmentFile);
    void addAttribute(const char* attributeName, GLuint index);
    // False when GL cannot link the program (its log is written to the log) or a shader did not compile.
    bool link();
    void use();
    void updateUniforms();
    GLint getUniformLocationForName(const char* name);

    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith2i(GLint location, GLint i1, GLint i2);
    void setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3);
    void setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4);
    void setUniformLocationWith2iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith2fv(GLint location, GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix4fv(GLint location, GLfloat* matrixArray, unsigned int numberOfMatrices);

    // Projection, model-view and their product from the matrix stacks; time and random values when the
    // program declares them.
    void setUniformsForBuiltins();

    // Info logs, as autoreleased text; null when GL has none.
    const char* vertexShaderLog();
    const char* fragmentShaderLog();
    const char* programLog();
    const char* description();

    // Forgets every GL object without deleting it (the context that owned them is gone).
    void reset();

    GLuint getProgram() const { return m_uProgram; }
    GLint getUniformLocation(int builtin) const { return m_uUniforms[builtin]; }
    bool usesTime() const { return m_bUsesTime; }

private:
    bool compileShader(GLuint* shader, GLenum type, const char* source);
    // True when the value differs from the one last sent to the location (and stores it).
    bool updateUniformLocation(GLint location, const void* data, size_t bytes);
    template <typename GLCall, typename T, typename... Rest>
    void sendValues(GLint location, GLCall glCall, T first, Rest... rest);
    template <typename GLCall, typename T>
    void sendArrays(GLint location, GLCall glCall, const T* values, unsigned int components, unsigned int count);

    GLuint m_uProgram = 0;
    GLuint m_uVertShader = 0;
    GLuint m_uFragShader = 0;
    GLint m_uUniforms[kCCUniform_MAX] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::unordered_map<GLint, std::vector<unsigned char>> m_uniformCache;
    bool m_bUsesTime = false;
    bool m_bCompileFailed = false;
};

}  // namespace stage2d

#endif

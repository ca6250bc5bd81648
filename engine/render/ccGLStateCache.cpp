/*
 * Filters GL state changes through one file-wide record of what was last requested. Each setter
 * compares its argument with the record, and only on a difference stores it and calls GL. Deleting
 * a program or texture also erases it from the record, and invalidation forgets the recorded
 * values so that later requests reach GL again. The record is right only while no other code
 * changes these states directly.
 */
#include "engine/render/ccGLStateCache.h"

#include "kits/km/km.h"

namespace stage2d {

namespace {

// Stands for an unknown value: being the largest unsigned number, it differs from the names and
// factors normally requested, so the next request goes through.
const GLuint kNothingCached = static_cast<GLuint>(-1);

struct GLStateCache {
    GLuint projectionMarker = kNothingCached;
    GLuint currentProgram = kNothingCached;
    GLuint boundTexture[kCCMaxActiveTexture] = {kNothingCached, kNothingCached, kNothingCached, kNothingCached,
                                                kNothingCached, kNothingCached, kNothingCached, kNothingCached,
                                                kNothingCached, kNothingCached, kNothingCached, kNothingCached,
                                                kNothingCached, kNothingCached, kNothingCached, kNothingCached};
    GLenum blendSrc = kNothingCached;
    GLenum blendDst = kNothingCached;
    bool attribEnabled[kCCVertexAttrib_MAX] = {false, false, false};
    unsigned int serverState = 0;
    GLuint boundVAO = 0;
};

// The single GL context's cache; it belongs to the thread that holds that context.
GLStateCache s_cache;

// Source times one plus destination times zero is just the source, so blending is switched off
// instead of being given these factors.
void applyBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

}  // namespace

void ccGLUseProgram(GLuint program) {
    if (program != s_cache.currentProgram) {
        s_cache.currentProgram = program;
        glUseProgram(program);
    }
}

// GL may give the freed name to a new program; a stale record would make the cache skip selecting
// that one.
void ccGLDeleteProgram(GLuint program) {
    if (program == s_cache.currentProgram) {
        s_cache.currentProgram = kNothingCached;
    }
    glDeleteProgram(program);
}

void ccGLBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor != s_cache.blendSrc || dfactor != s_cache.blendDst) {
        s_cache.blendSrc = sfactor;
        s_cache.blendDst = dfactor;
        applyBlendFunc(sfactor, dfactor);
    }
}

// Applies the recorded factors without comparing, which restores blending after code that changed
// it behind the cache.
void ccGLBlendResetToCache() {
    glBlendEquation(GL_FUNC_ADD);
    applyBlendFunc(s_cache.blendSrc, s_cache.blendDst);
}

void ccGLBindTexture2D(GLuint textureId) { ccGLBindTexture2DN(0, textureId); }

void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId) {
    if (textureUnit >= kCCMaxActiveTexture) {
        return;  // outside the table; the engine itself only uses unit 0
    }
    // A hit also leaves the active texture unit alone, so callers cannot assume that textureUnit
    // is active afterwards.
    if (s_cache.boundTexture[textureUnit] != textureId) {
        s_cache.boundTexture[textureUnit] = textureId;
        glActiveTexture(GL_TEXTURE0 + textureUnit);
        glBindTexture(GL_TEXTURE_2D, textureId);
    }
}

void ccGLDeleteTexture(GLuint textureId) { ccGLDeleteTextureN(0, textureId); }

void ccGLDeleteTextureN(GLuint, GLuint textureId) {
    // GL unbinds a deleted texture from every unit and may hand its name out again: no unit may keep it.
    for (GLuint& bound : s_cache.boundTexture) {
        if (bound == textureId) {
            bound = kNothingCached;
        }
    }
    glDeleteTextures(1, &textureId);
}

void ccGLBindVAO(GLuint vaoId) {
    if (s_cache.boundVAO != vaoId) {
        s_cache.boundVAO = vaoId;
        glBindVertexArray(vaoId);
    }
}

void ccGLEnable(ccGLServerState) {}

// Makes the enabled arrays match the mask exactly: flags 5 (binary 101) enables indices 0 and 2
// and disables 1, calling GL only for those that change.
void ccGLEnableVertexAttribs(unsigned int flags) {
    // The arrays switched here are those of the default vertex array object.
    ccGLBindVAO(0);
    for (unsigned int index = 0; index < kCCVertexAttrib_MAX; ++index) {
        const bool wanted = (flags & (1u << index)) != 0;
        if (wanted != s_cache.attribEnabled[index]) {
            if (wanted) {
                glEnableVertexAttribArray(index);
            } else {
                glDisableVertexAttribArray(index);
            }
            s_cache.attribEnabled[index] = wanted;
        }
    }
}

void ccSetProjectionMatrixDirty() { s_cache.projectionMarker = kNothingCached; }

// Attributes are recorded as disabled rather than unknown, so the next mask that includes one
// enables it again.
void ccGLInvalidateStateCache() {
    kmGLFreeAll();
    s_cache.projectionMarker = kNothingCached;
    for (bool& enabled : s_cache.attribEnabled) {
        enabled = false;
    }
    s_cache.currentProgram = kNothingCached;
    for (GLuint& texture : s_cache.boundTexture) {
        texture = kNothingCached;
    }
    s_cache.blendSrc = kNothingCached;
    s_cache.blendDst = kNothingCached;
    s_cache.serverState = 0;
}

}  // namespace stage2d

/*
 * Keeps an array of textured quads in client memory and draws a range of them with one indexed GL
 * call. Edits change just the client array and, where needed, set m_bDirty; the vertex data
 * reaches GL at the next draw. The GL buffers and vertex array object are created by the first
 * draw that finds no vertex array name, which also covers a return to the foreground. Quad indices
 * and counts are not checked against the capacity, so callers must make room with resizeCapacity
 * first.
 */
#include "engine/render/CCTextureAtlas.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCString.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"

namespace stage2d {

namespace {

// Registering and removing the observer must use the same name.
const char kEventComeToForeground[] = "event_come_to_foreground";
const size_t kQuadBytes = sizeof(ccV3F_C4B_T2F_Quad);
// Two triangles of three 16-bit indices, 12 bytes per quad.
const size_t kIndexBytesPerQuad = 6 * sizeof(GLushort);

}  // namespace

CCTextureAtlas::CCTextureAtlas() = default;

CCTextureAtlas::~CCTextureAtlas() {
    free(m_pQuads);
    free(m_pIndices);
    // Buffers and vertex array exist just after a first draw, so an atlas that was not drawn has
    // no GL names to delete.
    if (m_pBuffersVBO[0] != 0 || m_pBuffersVBO[1] != 0) {
        glDeleteBuffers(2, m_pBuffersVBO);
    }
    if (m_uVAOname != 0) {
        // The cache must not keep a deleted name as the bound one.
        ccGLBindVAO(0);
        glDeleteVertexArrays(1, &m_uVAOname);
    }
    if (m_pTexture != nullptr) {
        m_pTexture->release();
    }
    CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, kEventComeToForeground);
}

CCTextureAtlas* CCTextureAtlas::createWithTexture(CCTexture2D* texture, unsigned int capacity) {
    return createInitialised<CCTextureAtlas>([&](CCTextureAtlas* atlas) {
        return atlas->initWithTexture(texture, capacity);
    });
}

CCTextureAtlas* CCTextureAtlas::create(const char* file, unsigned int capacity) {
    return createInitialised<CCTextureAtlas>([&](CCTextureAtlas* atlas) { return atlas->initWithFile(file, capacity); });
}

// The texture cache hands back null when the image cannot be loaded, and the atlas then fails as
// well.
bool CCTextureAtlas::initWithFile(const char* file, unsigned int capacity) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
    return texture != nullptr && initWithTexture(texture, capacity);
}

// Allocates client memory and registers for the foreground event, but makes no GL objects. A null
// texture is accepted, and drawing then binds texture 0.
bool CCTextureAtlas::initWithTexture(CCTexture2D* texture, unsigned int capacity) {
    // Indices are 16 bits wide and a quad takes four vertices, so quad 16383, ending at vertex
    // 65535, is the last one they can address.
    if (capacity > kMaxQuads) {
        return false;
    }
    m_uCapacity = capacity;
    m_uTotalQuads = 0;
    m_pTexture = texture;
    if (m_pTexture != nullptr) {
        m_pTexture->retain();
    }

    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(calloc(capacity, kQuadBytes));
    m_pIndices = static_cast<GLushort*>(calloc(capacity, kIndexBytesPerQuad));
    // calloc may return null for a size of zero, so null counts as failure just when capacity is
    // above 0.
    if ((m_pQuads == nullptr || m_pIndices == nullptr) && capacity > 0) {
        free(m_pQuads);
        free(m_pIndices);
        m_pQuads = nullptr;
        m_pIndices = nullptr;
        if (m_pTexture != nullptr) {
            m_pTexture->release();
        }
        m_pTexture = nullptr;
        m_uCapacity = 0;
        return false;
    }

    CCNotificationCenter::sharedNotificationCenter()->addObserver(
        this, callfuncO_selector(CCTextureAtlas::listenBackToForeground), kEventComeToForeground, nullptr);

    setupIndices();
    m_bDirty = true;
    return true;
}

// Forgets the GL names without deleting them. The zero vertex array name makes the next draw run
// setupVBOandVAO, which refills both buffers from client memory.
void CCTextureAtlas::listenBackToForeground(CCObject*) {
    m_uVAOname = 0;
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    m_bDirty = true;
}

const char* CCTextureAtlas::description() {
    return CCString::createWithFormat("<CCTextureAtlas | totalQuads = %u>", m_uTotalQuads)->getCString();
}

// Retains before releasing, so setting the texture already held does not destroy it.
void CCTextureAtlas::setTexture(CCTexture2D* texture) {
    if (texture != nullptr) {
        texture->retain();
    }
    if (m_pTexture != nullptr) {
        m_pTexture->release();
    }
    m_pTexture = texture;
}

// Marks the atlas dirty because the caller may write through the pointer. Fetch it again for later
// edits: writes made after the next draw would go unnoticed, and resizeCapacity frees the block.
ccV3F_C4B_T2F_Quad* CCTextureAtlas::getQuads() {
    m_bDirty = true;
    return m_pQuads;
}

// Quad 2 starts at vertex 8 and gets 8, 9, 10 and 11, 10, 9: two triangles sharing the edge 9-10,
// both wound the same way.
void CCTextureAtlas::setupIndices() {
    for (unsigned int i = 0; i < m_uCapacity; ++i) {
        GLushort* six = m_pIndices + i * 6;
        const GLushort first = static_cast<GLushort>(i * 4);
        six[0] = first;
        six[1] = static_cast<GLushort>(first + 1);
        six[2] = static_cast<GLushort>(first + 2);
        six[3] = static_cast<GLushort>(first + 3);
        six[4] = static_cast<GLushort>(first + 2);
        six[5] = static_cast<GLushort>(first + 1);
    }
}

// Runs at draw time, when the vertex array name is 0. Both buffers get the full capacity.
void CCTextureAtlas::setupVBOandVAO() {
    glGenVertexArrays(1, &m_uVAOname);
    ccGLBindVAO(m_uVAOname);

    glGenBuffers(2, m_pBuffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * m_uCapacity), m_pQuads, GL_DYNAMIC_DRAW);
    m_uUploadedQuads = m_uCapacity;

    // These arrays belong to the atlas's own vertex array object, not to the default one whose arrays the
    // state cache keeps track of, so they are switched on directly.
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glEnableVertexAttribArray(kCCVertexAttrib_Position);
    // Records the buffer bound to GL_ARRAY_BUFFER now, so the vertex buffer must already be bound.
    // Later uploads reuse that buffer name and the pointers stay valid.
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(kCCVertexAttrib_Color);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, texCoords)));

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kIndexBytesPerQuad * m_uCapacity), m_pIndices,
                 GL_STATIC_DRAW);
    m_bIndicesDirty = false;

    // The vertex array is unbound first; clearing the element buffer while it was bound would
    // detach the indices from it.
    ccGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CCTextureAtlas::uploadIndices() {
    // The index buffer binding is part of the vertex array object's state: fill it through the atlas's own.
    ccGLBindVAO(m_uVAOname);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    // The element buffer stays bound afterwards, since unbinding it here would remove it from the
    // vertex array.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kIndexBytesPerQuad * m_uCapacity), m_pIndices,
                 GL_STATIC_DRAW);
    m_bIndicesDirty = false;
}

// Raises the count when index lies beyond it: with 3 quads in use, writing index 5 makes it 6, and
// quads 3 and 4 show whatever the array holds.
void CCTextureAtlas::updateQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index) {
    m_uTotalQuads = index + 1 > m_uTotalQuads ? index + 1 : m_uTotalQuads;
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void CCTextureAtlas::insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index) { insertQuads(quad, index, 1); }

// The count plus amount must fit the capacity. With 5 quads, inserting 2 at index 2 moves quads 2
// to 4 up to 4 to 6 and makes the count 7. The source must not lie in the part being shifted,
// because it is read after the move.
void CCTextureAtlas::insertQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount) {
    // An index past the quads in use (but within capacity) has nothing after it to move.
    const unsigned int oldTotal = m_uTotalQuads;
    m_uTotalQuads += amount;
    if (index < oldTotal) {
        memmove(&m_pQuads[index + amount], &m_pQuads[index], kQuadBytes * (oldTotal - index));
    }
    for (unsigned int i = 0; i < amount; ++i) {
        m_pQuads[index + i] = quads[i];
    }
    m_bDirty = true;
}

// Lifts one quad out, slides those between the two positions by one and puts it back. From 1 to 4,
// quads 2 to 4 slide down to 1 to 3; the count stays the same.
void CCTextureAtlas::insertQuadFromIndex(unsigned int oldIndex, unsigned int newIndex) {
    if (oldIndex == newIndex) {
        return;
    }
    const ccV3F_C4B_T2F_Quad saved = m_pQuads[oldIndex];
    if (newIndex < oldIndex) {
        memmove(&m_pQuads[newIndex + 1], &m_pQuads[newIndex], kQuadBytes * (oldIndex - newIndex));
    } else {
        memmove(&m_pQuads[oldIndex], &m_pQuads[oldIndex + 1], kQuadBytes * (newIndex - oldIndex));
    }
    m_pQuads[newIndex] = saved;
    m_bDirty = true;
}

// newIndex is where the block starts after the move. Moving 2 quads from 1 to 3 slides quads 3 and
// 4 down to 1 and 2, then writes the block at 3 and 4. The copy is needed because the slide
// overwrites the block's old place.
void CCTextureAtlas::moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex) {
    if (oldIndex == newIndex) {
        return;
    }
    std::vector<ccV3F_C4B_T2F_Quad> saved(m_pQuads + oldIndex, m_pQuads + oldIndex + amount);
    if (newIndex < oldIndex) {
        memmove(&m_pQuads[newIndex + amount], &m_pQuads[newIndex], kQuadBytes * (oldIndex - newIndex));
    } else {
        memmove(&m_pQuads[oldIndex], &m_pQuads[oldIndex + amount], kQuadBytes * (newIndex - oldIndex));
    }
    memcpy(&m_pQuads[newIndex], saved.data(), kQuadBytes * amount);
    m_bDirty = true;
}

// Shifts the quads from index to the end of those in use so that they start at newIndex, leaving
// the count unchanged. Needs index no greater than the count and room for the shifted tail.
void CCTextureAtlas::moveQuadsFromIndex(unsigned int index, unsigned int newIndex) {
    memmove(&m_pQuads[newIndex], &m_pQuads[index], kQuadBytes * (m_uTotalQuads - index));
}

void CCTextureAtlas::removeQuadAtIndex(unsigned int index) { removeQuadsAtIndex(index, 1); }

void CCTextureAtlas::removeQuadsAtIndex(unsigned int index, unsigned int amount) {
    // The removed range must lie within the quads in use, or this unsigned subtraction wraps
    // round. With 6 quads, removing 2 at index 1 leaves 3 after it, which move down to 1 to 3.
    const unsigned int after = m_uTotalQuads - (index + amount);
    m_uTotalQuads -= amount;
    if (after > 0) {
        memmove(&m_pQuads[index], &m_pQuads[index + amount], kQuadBytes * after);
    }
    m_bDirty = true;
}

// Just the count drops; the array keeps its contents, and drawQuads then has nothing to draw.
void CCTextureAtlas::removeAllQuads() { m_uTotalQuads = 0; }

// Zeroed quads have their corners at one point, so they cover no pixels. The count is not changed.
void CCTextureAtlas::fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount) {
    memset(&m_pQuads[index], 0, kQuadBytes * amount);
}

bool CCTextureAtlas::resizeCapacity(unsigned int newCapacity) {
    if (newCapacity == m_uCapacity) {
        return true;
    }
    if (newCapacity > kMaxQuads) {
        return false;
    }
    // New blocks first, so a failure leaves the atlas exactly as it was.
    ccV3F_C4B_T2F_Quad* quads = static_cast<ccV3F_C4B_T2F_Quad*>(calloc(newCapacity, kQuadBytes));
    GLushort* indices = static_cast<GLushort*>(calloc(newCapacity, kIndexBytesPerQuad));
    if (newCapacity > 0 && (quads == nullptr || indices == nullptr)) {
        free(quads);
        free(indices);
        return false;
    }
    // Copies up to the smaller capacity, not just the quads in use, so quads beyond the count
    // survive too. Added room is zeroed by calloc.
    const unsigned int kept = newCapacity < m_uCapacity ? newCapacity : m_uCapacity;
    if (kept > 0) {
        memcpy(quads, m_pQuads, kQuadBytes * kept);
    }
    free(m_pQuads);
    free(m_pIndices);
    m_pQuads = quads;
    m_pIndices = indices;
    // Shrinking below the number of quads in use drops those at the end.
    m_uTotalQuads = m_uTotalQuads < newCapacity ? m_uTotalQuads : newCapacity;
    m_uCapacity = newCapacity;

    setupIndices();
    // No GL here: a resize happens wherever nodes are added, and the buffers follow at the next draw.
    m_bIndicesDirty = true;
    m_bDirty = true;
    return true;
}

void CCTextureAtlas::drawQuads() { drawNumberOfQuads(m_uTotalQuads, 0); }

void CCTextureAtlas::drawNumberOfQuads(unsigned int n) { drawNumberOfQuads(n, 0); }

// Draws n quads from start on; start + n must not exceed the capacity. No shader program is chosen
// here, so the caller must have one in use.
void CCTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start) {
    if (n == 0) {
        return;
    }
    ccGLBindTexture2D(m_pTexture != nullptr ? m_pTexture->getName() : 0);
    if (m_uVAOname == 0) {
        setupVBOandVAO();
    } else if (m_bIndicesDirty) {
        uploadIndices();
    }

    // Orphaning shrinks the buffer to the range drawn, so a later, longer range must upload as well.
    if (m_bDirty || start + n > m_uUploadedQuads) {
        // Upload starts at quad 0 even when start is larger, because the indices count vertices
        // from the beginning of the buffer. For start 2 and n 3, five quads go up.
        const GLsizeiptr bytes = static_cast<GLsizeiptr>(kQuadBytes * (start + n));
        glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
        // Orphan the old storage so GL need not wait for draws still reading it.
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
        void* mapped = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
        if (mapped != nullptr) {
            memcpy(mapped, m_pQuads, static_cast<size_t>(bytes));
            glUnmapBuffer(GL_ARRAY_BUFFER);
        } else {
            // Fallback for when the buffer cannot be mapped; the storage allocated above is
            // already the right size.
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, m_pQuads);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_uUploadedQuads = start + n;
        m_bDirty = false;
    }

    // Bound here because setupVBOandVAO leaves vertex array 0 bound.
    ccGLBindVAO(m_uVAOname);
    // The last argument is a byte offset into the index buffer: start 2 skips 24 bytes, or 12
    // indices.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * kIndexBytesPerQuad));
    ++g_uNumberOfDraws;
}

}  // namespace stage2d

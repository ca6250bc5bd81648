// Textured quads of one texture in client memory with their index array, mirrored into a vertex buffer and
// an index buffer bound in a vertex array object, drawn in ranges with one indexed draw call.
// The GL objects are made at the first draw, in the context that draws: a vertex array object belongs to the
// context it was made in (even contexts that share textures and buffers do not share it), and an atlas is
// often built while some other context is current (the toolkit's own, between frames).
#ifndef QUELLANE_ENGINE_RENDER_CCTEXTUREATLAS_H
#define QUELLANE_ENGINE_RENDER_CCTEXTUREATLAS_H

#include <epoxy/gl.h>

#include "engine/foundation/CCObject.h"
#include "engine/render/ccTypes.h"

namespace stage2d {

class CCTexture2D;

class CCTextureAtlas : public CCObject {
public:
    // Indices are 16-bit: four vertices a quad, so no more quads than this can be addressed.
    static constexpr unsigned int kMaxQuads = 65536 / 4;

    CCTextureAtlas();
    ~CCTextureAtlas() override;

    static CCTextureAtlas* create(const char* file, unsigned int capacity);
    static CCTextureAtlas* createWithTexture(CCTexture2D* texture, unsigned int capacity);
    // False when the image does not load through the texture cache.
    bool initWithFile(const char* file, unsigned int capacity);
    // False when the capacity is beyond what 16-bit indices address or memory runs out.
    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);

    const char* description();

    virtual unsigned int getTotalQuads() { return m_uTotalQuads; }
    virtual unsigned int getCapacity() { return m_uCapacity; }
    virtual CCTexture2D* getTexture() { return m_pTexture; }
    virtual void setTexture(CCTexture2D* texture);
    // The caller may write the quads, so the atlas counts as changed.
    virtual ccV3F_C4B_T2F_Quad* getQuads();
    virtual void setQuads(ccV3F_C4B_T2F_Quad* quads) { m_pQuads = quads; }

    void updateQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    void insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    void insertQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount);
    void insertQuadFromIndex(unsigned int oldIndex, unsigned int newIndex);
    void moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex);
    void moveQuadsFromIndex(unsigned int index, unsigned int newIndex);
    void removeQuadAtIndex(unsigned int index);
    void removeQuadsAtIndex(unsigned int index, unsigned int amount);
    void removeAllQuads();
    void fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount);
    void increaseTotalQuadsWith(unsigned int amount) { m_uTotalQuads += amount; }
    // False, leaving the atlas as it was, when the capacity is beyond what 16-bit indices address or memory
    // runs out.
    bool resizeCapacity(unsigned int newCapacity);

    void drawQuads();
    void drawNumberOfQuads(unsigned int n);
    void drawNumberOfQuads(unsigned int n, unsigned int start);

    // The GL objects went with the old context: new ones are made from the client arrays at the next draw.
    void listenBackToForeground(CCObject* obj);

    bool isDirty() const { return m_bDirty; }
    const GLushort* getIndices() const { return m_pIndices; }

private:
    void setupIndices();
    void setupVBOandVAO();
    void uploadIndices();

    GLushort* m_pIndices = nullptr;
    GLuint m_uVAOname = 0;
    GLuint m_pBuffersVBO[2] = {0, 0};
    bool m_bDirty = false;
    // The index buffer is older than the index array (the capacity changed since it was filled).
    bool m_bIndicesDirty = false;
    unsigned int m_uTotalQuads = 0;
    unsigned int m_uCapacity = 0;
    CCTexture2D* m_pTexture = nullptr;
    ccV3F_C4B_T2F_Quad* m_pQuads = nullptr;
    // Quads the vertex buffer held after its last upload.
    unsigned int m_uUploadedQuads = 0;
};

}  // namespace stage2d

#endif

// A node drawn as a deformable mesh: while a node's grid is active, the node's subtree renders into an
// off-screen texture, which the grid then draws through a mesh of vertices that effects may move. CCGrid3D
// shares one vertex per grid point; CCTiledGrid3D gives every cell four vertices of its own.
#ifndef QUELLANE_ENGINE_RENDER_CCGRID_H
#define QUELLANE_ENGINE_RENDER_CCGRID_H

#include <epoxy/gl.h>

#include "engine/foundation/CCGeometry.h"
#include "engine/foundation/CCObject.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {

class CCGLProgram;
class CCGrabber;
class CCNode;
class CCTexture2D;

struct _ccQuad3 {
    ccVertex3F bl;
    ccVertex3F br;
    ccVertex3F tl;
    ccVertex3F tr;
};
typedef _ccQuad3 ccQuad3;
static_assert(sizeof(_ccQuad3) == 48, "a tile is four packed vertices");

class CCGridBase : public CCObject {
public:
    // Null without a texture or a complete framebuffer, or for a size that is not whole, positive and within
    // what 16-bit indices address.
    static CCGridBase* create(const CCSize& gridSize);
    static CCGridBase* create(const CCSize& gridSize, CCTexture2D* texture, bool flipped);

    ~CCGridBase() override;

    // A screen-sized texture of its own.
    bool initWithSize(const CCSize& gridSize);
    bool initWithSize(const CCSize& gridSize, CCTexture2D* texture, bool flipped);

    bool isActive() const { return m_bActive; }
    // Switching off puts the director's projection back.
    void setActive(bool active);
    int getReuseGrid() const { return m_nReuseGrid; }
    void setReuseGrid(int reuseGrid) { m_nReuseGrid = reuseGrid; }
    const CCSize& getGridSize() const { return m_sGridSize; }
    const CCPoint& getStep() const { return m_obStep; }
    bool isTextureFlipped() const { return m_bIsTextureFlipped; }
    void setTextureFlipped(bool flipped);
    CCTexture2D* getTexture() const { return m_pTexture; }

    void beforeDraw();
    void afterDraw(CCNode* target);
    void set2DProjection();

    virtual void blit() {}
    virtual void reuse() {}
    virtual void calculateVertexPoints() {}

protected:
    // Vertices the grid needs for a size; 0 for the plain base grid, which draws nothing.
    virtual unsigned long vertexCountFor(const CCSize&) const { return 0; }
    unsigned int columns() const { return static_cast<unsigned int>(m_sGridSize.width); }
    unsigned int rows() const { return static_cast<unsigned int>(m_sGridSize.height); }
    // Texture coordinate of a position, in the texture's own rows (flipped or not).
    void textureCoordinate(float x, float y, GLfloat* out) const;

    bool m_bActive = false;
    int m_nReuseGrid = 0;
    CCSize m_sGridSize;
    CCTexture2D* m_pTexture = nullptr;
    CCPoint m_obStep;
    CCGrabber* m_pGrabber = nullptr;
    bool m_bIsTextureFlipped = false;
    CCGLProgram* m_pShaderProgram = nullptr;
    ccDirectorProjection m_directorProjection = kCCDirectorProjection3D;
};

// The mesh arrays both grid classes keep, freed together.
struct GridArrays {
    GLfloat* texCoordinates = nullptr;
    GLfloat* vertices = nullptr;
    GLfloat* originalVertices = nullptr;
    GLushort* indices = nullptr;
    void release();
    // False (everything freed) when memory runs out.
    bool allocate(unsigned long vertexCount, unsigned long indexCount);
};

class CCGrid3D : public CCGridBase {
public:
    static CCGrid3D* create(const CCSize& gridSize);
    static CCGrid3D* create(const CCSize& gridSize, CCTexture2D* texture, bool flipped);
    ~CCGrid3D() override;

    // The vertex of grid point (x, y); a point outside the grid reads as (0, 0, 0) and is never written.
    ccVertex3F vertex(const CCPoint& pos);
    ccVertex3F originalVertex(const CCPoint& pos);
    void setVertex(const CCPoint& pos, const ccVertex3F& vertex);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    const GLfloat* getTexCoordinates() const { return m_arrays.texCoordinates; }
    const GLushort* getIndices() const { return m_arrays.indices; }

protected:
    unsigned long vertexCountFor(const CCSize& size) const override;

private:
    // The float index of a grid point, or -1 outside the grid.
    long vertexOffset(const CCPoint& pos) const;

    GridArrays m_arrays;
};

class CCTiledGrid3D : public CCGridBase {
public:
    static CCTiledGrid3D* create(const CCSize& gridSize);
    static CCTiledGrid3D* create(const CCSize& gridSize, CCTexture2D* texture, bool flipped);
    ~CCTiledGrid3D() override;

    // The corners of cell (x, y); a cell outside the grid reads as all zero and is never written.
    ccQuad3 tile(const CCPoint& pos);
    ccQuad3 originalTile(const CCPoint& pos);
    void setTile(const CCPoint& pos, const ccQuad3& coords);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    const GLfloat* getTexCoordinates() const { return m_arrays.texCoordinates; }
    const GLushort* getIndices() const { return m_arrays.indices; }

protected:
    unsigned long vertexCountFor(const CCSize& size) const override;

private:
    long tileOffset(const CCPoint& pos) const;

    GridArrays m_arrays;
};

}  // namespace stage2d

#endif

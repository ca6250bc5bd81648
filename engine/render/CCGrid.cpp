/*
 * Captures what a node draws in a texture and draws that texture back as a mesh of triangles.
 * initWithSize takes the texture, tests it with the grabber and has the subclass build its mesh
 * through calculateVertexPoints. For a frame, beforeDraw, the node's own drawing and afterDraw
 * must run in that order, since afterDraw restores what beforeDraw saved, then calls blit. Both
 * mesh classes keep the live positions in vertices and the rest positions in originalVertices.
 */
#include "engine/render/CCGrid.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/CCPointExtension.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCGrabber.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCCamera.h"
#include "engine/scene/CCNode.h"
#include "kits/km/km.h"

namespace stage2d {

namespace {

// 16-bit indices address this many vertices.
const unsigned long kMaxGridVertices = 65536;

// NaN fails the first comparison and 2.5 the second, as its floor is 2.
bool isWholePositive(float value) { return value >= 1.0f && std::floor(value) == value; }

}  // namespace

// ---- GridArrays ----

void GridArrays::release() {
    // GridArrays has no destructor, so its owners call this themselves. Nulling the pointers
    // afterwards lets it run again without a double free.
    free(texCoordinates);
    free(vertices);
    free(originalVertices);
    free(indices);
    texCoordinates = vertices = originalVertices = nullptr;
    indices = nullptr;
}

bool GridArrays::allocate(unsigned long vertexCount, unsigned long indexCount) {
    // The old mesh goes first, so a failed rebuild leaves null pointers, which the vertex and tile
    // accessors, reuse and blit test for.
    release();
    vertices = static_cast<GLfloat*>(calloc(vertexCount * 3, sizeof(GLfloat)));
    originalVertices = static_cast<GLfloat*>(calloc(vertexCount * 3, sizeof(GLfloat)));
    texCoordinates = static_cast<GLfloat*>(calloc(vertexCount * 2, sizeof(GLfloat)));
    indices = static_cast<GLushort*>(calloc(indexCount, sizeof(GLushort)));
    if (vertices == nullptr || originalVertices == nullptr || texCoordinates == nullptr || indices == nullptr) {
        release();
        return false;
    }
    return true;
}

// ---- CCGridBase ----

CCGridBase* CCGridBase::create(const CCSize& gridSize) {
    return createInitialised<CCGridBase>([&](CCGridBase* grid) { return grid->initWithSize(gridSize); });
}

CCGridBase* CCGridBase::create(const CCSize& gridSize, CCTexture2D* texture, bool flipped) {
    return createInitialised<CCGridBase>(
        [&](CCGridBase* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

CCGridBase::~CCGridBase() {
    if (m_pTexture != nullptr) {
        m_pTexture->release();
    }
    if (m_pGrabber != nullptr) {
        m_pGrabber->release();
    }
}

bool CCGridBase::initWithSize(const CCSize& gridSize) {
    const CCSize size = CCDirector::sharedDirector()->getWinSizeInPixels();
    // The texture has power-of-two sides but keeps the window as its content size: a 960 x 640
    // window gets 1024 x 1024 texels, zeroed by calloc.
    const unsigned long wide = ccNextPOT(static_cast<unsigned long>(size.width));
    const unsigned long high = ccNextPOT(static_cast<unsigned long>(size.height));
    if (size.width < 1 || size.height < 1) {
        return false;
    }
    void* bytes = calloc(wide * high, 4);
    if (bytes == nullptr) {
        return false;
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(bytes, kCCTexture2DPixelFormat_RGBA8888, static_cast<unsigned int>(wide),
                          static_cast<unsigned int>(high), size);
    free(bytes);
    const bool done = initWithSize(gridSize, texture, false);
    // The other overload takes its own reference if it gets as far as retain, so the one from new
    // is given up here on success and failure alike.
    texture->release();
    return done;
}

bool CCGridBase::initWithSize(const CCSize& gridSize, CCTexture2D* texture, bool flipped) {
    // The whole-number tests come first because vertexCountFor casts the sizes to unsigned. The
    // call is virtual, so the limit follows the mesh: in CCGrid3D, 255 x 255 cells need 256 * 256
    // = 65536 vertices and pass, while 256 x 255 need 65792 and fail.
    if (texture == nullptr || !isWholePositive(gridSize.width) || !isWholePositive(gridSize.height) ||
        vertexCountFor(gridSize) > kMaxGridVertices) {
        return false;
    }
    m_bActive = false;
    m_nReuseGrid = 0;
    m_sGridSize = gridSize;
    // Retained before the old one is released, so passing the texture the grid already holds
    // cannot destroy it.
    texture->retain();
    if (m_pTexture != nullptr) {
        m_pTexture->release();
    }
    m_pTexture = texture;
    m_bIsTextureFlipped = flipped;
    const CCSize contentSize = texture->getContentSize();
    m_obStep = CCPoint(contentSize.width / gridSize.width, contentSize.height / gridSize.height);
    if (m_pGrabber == nullptr) {
        m_pGrabber = new CCGrabber();
    }
    // A grid that cannot draw into its texture would show nothing and leave its node invisible.
    if (!m_pGrabber->grab(texture)) {
        return false;
    }
    m_pShaderProgram = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    // Comes last because the mesh is computed from the grid size, step, texture and flip set
    // above.
    calculateVertexPoints();
    return true;
}

void CCGridBase::setActive(bool active) {
    m_bActive = active;
    CCDirector::requestRedraw();
    if (!active) {
        CCDirector* director = CCDirector::sharedDirector();
        // Setting the projection to its present value makes the director load its matrices again
        // over those of set2DProjection.
        director->setProjection(director->getProjection());
    }
}

void CCGridBase::setTextureFlipped(bool flipped) {
    if (m_bIsTextureFlipped != flipped) {
        m_bIsTextureFlipped = flipped;
        // The flip is built into the texture coordinates, so the mesh is made anew, which also
        // puts moved vertices back to the flat grid.
        calculateVertexPoints();
    }
}

// Sets up one unit per pixel with the origin at the bottom left. The current modelview matrix is
// overwritten, not pushed, so a caller that still needs it must save it first.
void CCGridBase::set2DProjection() {
    CCDirector* director = CCDirector::sharedDirector();
    const CCSize size = director->getWinSizeInPixels();
    const float scale = director->getContentScaleFactor();
    glViewport(0, 0, static_cast<GLsizei>(size.width * scale), static_cast<GLsizei>(size.height * scale));
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 orthoMatrix;
    kmMat4OrthographicProjection(&orthoMatrix, 0, size.width * scale, 0, size.height * scale, -1, 1);
    kmGLMultMatrix(&orthoMatrix);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    ccSetProjectionMatrixDirty();
}

void CCGridBase::beforeDraw() {
    m_directorProjection = CCDirector::sharedDirector()->getProjection();
    set2DProjection();
    m_pGrabber->beforeRender(m_pTexture);
}

void CCGridBase::afterDraw(CCNode* target) {
    // The old framebuffer has to be back before blit, or the mesh would be drawn into the texture
    // it samples.
    m_pGrabber->afterRender(m_pTexture);
    CCDirector::sharedDirector()->setProjection(m_directorProjection);
    CCCamera* camera = target->getCamera();
    if (camera != nullptr && camera->isDirty()) {
        // The camera's view is applied about the anchor point: the origin moves there, the camera
        // adds its transform, and the origin moves back.
        const CCPoint offset = target->getAnchorPointInPoints();
        kmGLTranslatef(offset.x, offset.y, 0);
        camera->locate();
        kmGLTranslatef(-offset.x, -offset.y, 0);
    }
    ccGLBindTexture2D(m_pTexture->getName());
    blit();
}

// Divides by the full texture size, not the content size. For 960 x 640 content in 1024 x 1024
// texels, the corner (960, 640) gives (0.9375, 0.625), or (0.9375, 0) when flipped.
void CCGridBase::textureCoordinate(float x, float y, GLfloat* out) const {
    const float width = static_cast<float>(m_pTexture->getPixelsWide());
    const float height = static_cast<float>(m_pTexture->getPixelsHigh());
    const float imageHeight = m_pTexture->getContentSizeInPixels().height;
    out[0] = x / width;
    out[1] = (m_bIsTextureFlipped ? imageHeight - y : y) / height;
}

// ---- CCGrid3D ----

CCGrid3D* CCGrid3D::create(const CCSize& gridSize) {
    return createInitialised<CCGrid3D>([&](CCGrid3D* grid) { return grid->initWithSize(gridSize); });
}

CCGrid3D* CCGrid3D::create(const CCSize& gridSize, CCTexture2D* texture, bool flipped) {
    return createInitialised<CCGrid3D>([&](CCGrid3D* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

CCGrid3D::~CCGrid3D() { m_arrays.release(); }

unsigned long CCGrid3D::vertexCountFor(const CCSize& size) const {
    // Points outnumber cells by one in each direction: 4 x 3 cells have 5 * 4 = 20 points.
    return (static_cast<unsigned long>(size.width) + 1) * (static_cast<unsigned long>(size.height) + 1);
}

void CCGrid3D::calculateVertexPoints() {
    const unsigned int cols = columns();
    const unsigned int rowCount = rows();
    if (!m_arrays.allocate(vertexCountFor(m_sGridSize), static_cast<unsigned long>(cols) * rowCount * 6)) {
        return;
    }
    for (unsigned int x = 0; x < cols; ++x) {
        for (unsigned int y = 0; y < rowCount; ++y) {
            const float x1 = x * m_obStep.x;
            const float x2 = x1 + m_obStep.x;
            const float y1 = y * m_obStep.y;
            const float y2 = y1 + m_obStep.y;
            // Points are numbered up one column, then the next. With 3 rows, cell (1, 2) gets a =
            // 6, b = 10, c = 11 and d = 7: bottom left, bottom right, top right, top left.
            const GLushort a = static_cast<GLushort>(x * (rowCount + 1) + y);
            const GLushort b = static_cast<GLushort>((x + 1) * (rowCount + 1) + y);
            const GLushort c = static_cast<GLushort>((x + 1) * (rowCount + 1) + (y + 1));
            const GLushort d = static_cast<GLushort>(x * (rowCount + 1) + (y + 1));
            const GLushort cell[6] = {a, b, d, b, c, d};
            // Cells lie in the index array row by row, unlike the points: with 4 columns, cell (1,
            // 2) starts at (2 * 4 + 1) * 6 = 54. Its two triangles share the diagonal from b to d.
            std::memcpy(&m_arrays.indices[(y * cols + x) * 6], cell, sizeof(cell));
            const GLushort points[4] = {a, b, c, d};
            const float positions[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
            for (int i = 0; i < 4; ++i) {
                GLfloat* vertex = &m_arrays.vertices[points[i] * 3];
                vertex[0] = positions[i][0];
                vertex[1] = positions[i][1];
                vertex[2] = 0;
                textureCoordinate(positions[i][0], positions[i][1], &m_arrays.texCoordinates[points[i] * 2]);
            }
        }
    }
    std::memcpy(m_arrays.originalVertices, m_arrays.vertices, vertexCountFor(m_sGridSize) * 3 * sizeof(GLfloat));
}

long CCGrid3D::vertexOffset(const CCPoint& pos) const {
    // The upper bounds are inclusive, as a grid of width 4 has points 0 to 4. Writing !(pos.x >=
    // 0) instead of pos.x < 0 also turns NaN away.
    if (m_arrays.vertices == nullptr || !(pos.x >= 0) || !(pos.y >= 0) || pos.x > m_sGridSize.width ||
        pos.y > m_sGridSize.height) {
        return -1;
    }
    const long x = static_cast<long>(pos.x);
    const long y = static_cast<long>(pos.y);
    // Fractions were cut off above, so (2.7, 1) means point (2, 1); with 3 rows its floats begin
    // at (2 * 4 + 1) * 3 = 27.
    return (x * (static_cast<long>(rows()) + 1) + y) * 3;
}

ccVertex3F CCGrid3D::vertex(const CCPoint& pos) {
    const long offset = vertexOffset(pos);
    if (offset < 0) {
        return vertex3(0, 0, 0);
    }
    return vertex3(m_arrays.vertices[offset], m_arrays.vertices[offset + 1], m_arrays.vertices[offset + 2]);
}

ccVertex3F CCGrid3D::originalVertex(const CCPoint& pos) {
    const long offset = vertexOffset(pos);
    if (offset < 0) {
        return vertex3(0, 0, 0);
    }
    const GLfloat* v = &m_arrays.originalVertices[offset];
    return vertex3(v[0], v[1], v[2]);
}

void CCGrid3D::setVertex(const CCPoint& pos, const ccVertex3F& vertex) {
    const long offset = vertexOffset(pos);
    if (offset < 0) {
        return;
    }
    m_arrays.vertices[offset] = vertex.x;
    m_arrays.vertices[offset + 1] = vertex.y;
    m_arrays.vertices[offset + 2] = vertex.z;
}

void CCGrid3D::reuse() {
    // A call uses up one unit of the count and makes the current shape the rest shape, so the next
    // effect starts from where the last one ended.
    if (m_nReuseGrid > 0 && m_arrays.vertices != nullptr) {
        std::memcpy(m_arrays.originalVertices, m_arrays.vertices, vertexCountFor(m_sGridSize) * 3 * sizeof(GLfloat));
        --m_nReuseGrid;
    }
}

void CCGrid3D::blit() {
    if (m_arrays.vertices == nullptr) {
        return;
    }
    const GLsizei count = static_cast<GLsizei>(columns() * rows());
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    // The arrays are read from client memory at the draw call, so changes by setVertex need no
    // upload. No vertex or index buffer may be bound here, or GL would take these pointers as
    // offsets.
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, m_arrays.vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_arrays.texCoordinates);
    glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, m_arrays.indices);
    ++g_uNumberOfDraws;
}

// ---- CCTiledGrid3D ----

CCTiledGrid3D* CCTiledGrid3D::create(const CCSize& gridSize) {
    return createInitialised<CCTiledGrid3D>([&](CCTiledGrid3D* grid) { return grid->initWithSize(gridSize); });
}

CCTiledGrid3D* CCTiledGrid3D::create(const CCSize& gridSize, CCTexture2D* texture, bool flipped) {
    return createInitialised<CCTiledGrid3D>(
        [&](CCTiledGrid3D* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

CCTiledGrid3D::~CCTiledGrid3D() { m_arrays.release(); }

unsigned long CCTiledGrid3D::vertexCountFor(const CCSize& size) const {
    return static_cast<unsigned long>(size.width) * static_cast<unsigned long>(size.height) * 4;
}

void CCTiledGrid3D::calculateVertexPoints() {
    const unsigned int cols = columns();
    const unsigned int rowCount = rows();
    const unsigned long cells = static_cast<unsigned long>(cols) * rowCount;
    if (!m_arrays.allocate(cells * 4, cells * 6)) {
        return;
    }
    // Counts the cells as x * rows + y, the numbering tileOffset relies on.
    unsigned long cell = 0;
    for (unsigned int x = 0; x < cols; ++x) {
        for (unsigned int y = 0; y < rowCount; ++y, ++cell) {
            const float x1 = x * m_obStep.x;
            const float x2 = x1 + m_obStep.x;
            const float y1 = y * m_obStep.y;
            const float y2 = y1 + m_obStep.y;
            // Same order as the fields of ccQuad3, so a tile can be copied to and from vertices as
            // one block.
            const float corners[4][2] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};
            for (int i = 0; i < 4; ++i) {
                GLfloat* vertex = &m_arrays.vertices[(cell * 4 + i) * 3];
                vertex[0] = corners[i][0];
                vertex[1] = corners[i][1];
                vertex[2] = 0;
                textureCoordinate(corners[i][0], corners[i][1], &m_arrays.texCoordinates[(cell * 4 + i) * 2]);
            }
        }
    }
    for (unsigned long i = 0; i < cells; ++i) {
        // Cell 1 gets 4, 5, 6 and 5, 6, 7. The cast loses nothing, since initWithSize allows at
        // most 65536 vertices. The two triangles wind in opposite directions, so the mesh counts
        // on face culling being off.
        const GLushort base = static_cast<GLushort>(i * 4);
        const GLushort six[6] = {base, static_cast<GLushort>(base + 1), static_cast<GLushort>(base + 2),
                                 static_cast<GLushort>(base + 1), static_cast<GLushort>(base + 2),
                                 static_cast<GLushort>(base + 3)};
        std::memcpy(&m_arrays.indices[i * 6], six, sizeof(six));
    }
    std::memcpy(m_arrays.originalVertices, m_arrays.vertices, cells * sizeof(ccQuad3));
}

long CCTiledGrid3D::tileOffset(const CCPoint& pos) const {
    // The upper bounds are exclusive here, as the cells of a grid 4 wide run from 0 to 3.
    if (m_arrays.vertices == nullptr || !(pos.x >= 0) || !(pos.y >= 0) || pos.x >= m_sGridSize.width ||
        pos.y >= m_sGridSize.height) {
        return -1;
    }
    const long x = static_cast<long>(pos.x);
    const long y = static_cast<long>(pos.y);
    // Twelve floats per tile: with 3 rows, tile (2, 1) starts at (3 * 2 + 1) * 12 = 84.
    return (static_cast<long>(rows()) * x + y) * 4 * 3;
}

ccQuad3 CCTiledGrid3D::tile(const CCPoint& pos) {
    ccQuad3 quad{};
    const long offset = tileOffset(pos);
    if (offset >= 0) {
        std::memcpy(&quad, &m_arrays.vertices[offset], sizeof(quad));
    }
    return quad;
}

ccQuad3 CCTiledGrid3D::originalTile(const CCPoint& pos) {
    ccQuad3 quad{};
    const long offset = tileOffset(pos);
    if (offset >= 0) {
        std::memcpy(&quad, &m_arrays.originalVertices[offset], sizeof(quad));
    }
    return quad;
}

void CCTiledGrid3D::setTile(const CCPoint& pos, const ccQuad3& coords) {
    const long offset = tileOffset(pos);
    if (offset >= 0) {
        // Moves one cell alone; its neighbours have corners of their own, so tiles can come apart.
        std::memcpy(&m_arrays.vertices[offset], &coords, sizeof(coords));
    }
}

void CCTiledGrid3D::reuse() {
    if (m_nReuseGrid > 0 && m_arrays.vertices != nullptr) {
        std::memcpy(m_arrays.originalVertices, m_arrays.vertices,
                    static_cast<unsigned long>(columns()) * rows() * sizeof(ccQuad3));
        --m_nReuseGrid;
    }
}

void CCTiledGrid3D::blit() {
    if (m_arrays.vertices == nullptr) {
        return;
    }
    // Two triangles per cell make six indices, so a 4 x 3 grid draws 72.
    const GLsizei count = static_cast<GLsizei>(columns() * rows());
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, m_arrays.vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_arrays.texCoordinates);
    glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, m_arrays.indices);
    ++g_uNumberOfDraws;
}

}  // namespace stage2d

/*
 * Tests the atlas first as an array of quads in memory and then as something that is drawn.
 * Editing tests mark each quad with a letter and compare the resulting string; drawing tests use
 * coloured squares and read pixels from the target. A draw needs program, projection and blending
 * set beforehand, which a fixture helper does. The later tests cover when vertex data is uploaded
 * again, and how the atlas's GL objects hold up against other drawing and a second context.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/render/CCDrawingPrimitives.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/ccGLStateCache.h"

using namespace stage2d;
using rendertest::RGBA;

namespace {

// Owns the texture for each test. Atlases are made with new and belong to the test that asked for
// them, which releases them at its end.
class TextureAtlasTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        const RGBA white = {255, 255, 255, 255};
        texture_ = new CCTexture2D();
        // One white texel leaves the vertex colours as they are when the two are multiplied, so
        // quads need no texture coordinates.
        texture_->initWithData(&white, kCCTexture2DPixelFormat_RGBA8888, 1, 1, CCSize(1, 1));
    }
    void TearDown() override {
        texture_->release();
        RenderTest::TearDown();
    }

    // A quad told apart by its letter, kept in the top-left corner's x.
    static ccV3F_C4B_T2F_Quad quad(char letter) {
        ccV3F_C4B_T2F_Quad q{};
        q.tl.vertices.x = letter;
        return q;
    }
    static std::string letters(CCTextureAtlas* atlas) {
        std::string s;
        ccV3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (unsigned int i = 0; i < atlas->getTotalQuads(); ++i) {
            // A quad in use that was never written holds zeros and shows up as a '\0' character.
            // Reading through getQuads() also marks the atlas dirty, so a check that it is not
            // dirty has to come first.
            s += static_cast<char>(quads[i].tl.vertices.x);
        }
        return s;
    }
    CCTextureAtlas* atlasWith(const std::string& content, unsigned int capacity = 8) {
        CCTextureAtlas* atlas = new CCTextureAtlas();
        EXPECT_TRUE(atlas->initWithTexture(texture_, capacity));
        for (size_t i = 0; i < content.size(); ++i) {
            ccV3F_C4B_T2F_Quad q = quad(content[i]);
            // Writing at index i raises the number of quads in use to i + 1, so the content
            // decides the count. The empty string leaves an atlas with no quads, and content must
            // not be longer than the capacity.
            atlas->updateQuad(&q, static_cast<unsigned int>(i));
        }
        return atlas;
    }

    // A square of one colour, size points wide, with its lower-left corner at (x, y).
    static ccV3F_C4B_T2F_Quad coloured(float x, float y, float size, ccColor4B color) {
        // Starts from zeros, so z and the texture coordinates stay 0 and only corners and colours
        // are filled in.
        ccV3F_C4B_T2F_Quad q{};
        q.bl.vertices = vertex3(x, y, 0);
        q.br.vertices = vertex3(x + size, y, 0);
        q.tl.vertices = vertex3(x, y + size, 0);
        q.tr.vertices = vertex3(x + size, y + size, 0);
        q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = color;
        return q;
    }
    // What the atlas's owner sets before a draw: program, projection and blending (off).
    static void useColourProgram() {
        rendertest::loadPixelProjection(64, 64);
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
        // The program must be current before its uniforms are set, as GL applies them to the
        // program in use. The projection is loaded earlier so that the matrix sent is the right
        // one.
        program->use();
        program->setUniformsForBuiltins();
        // One and zero make each pixel replace what was there, so the colours read back are
        // exactly those of the vertices.
        ccGLBlendFunc(GL_ONE, GL_ZERO);
    }

    CCTexture2D* texture_ = nullptr;
};

TEST_F(TextureAtlasTest, IndicesFormTwoTrianglesPerQuad) {
    CCTextureAtlas* atlas = atlasWith("", 3);
    // Quad i uses the vertices from 4 * i on, and its two triangles share the edge between the
    // second and third. The indices are there for the full capacity, 3 * 6 = 18, though no quad is
    // in use yet.
    const std::vector<GLushort> expected = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9};
    EXPECT_EQ(std::vector<GLushort>(atlas->getIndices(), atlas->getIndices() + 18), expected);
    EXPECT_EQ(atlas->getTexture(), texture_);
    atlas->release();
}

TEST_F(TextureAtlasTest, EditsRearrangeTheQuads) {
    struct Case {
        const char* name;
        const char* start;
        void (*edit)(CCTextureAtlas*);
        std::string result;
    };
    // The lambdas below must convert to plain function pointers and so cannot capture. Static
    // variables can be used in them without that.
    static ccV3F_C4B_T2F_Quad x = quad('X');
    static ccV3F_C4B_T2F_Quad xy[2] = {quad('X'), quad('Y')};
    // The block move takes two quads from index 3 to index 0, turning ABCDE into DEABC. Expected
    // strings that contain zero characters are given with an explicit length, because a plain
    // literal would end at the first one. An update at index 5 leaves slots 2 to 4 in use but
    // blank.
    const Case cases[] = {
        {"insertQuad", "ABC", [](CCTextureAtlas* a) { a->insertQuad(&x, 1); }, "AXBC"},
        {"insertQuads", "ABC", [](CCTextureAtlas* a) { a->insertQuads(xy, 1, 2); }, "AXYBC"},
        {"insertQuads past the end", "AB", [](CCTextureAtlas* a) { a->insertQuads(xy, 2, 2); }, "ABXY"},
        {"insertQuad beyond the quads in use", "AB", [](CCTextureAtlas* a) { a->insertQuad(&x, 3); },
         std::string("AB\0", 3)},
        {"insertQuadFromIndex down", "ABCDE", [](CCTextureAtlas* a) { a->insertQuadFromIndex(3, 1); }, "ADBCE"},
        {"insertQuadFromIndex up", "ABCDE", [](CCTextureAtlas* a) { a->insertQuadFromIndex(1, 3); }, "ACDBE"},
        {"moveQuads down", "ABCDE", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(3, 1, 1); }, "ADBCE"},
        {"moveQuads up", "ABCDE", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(1, 1, 3); }, "ACDBE"},
        {"moveQuads block", "ABCDE", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(3, 2, 0); }, "DEABC"},
        {"removeQuadsAtIndex", "ABCD", [](CCTextureAtlas* a) { a->removeQuadsAtIndex(1, 2); }, "AD"},
        {"removeQuadAtIndex last", "ABC", [](CCTextureAtlas* a) { a->removeQuadAtIndex(2); }, "AB"},
        {"updateQuad past the end", "AB", [](CCTextureAtlas* a) { a->updateQuad(&x, 5); },
         std::string("AB\0\0\0X", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new atlas with room for 8 quads, so no edit here has to grow it.
        CCTextureAtlas* atlas = atlasWith(c.start);
        c.edit(atlas);
        EXPECT_EQ(letters(atlas), c.result);
        atlas->release();
    }
}

TEST_F(TextureAtlasTest, CapacityStaysWithinSixteenBitIndices) {
    CCTextureAtlas* tooBig = new CCTextureAtlas();
    // Each quad has 4 vertices, so 16,384 quads use all 65,536 values of a 16-bit index. One quad
    // more could not be addressed.
    EXPECT_FALSE(tooBig->initWithTexture(texture_, CCTextureAtlas::kMaxQuads + 1));
    tooBig->release();

    CCTextureAtlas* atlas = atlasWith("ABC", 4);
    EXPECT_FALSE(atlas->resizeCapacity(CCTextureAtlas::kMaxQuads + 1));
    // A refused resize must leave the capacity and the quads as they were.
    EXPECT_EQ(atlas->getCapacity(), 4u);
    EXPECT_EQ(letters(atlas), "ABC");

    ASSERT_TRUE(atlas->resizeCapacity(CCTextureAtlas::kMaxQuads));
    EXPECT_EQ(letters(atlas), "ABC");
    // Fetched after the resize, since growing may move the arrays to new memory.
    const GLushort* indices = atlas->getIndices();
    // First index entry of the last quad. Its vertices start at 16,383 * 4 = 65,532, and the
    // fourth entry adds 3, which gives 65,535.
    const size_t last = (CCTextureAtlas::kMaxQuads - 1) * 6;
    EXPECT_EQ(indices[last + 3], 65535);  // the highest vertex 16-bit indices reach

    ASSERT_TRUE(atlas->resizeCapacity(2));
    // Shrinking below the number of quads in use cuts that number to the new capacity, and the
    // last quad, C, is lost.
    EXPECT_EQ(atlas->getTotalQuads(), 2u);
    EXPECT_EQ(letters(atlas), "AB");
    atlas->release();
}

TEST_F(TextureAtlasTest, DrawUploadsWhatChangedAndCountsOneDraw) {
    CCTextureAtlas* atlas = atlasWith("", 4);
    ccV3F_C4B_T2F_Quad red = coloured(0, 0, 16, ccColor4B{255, 0, 0, 255});
    ccV3F_C4B_T2F_Quad blue = coloured(32, 32, 16, ccColor4B{0, 0, 255, 255});
    atlas->updateQuad(&red, 0);
    atlas->updateQuad(&blue, 1);
    useColourProgram();

    const unsigned int before = g_uNumberOfDraws;
    // Drawing nothing must return early and not count as a draw.
    atlas->drawNumberOfQuads(0);
    EXPECT_EQ(g_uNumberOfDraws, before);
    atlas->drawQuads();
    EXPECT_EQ(g_uNumberOfDraws, before + 1);
    EXPECT_FALSE(atlas->isDirty());
    // The red square covers 0 to 16 from the bottom left, which is rows 48 to 64 counted from the
    // top. The blue one covers rows 16 to 32.
    EXPECT_EQ(pixelFromTop(8, 56), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixelFromTop(40, 24), (RGBA{0, 0, 255, 255}));

    // Writing through getQuads marks the atlas dirty; the next draw shows the change.
    atlas->getQuads()[0].bl.colors = atlas->getQuads()[0].br.colors = atlas->getQuads()[0].tl.colors =
        atlas->getQuads()[0].tr.colors = ccColor4B{0, 255, 0, 255};
    EXPECT_TRUE(atlas->isDirty());
    clearTarget();
    // Draws just the first of the two quads in use, so the place of the blue one has to stay
    // clear.
    atlas->drawNumberOfQuads(1);
    EXPECT_EQ(pixelFromTop(8, 56), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(pixelFromTop(40, 24), (RGBA{0, 0, 0, 0}));

    // The last upload held one quad; drawing both must not read past it.
    clearTarget();
    // No quad has changed since the last draw, so the dirty flag alone does not tell that the blue
    // quad is missing from the buffer.
    atlas->drawQuads();
    EXPECT_EQ(pixelFromTop(8, 56), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(pixelFromTop(40, 24), (RGBA{0, 0, 255, 255}));

    // Back in the foreground the GL objects are made again from the quads in memory.
    CCNotificationCenter::sharedNotificationCenter()->postNotification("event_come_to_foreground");
    EXPECT_TRUE(atlas->isDirty());
    // Cleared so that pixels from the draw before cannot pass for a successful one.
    clearTarget();
    atlas->drawQuads();
    EXPECT_EQ(pixelFromTop(8, 56), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(pixelFromTop(40, 24), (RGBA{0, 0, 255, 255}));
    atlas->release();
}

TEST_F(TextureAtlasTest, ClientMemoryDrawsInBetweenLeaveTheAtlasArraysAlone) {
    CCTextureAtlas* atlas = atlasWith("", 1);
    ccV3F_C4B_T2F_Quad red = coloured(0, 0, 16, ccColor4B{255, 0, 0, 255});
    atlas->updateQuad(&red, 0);
    useColourProgram();
    atlas->drawQuads();

    // A primitive points attribute 0 at client memory; the atlas's own arrays must not take that pointer.
    ccDrawSolidRect(CCPoint(32, 32), CCPoint(48, 48), ccColor4F{0, 1, 0, 1});
    EXPECT_EQ(pixelFromTop(40, 24), (RGBA{0, 255, 0, 255}));

    clearTarget();
    // Set again because the primitive may have left a different program or blend function in use.
    useColourProgram();
    // The quads are unchanged, so this draw depends on the array settings kept from the first one.
    atlas->drawQuads();
    EXPECT_EQ(pixelFromTop(8, 56), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixelFromTop(40, 24), (RGBA{0, 0, 0, 0}));
    atlas->release();
}

TEST_F(TextureAtlasTest, AnAtlasBuiltWhileAnotherContextIsCurrentDrawsInTheContextThatDrawsIt) {
    // Vertex array objects are never shared between contexts: the atlas's own must come from the context
    // that draws it, whichever one was current while the atlas was built or grew.
    glkit::HeadlessContext other;
    ASSERT_TRUE(other.create() && other.makeCurrent()) << other.error();
    // Built while the second context is current, so any vertex array object made at this point
    // would belong to the wrong one.
    CCTextureAtlas* atlas = new CCTextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(texture_, 1));
    ccV3F_C4B_T2F_Quad red = coloured(0, 0, 16, ccColor4B{255, 0, 0, 255});
    atlas->updateQuad(&red, 0);

    ASSERT_TRUE(context().makeCurrent());
    target().bind();
    useColourProgram();
    atlas->drawQuads();
    EXPECT_EQ(pixelFromTop(8, 56), (RGBA{255, 0, 0, 255}));

    // Grown elsewhere again: the second quad needs indices the first draw's index buffer did not hold.
    ASSERT_TRUE(other.makeCurrent());
    ASSERT_TRUE(atlas->resizeCapacity(2));
    ccV3F_C4B_T2F_Quad blue = coloured(32, 32, 16, ccColor4B{0, 0, 255, 255});
    atlas->updateQuad(&blue, 1);
    ASSERT_TRUE(context().makeCurrent());
    clearTarget();
    // Program, uniforms and blending are still in place from the first draw, because GL keeps the
    // current program for each context.
    atlas->drawQuads();
    EXPECT_EQ(pixelFromTop(8, 56), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixelFromTop(40, 24), (RGBA{0, 0, 255, 255}));
    atlas->release();
    other.destroy();
    // The fixture releases its texture after the test, so its own context has to be current again
    // by then.
    ASSERT_TRUE(context().makeCurrent());
}

}  // namespace

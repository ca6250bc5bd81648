/*
 * Builds PVR files byte by byte, with either header version and optionally packed as ccz or gzip,
 * and checks what the texture classes make of them. The bytes go through the temporary folder to
 * loadAndDraw(), which uploads and draws the file so that one pixel can be compared with the
 * expected colour. Damaged files must give null there and through the cache. The last test looks
 * at the GL state around a load. The fixture keeps the loaded textures and releases them before
 * the base class is torn down.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RenderFiles.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTexturePVR.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"

using namespace stage2d;
using rendertest::RGBA;

namespace {

using Bytes = std::string;

// Puts the lowest byte first whatever the byte order of the host: 52 is written as 34 00 00 00 in
// hex.
void le32(Bytes* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A version-2 file: header, then the pixel data (dataLength may differ from what follows, for damage).
Bytes pvr2(uint32_t width, uint32_t height, uint32_t pixelType, const Bytes& data, uint32_t dataLength,
           uint32_t alphaMask = 0xFF) {
    Bytes out;
    // Eleven words take 44 bytes, so the tag that follows sits at offset 44, where a later test
    // damages it. With the tag and one more word the header has the 52 bytes that its first word
    // states. Height goes before width.
    for (uint32_t v : {52u, height, width, 0u, pixelType, dataLength, 32u, 0u, 0u, 0u, alphaMask}) le32(&out, v);
    out += "PVR!";
    le32(&out, 1);
    return out + data;
}

// A version-3 file, whose header also has 52 bytes: 4 + 4 + 8 + 9 x 4. The 64-bit format goes out
// low half first. metadataLength is passed apart from the metadata so that a header can claim more
// than really follows.
Bytes pvr3(uint32_t width, uint32_t height, uint64_t format, uint32_t mipmaps, const Bytes& metadata,
           const Bytes& data, uint32_t metadataLength) {
    Bytes out("PVR\x03", 4);
    le32(&out, 0);
    le32(&out, static_cast<uint32_t>(format));
    le32(&out, static_cast<uint32_t>(format >> 32));
    for (uint32_t v : {0u, 0u, height, width, 1u, 1u, 1u, mipmaps, metadataLength}) le32(&out, v);
    return out + metadata + data;
}

Bytes repeat(const Bytes& pixel, size_t count) {
    Bytes out;
    for (size_t i = 0; i < count; ++i) out += pixel;
    return out;
}

// Low byte first, so 0xF00F is stored as 0F F0.
Bytes word(uint16_t w) { return Bytes{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }

// Packs the data as a 12-byte start, the unpacked length with its highest byte first, and a zlib
// stream. compressBound() gives the worst-case size; compress() then sets size to the bytes really
// used, and the buffer is cut to that.
Bytes ccz(const Bytes& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(plain.data()),
             static_cast<uLong>(plain.size()));
    packed.resize(size);
    // The explicit length is needed because the literal contains zero bytes, at which a plain C
    // string would end.
    Bytes out("CCZ!\0\0\0\2\0\0\0\0", 12);
    const uint32_t len = static_cast<uint32_t>(plain.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((len >> shift) & 0xFF));
    return out + packed;
}

void writeGzip(const std::string& path, const Bytes& plain) {
    gzFile file = gzopen(path.c_str(), "wb");
    gzwrite(file, plain.data(), static_cast<unsigned>(plain.size()));
    // Closing flushes what zlib still buffers, so the file is complete only after this call.
    gzclose(file);
}

class TexturePVRTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        rendertest::loadPixelProjection(64, 64);
    }
    // Loads the file as a texture and draws it 1:1 at the bottom left, blending off; null when refused.
    CCTexture2D* loadAndDraw(const std::string& path) {
        CCTexture2D* texture = new CCTexture2D();
        if (!texture->initWithPVRFile(path.c_str())) {
            delete texture;
            return nullptr;
        }
        // From here on TearDown releases the texture. A refused one was deleted above and never
        // enters the list, so none is freed twice.
        textures.push_back(texture);
        // Wipes the drawing of the previous case, which lies at the same place and could pass for
        // this one.
        clearTarget();
        // The texel replaces the target pixel, alpha included, so an A8 texel of 200 reads back as
        // {0, 0, 0, 200}.
        ccGLBlendFunc(GL_ONE, GL_ZERO);
        texture->drawAtPoint(CCPointZero);
        return texture;
    }
    // Row 62 from the top of 64 is row 1 from the bottom, so the pixel lies inside a 4 x 4 texture
    // drawn at the origin.
    RGBA drawnPixel() { return pixelFromTop(1, 62); }
    void TearDown() override {
        for (CCTexture2D* texture : textures) texture->release();
        RenderTest::TearDown();
    }
    TempFolder folder;
    std::vector<CCTexture2D*> textures;
};

TEST_F(TexturePVRTest, EachFormatDrawsItsPixels) {
    const Bytes red8888("\xff\x00\x00\xff", 4);
    // The expected pixels follow from the data. 0xF00F has red and alpha at 15, the 4-bit maximum,
    // so both become 255; 0x07E0 has just the six green bits set; 0xc8 is 200 and 0x64 is 100. The
    // version-2 data lengths are 16 pixels times the pixel size: 64, 32 or 16.
    struct Case {
        const char* name;
        Bytes file;
        CCTexture2DPixelFormat format;
        RGBA pixel;
    } cases[] = {
        {"rgba8888.pvr", pvr2(4, 4, 0x12, repeat(red8888, 16), 64), kCCTexture2DPixelFormat_RGBA8888,
         {255, 0, 0, 255}},
        {"rgba4444.pvr", pvr2(4, 4, 0x10, repeat(word(0xF00F), 16), 32), kCCTexture2DPixelFormat_RGBA4444,
         {255, 0, 0, 255}},
        {"rgb565.pvr", pvr3(4, 4, 0x0005060500626772ull, 1, "", repeat(word(0x07E0), 16), 0),
         kCCTexture2DPixelFormat_RGB565, {0, 255, 0, 255}},
        {"a8.pvr", pvr3(4, 4, 0x0000000800000061ull, 1, "", Bytes(16, '\xc8'), 0), kCCTexture2DPixelFormat_A8,
         {0, 0, 0, 200}},
        {"i8.pvr", pvr2(4, 4, 0x16, Bytes(16, '\x64'), 16, 0), kCCTexture2DPixelFormat_I8, {100, 100, 100, 255}},
        {"ai88.pvr", pvr2(4, 4, 0x17, repeat(Bytes("\x64\xc8", 2), 16), 32), kCCTexture2DPixelFormat_AI88,
         {100, 100, 100, 200}},
        // Level 0 begins after 12 bytes of metadata.
        {"meta.pvr", pvr3(4, 4, 0x0808080861626772ull, 1, Bytes(12, '\x7f'), repeat(Bytes("\x00\x00\xff\xff", 4), 16), 12),
         kCCTexture2DPixelFormat_RGBA8888, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCTexture2D* texture = loadAndDraw(folder.write(c.name, c.file));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        EXPECT_EQ(texture->getPixelsWide(), 4u);
        EXPECT_EQ(drawnPixel(), c.pixel);
    }
}

TEST_F(TexturePVRTest, MipmapsContainersAndTheCache) {
    // 4 x 4 with 64 + 16 + 16 bytes: three levels, the 2 x 2 and the 1 x 1 each stored as 2 x 2.
    const Bytes levels = repeat(Bytes("\xff\x00\x00\xff", 4), 16) + Bytes(32, '\x10');
    // No level count is passed, so the three levels must follow from the 96 bytes. The smaller
    // levels hold 0x10 bytes, so a draw that used one of them would not read back as red.
    const Bytes file = pvr2(4, 4, 0x12, levels, 96);
    CCTexturePVR* pvr = CCTexturePVR::create(folder.write("mip.pvr", file).c_str());
    ASSERT_NE(pvr, nullptr);
    EXPECT_EQ(pvr->getNumberOfMipmaps(), 3u);
    CCTexture2D* texture = loadAndDraw(folder.path() + "/mip.pvr");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->hasMipmaps());
    GLint minFilter = 0;
    // The query below reads the texture bound to the active unit, so this one has to be bound
    // first.
    ccGLBindTexture2D(texture->getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);

    // The upper-case ending also checks that the container is recognised whatever the case of its
    // name.
    folder.write("image.PVR.CCZ", ccz(file));
    writeGzip(folder.path() + "/image.pvr.gz", file);
    for (const char* name : {"image.PVR.CCZ", "image.pvr.gz"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(loadAndDraw(folder.path() + "/" + name), nullptr);
        EXPECT_EQ(drawnPixel(), (RGBA{255, 0, 0, 255}));
    }

    // No data: no levels, nothing uploaded.
    CCTexturePVR* empty = CCTexturePVR::create(folder.write("empty.pvr", pvr2(4, 4, 0x12, "", 0)).c_str());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getNumberOfMipmaps(), 0u);
    EXPECT_EQ(empty->getName(), 0u);

    // The cache keys PVR files by the name as given.
    CCTexture2D* cached = CCTextureCache::sharedTextureCache()->addImage((folder.path() + "/mip.pvr").c_str());
    ASSERT_NE(cached, nullptr);
    // Both calls must meet in one entry, or the file would be loaded twice.
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->addPVRImage((folder.path() + "/mip.pvr").c_str()), cached);
}

TEST_F(TexturePVRTest, DamagedFilesAreRefusedWithoutHanging) {
    const Bytes red = repeat(Bytes("\xff\x00\x00\xff", 4), 16);
    const Bytes seventeenLevels = Bytes(16 * 17, '\x01');  // 1 x 1 levels of 16 bytes each
    Bytes badTag = pvr2(4, 4, 0x12, red, 64);
    badTag[44] = 'X';
    // Most cases differ from a good file in one respect. v2-data-past-end states 64 bytes but has
    // 40; v2-level-short states its 40 honestly, but a 4 x 4 level needs 64. Two cases test for
    // overflow: 0xFFFFFFF0 + 52 wraps to 36 in 32 bits and would look in range, and 65536 x 65536
    // wraps to 0. The ccz case announces 64 bytes, but its content is no zlib stream.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"short", Bytes("PVR!", 4)},
        {"tag", badTag},
        {"pvrtc", pvr2(4, 4, 0x18, red, 64)},
        {"v2-data-past-end", pvr2(4, 4, 0x12, red.substr(0, 40), 64)},
        {"v2-level-short", pvr2(4, 4, 0x12, red.substr(0, 40), 40)},
        {"v2-too-many-levels", pvr2(1, 1, 0x12, seventeenLevels, static_cast<uint32_t>(seventeenLevels.size()))},
        {"v2-side-too-large", pvr2(1u << 20, 1, 0x12, red, 64)},
        {"v3-too-many-levels", pvr3(1, 1, 0x0808080861626772ull, 17, "", seventeenLevels, 0)},
        {"v3-metadata-past-end", pvr3(4, 4, 0x0808080861626772ull, 1, "", red, 0xFFFFFFF0u)},
        {"v3-level-short", pvr3(4, 4, 0x0808080861626772ull, 1, "", red.substr(0, 60), 0)},
        {"v3-huge", pvr3(65536, 65536, 0x0808080861626772ull, 1, "", red, 0)},
        {"v3-unknown-format", pvr3(4, 4, 0x0102030405060708ull, 1, "", red, 0)},
        {"ccz-damaged", Bytes("CCZ!\0\0\0\2\0\0\0\0\0\0\0\x40garbage", 23)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first letter of the case name picks the ending, so a new case whose name begins with
        // c is written as .pvr.ccz.
        const std::string path = folder.write(std::string(c.name) + (c.name[0] == 'c' ? ".pvr.ccz" : ".pvr"), c.file);
        EXPECT_EQ(loadAndDraw(path), nullptr);
        EXPECT_EQ(CCTextureCache::sharedTextureCache()->addImage(path.c_str()), nullptr);
    }
}

TEST_F(TexturePVRTest, OtherTexturesStillDrawAfterAPVRLoadAndOldGLErrorsDoNotCount) {
    std::vector<RGBA> green(16, RGBA{0, 255, 0, 255});
    CCTexture2D* plain = new CCTexture2D();
    plain->initWithData(green.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
    textures.push_back(plain);
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    plain->drawAtPoint(CCPointZero);  // the state cache now holds plain's name

    glEnable(0xFFFF);  // leaves GL_INVALID_ENUM behind
    const std::string path = folder.write("red.pvr", pvr2(4, 4, 0x12, repeat(Bytes("\xff\x00\x00\xff", 4), 16), 64));
    CCTexture2D* pvr = new CCTexture2D();
    // The pending error was raised before this load, which must not take it for a failure of its
    // own.
    ASSERT_TRUE(pvr->initWithPVRFile(path.c_str()));
    textures.push_back(pvr);
    clearTarget();
    // If the load had changed the binding behind the state cache's back, the cache would skip
    // binding plain again and this draw would come out red.
    plain->drawAtPoint(CCPointZero);
    EXPECT_EQ(drawnPixel(), (RGBA{0, 255, 0, 255}));
}

}  // namespace

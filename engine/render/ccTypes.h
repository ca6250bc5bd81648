// Colour, vertex and quad records of the engine and the small enumerations shared by textures and labels.
// The records are read by GL straight from memory, so their layout is fixed byte for byte.
#ifndef QUELLANE_ENGINE_RENDER_CCTYPES_H
#define QUELLANE_ENGINE_RENDER_CCTYPES_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace stage2d {

struct _ccColor3B {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};
typedef _ccColor3B ccColor3B;

struct _ccColor4B {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};
typedef _ccColor4B ccColor4B;

struct _ccColor4F {
    float r;
    float g;
    float b;
    float a;
};
typedef _ccColor4F ccColor4F;

struct _ccVertex2F {
    float x;
    float y;
};
typedef _ccVertex2F ccVertex2F;

struct _ccVertex3F {
    float x;
    float y;
    float z;
};
typedef _ccVertex3F ccVertex3F;

struct _ccTex2F {
    float u;
    float v;
};
typedef _ccTex2F ccTex2F;

struct _ccV2F_C4B_T2F {
    _ccVertex2F vertices;
    _ccColor4B colors;
    _ccTex2F texCoords;
};
typedef _ccV2F_C4B_T2F ccV2F_C4B_T2F;

struct _ccV3F_C4B_T2F {
    _ccVertex3F vertices;
    _ccColor4B colors;
    _ccTex2F texCoords;
};
typedef _ccV3F_C4B_T2F ccV3F_C4B_T2F;

// Corners in the order GL draws them as a strip: top left, bottom left, top right, bottom right.
struct _ccV3F_C4B_T2F_Quad {
    _ccV3F_C4B_T2F tl;
    _ccV3F_C4B_T2F bl;
    _ccV3F_C4B_T2F tr;
    _ccV3F_C4B_T2F br;
};
typedef _ccV3F_C4B_T2F_Quad ccV3F_C4B_T2F_Quad;

// Source and destination GL blend factors, in that order.
struct _ccBlendFunc {
    uint32_t src;
    uint32_t dst;
};
typedef _ccBlendFunc ccBlendFunc;

static_assert(sizeof(_ccColor3B) == 3, "GL reads _ccColor3B as 3 bytes");
static_assert(sizeof(_ccColor4B) == 4, "GL reads _ccColor4B as 4 bytes");
static_assert(sizeof(_ccColor4F) == 16, "GL reads _ccColor4F as 16 bytes");
static_assert(sizeof(_ccVertex2F) == 8, "GL reads _ccVertex2F as 8 bytes");
static_assert(sizeof(_ccVertex3F) == 12, "GL reads _ccVertex3F as 12 bytes");
static_assert(sizeof(_ccTex2F) == 8, "GL reads _ccTex2F as 8 bytes");
static_assert(sizeof(_ccV2F_C4B_T2F) == 20, "vertex record of 20 bytes");
static_assert(offsetof(_ccV2F_C4B_T2F, colors) == 8 && offsetof(_ccV2F_C4B_T2F, texCoords) == 12,
              "vertex record offsets");
static_assert(sizeof(_ccV3F_C4B_T2F) == 24, "vertex record of 24 bytes");
static_assert(offsetof(_ccV3F_C4B_T2F, colors) == 12 && offsetof(_ccV3F_C4B_T2F, texCoords) == 16,
              "vertex record offsets");
static_assert(sizeof(_ccV3F_C4B_T2F_Quad) == 96, "quad of four 24-byte vertices");
static_assert(offsetof(_ccV3F_C4B_T2F_Quad, bl) == 24 && offsetof(_ccV3F_C4B_T2F_Quad, tr) == 48 &&
                  offsetof(_ccV3F_C4B_T2F_Quad, br) == 72,
              "quad corner offsets");
static_assert(sizeof(_ccBlendFunc) == 8 && offsetof(_ccBlendFunc, dst) == 4, "blend function of two 32-bit factors");
static_assert(std::is_standard_layout<_ccV3F_C4B_T2F_Quad>::value &&
                  std::is_trivially_copyable<_ccV3F_C4B_T2F_Quad>::value,
              "quads are moved as raw bytes and read by GL at fixed offsets");

// Horizontal alignment of label text.
enum CCTextAlignment {
    kCCTextAlignmentLeft = 0,
    kCCTextAlignmentCenter = 1,
    kCCTextAlignmentRight = 2,
};

// Vertical alignment of label text.
enum CCVerticalTextAlignment {
    kCCVerticalTextAlignmentTop = 0,
    kCCVerticalTextAlignmentCenter = 1,
    kCCVerticalTextAlignmentBottom = 2,
};

// Record makers.
inline _ccColor3B ccc3(uint8_t r, uint8_t g, uint8_t b) { return _ccColor3B{r, g, b}; }
inline _ccColor4B ccc4(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return _ccColor4B{r, g, b, a}; }
inline _ccColor4F ccc4f(float r, float g, float b, float a) { return _ccColor4F{r, g, b, a}; }
inline _ccTex2F tex2(float u, float v) { return _ccTex2F{u, v}; }
inline _ccVertex2F vertex2(float x, float y) { return _ccVertex2F{x, y}; }
inline _ccVertex3F vertex3(float x, float y, float z) { return _ccVertex3F{x, y, z}; }

// Colour conversions: bytes map to [0, 1] by dividing by 255; floats back to bytes by scaling and truncating.
inline _ccColor4F ccc4FFromccc3B(_ccColor3B c) { return _ccColor4F{c.r / 255.f, c.g / 255.f, c.b / 255.f, 1.f}; }
inline _ccColor4F ccc4FFromccc4B(_ccColor4B c) {
    return _ccColor4F{c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
}
inline _ccColor4B ccc4BFromccc4F(_ccColor4F c) {
    return _ccColor4B{static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255),
                      static_cast<uint8_t>(c.b * 255), static_cast<uint8_t>(c.a * 255)};
}
inline bool ccc4FEqual(_ccColor4F a, _ccColor4F b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
inline bool ccc3BEqual(_ccColor3B a, _ccColor3B b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The engine's colour constants.
static const _ccColor3B ccWHITE = {255, 255, 255};
static const _ccColor3B ccYELLOW = {255, 255, 0};
static const _ccColor3B ccBLUE = {0, 0, 255};
static const _ccColor3B ccGREEN = {0, 255, 0};
static const _ccColor3B ccRED = {255, 0, 0};
static const _ccColor3B ccMAGENTA = {255, 0, 255};
static const _ccColor3B ccBLACK = {0, 0, 0};
static const _ccColor3B ccORANGE = {255, 127, 0};
static const _ccColor3B ccGRAY = {166, 166, 166};

// Blend factors for premultiplied content (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) and for straight alpha
// (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); (GL_ONE, GL_ZERO) turns blending off.
static const _ccBlendFunc kCCBlendFuncPremultiplied = {1, 0x0303};
static const _ccBlendFunc kCCBlendFuncStraightAlpha = {0x0302, 0x0303};
static const _ccBlendFunc kCCBlendFuncDisable = {1, 0};

// Index of a sprite that belongs to no batch node.
static const unsigned int kSpriteIndexNotInAtlas = 0xFFFFFFFFu;

// GL draw calls since the statistics display last reset it; every drawing routine adds 1 per draw call.
extern unsigned int g_uNumberOfDraws;

}  // namespace stage2d

#endif

/*
 * Turns a PVR file into a GL texture. initWithContentsOfFile drives the steps: the bytes are read
 * and inflated if needed, the version 2 parser is tried and then the version 3 one, and
 * createGLTexture uploads the result. Each parser checks the header, picks a row of kPVRFormats
 * and has walkLevels record the mipmap levels as pointers into the file buffer, so the upload must
 * come before that buffer goes. A failed load releases the object, which therefore has to be
 * created with new.
 */
#include "engine/render/CCTexturePVR.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/CCFileUtils.h"
#include "engine/platform/ZipUtils.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCConfiguration.h"

namespace stage2d {

namespace {

// Values index kPVRFormats, so the two must keep the same order. kRowCount stays last because it
// sizes all three tables.
enum PVRRow { kBGRA8888, kRGBA8888, kRGBA4444, kRGBA5551, kRGB565, kRGB888, kA8, kI8, kAI88, kRowCount };

// Columns follow ccPVRTexturePixelFormatInfo. The alpha flag is used by version 3 files only;
// version 2 files state it in their header. The first row differs from the second just in the
// order of the source channels, and bgraRefused singles it out by its address.
const ccPVRTexturePixelFormatInfo kPVRFormats[kRowCount] = {
    {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true, kCCTexture2DPixelFormat_RGBA4444},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true, kCCTexture2DPixelFormat_RGB5A1},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false, kCCTexture2DPixelFormat_RGB565},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false, kCCTexture2DPixelFormat_RGB888},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_A8},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_I8},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true, kCCTexture2DPixelFormat_AI88},
};

struct FormatCode {
    uint64_t code;
    PVRRow row;
};

const FormatCode kV2Formats[kRowCount] = {
    {0x1A, kBGRA8888}, {0x12, kRGBA8888}, {0x10, kRGBA4444}, {0x11, kRGBA5551}, {0x13, kRGB565},
    {0x15, kRGB888},   {0x1B, kA8},       {0x16, kI8},       {0x17, kAI88},
};

const FormatCode kV3Formats[kRowCount] = {
    {0x0808080861726762ull, kBGRA8888}, {0x0808080861626772ull, kRGBA8888}, {0x0404040461626772ull, kRGBA4444},
    {0x0105050561626772ull, kRGBA5551}, {0x0005060500626772ull, kRGB565},   {0x0008080800626772ull, kRGB888},
    {0x0000000800000061ull, kA8},       {0x000000080000006Cull, kI8},       {0x000008080000616Cull, kAI88},
};

// Serves both versions: the highest field read from either header is the 32-bit word at byte 48,
// which ends at byte 52. Once the length is checked against this, no header read goes past the
// data.
const unsigned int kHeaderSize = 52;

// Built byte by byte, so it works at any alignment and on any host byte order: 34 00 00 00 in hex
// gives 52. Each byte is widened before its shift, because shifting a promoted int by 24 could run
// into the sign bit.
uint32_t readLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

const ccPVRTexturePixelFormatInfo* findFormat(const FormatCode (&table)[kRowCount], uint64_t code) {
    for (const FormatCode& entry : table) {
        if (entry.code == code) {
            return &kPVRFormats[entry.row];
        }
    }
    return nullptr;
}

bool sidesWithinGL(uint32_t width, uint32_t height) {
    const int maxSize = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    // A limit of zero or less counts as unknown and lets any size through. With a limit of 4096,
    // 4096 x 4096 passes and 4096 x 4097 does not.
    return maxSize <= 0 || (width <= static_cast<uint32_t>(maxSize) && height <= static_cast<uint32_t>(maxSize));
}

bool bgraRefused(const ccPVRTexturePixelFormatInfo* info) {
    return info == &kPVRFormats[kBGRA8888] && !CCConfiguration::sharedConfiguration()->supportsBGRA8888();
}

std::string lowerCaseFileName(const char* path) {
    std::string name = path;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// The file's bytes, inflated when its name says it is in a container; false on an inflation error.
bool readPVRFile(const char* path, std::vector<unsigned char>* out) {
    const std::string name = lowerCaseFileName(path);
    unsigned char* data = nullptr;
    // Containers are recognised by name, and ".ccz" wins when a name holds both extensions.
    if (name.find(".ccz") != std::string::npos || name.find(".gz") != std::string::npos) {
        const int length = name.find(".ccz") != std::string::npos ? ZipUtils::ccInflateCCZFile(path, &data)
                                                                  : ZipUtils::ccInflateGZipFile(path, &data);
        if (length < 0) {
            free(data);
            return false;
        }
        out->assign(data, data + length);
        // The two sources allocate differently: inflated data goes back with free, data from
        // getFileData with delete[]. Swapping them is undefined behaviour.
        free(data);
        return true;
    }
    unsigned long size = 0;
    data = CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
    // A plain file that cannot be read still returns true, with out left empty. The parsers then
    // refuse it, since 0 bytes are fewer than a header.
    if (data != nullptr) {
        out->assign(data, data + size);
    }
    delete[] data;
    return true;
}

}  // namespace

CCTexturePVR::CCTexturePVR() = default;

CCTexturePVR::~CCTexturePVR() {
    // With the retain flag set, the GL name outlives this object and whoever took it must delete
    // it.
    if (m_uName != 0 && !m_bRetainName) {
        ccGLDeleteTexture(m_uName);
    }
}

CCTexturePVR* CCTexturePVR::create(const char* path) {
    CCTexturePVR* pvr = new CCTexturePVR();
    // No release here on failure: initWithContentsOfFile has already dropped the creating
    // reference, and a second release would hit a dead object.
    if (!pvr->initWithContentsOfFile(path)) {
        return nullptr;
    }
    pvr->autorelease();
    return pvr;
}

void CCTexturePVR::reset() {
    m_uNumberOfMipmaps = 0;
    m_uWidth = m_uHeight = 0;
    m_bHasAlpha = m_bHasPremultipliedAlpha = m_bForcePremultipliedAlpha = m_bRetainName = false;
    m_pPixelFormatInfo = nullptr;
}

bool CCTexturePVR::initWithContentsOfFile(const char* path) {
    std::vector<unsigned char> data;
    if (path == nullptr || !readPVRFile(path, &data)) {
        release();
        return false;
    }
    reset();
    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
    }
    // The parsers take a 32-bit length, so a larger file is clamped rather than wrapped to a small
    // number.
    const unsigned int len = data.size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(data.size());
    const bool parsed = unpackPVRv2Data(data.data(), len) || unpackPVRv3Data(data.data(), len);
    const bool loaded = parsed && createGLTexture();
    // The levels point into the file data, which goes now.
    std::fill(std::begin(m_asMipmaps), std::end(m_asMipmaps), ccPVRMipmap{nullptr, 0});
    if (!loaded) {
        release();
        return false;
    }
    return true;
}

bool CCTexturePVR::walkLevels(const unsigned char* data, uint64_t offset, uint64_t available, int levels) {
    const uint64_t bpp = m_pPixelFormatInfo->bpp;
    uint64_t width = m_uWidth;
    uint64_t height = m_uHeight;
    uint64_t used = 0;
    m_uNumberOfMipmaps = 0;
    // With levels negative, the byte count decides: 8 x 8 at 16 bits takes 128 bytes, 4 x 4 takes
    // 32 and 2 x 2 takes 8, so 168 available bytes give three levels. With a fixed count, levels
    // past the end of the data are still recorded, with length 0, and createGLTexture refuses
    // them.
    for (int level = 0; levels < 0 ? used < available : level < levels; ++level) {
        // Checked before the write: a 17th level would land outside m_asMipmaps.
        if (m_uNumberOfMipmaps == kMaxMipmaps) {
            return false;
        }
        const uint64_t size = std::max<uint64_t>(width, 2) * std::max<uint64_t>(height, 2) * bpp / 8;
        // The last level may be cut short here. It is kept with its true length, and the upload
        // decides whether that is enough.
        const uint64_t length = std::min(size, available - used);
        m_asMipmaps[m_uNumberOfMipmaps].address = data + offset + used;
        m_asMipmaps[m_uNumberOfMipmaps].len = static_cast<unsigned int>(length);
        ++m_uNumberOfMipmaps;
        used += length;
        width = std::max<uint64_t>(width / 2, 1);
        height = std::max<uint64_t>(height / 2, 1);
    }
    return true;
}

bool CCTexturePVR::unpackPVRv2Data(const unsigned char* data, unsigned int len) {
    if (data == nullptr || len < kHeaderSize || std::memcmp(data + 44, "PVR!", 4) != 0) {
        return false;
    }
    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    const uint32_t flags = readLE32(data + 16);
    const uint32_t dataLength = readLE32(data + 20);
    // Without support for other sizes, both sides must be powers of two: ccNextPOT leaves 256
    // alone but changes 300.
    if (!CCConfiguration::sharedConfiguration()->supportsNPOT() &&
        (ccNextPOT(width) != width || ccNextPOT(height) != height)) {
        return false;
    }
    // Just the low byte of the flags word selects the format; the higher bits are ignored here.
    const ccPVRTexturePixelFormatInfo* info = findFormat(kV2Formats, flags & 0xFF);
    if (info == nullptr || !sidesWithinGL(width, height)) {
        return false;
    }
    m_pPixelFormatInfo = info;
    m_eFormat = info->ccPixelFormat;
    m_uWidth = width;
    m_uHeight = height;
    m_bHasAlpha = readLE32(data + 40) != 0;
    if (dataLength > 0 && bgraRefused(info)) {
        return false;
    }
    // A data length beyond the file counts only what the file holds, so every level has bytes.
    const uint64_t available = std::min<uint64_t>(dataLength, len - kHeaderSize);
    return walkLevels(data, kHeaderSize, available, -1);
}

bool CCTexturePVR::unpackPVRv3Data(const unsigned char* data, unsigned int len) {
    if (data == nullptr || len < kHeaderSize) {
        return false;
    }
    const unsigned char version[4] = {0x50, 0x56, 0x52, 0x03};
    if (std::memcmp(data, version, 4) != 0) {
        return false;
    }
    // The format code is 64 bits wide, stored as two words with the low one first.
    const uint64_t code = static_cast<uint64_t>(readLE32(data + 8)) | static_cast<uint64_t>(readLE32(data + 12)) << 32;
    const ccPVRTexturePixelFormatInfo* info = findFormat(kV3Formats, code);
    if (info == nullptr) {
        return false;
    }
    const uint32_t flags = readLE32(data + 4);
    const uint32_t height = readLE32(data + 24);
    const uint32_t width = readLE32(data + 28);
    const uint32_t mipmaps = readLE32(data + 44);
    // Pixel data starts after the header and a metadata block of the stated size: 15 bytes of
    // metadata give offset 67. The sum is done in 64 bits, so a huge size cannot wrap round and
    // slip under the check against len.
    const uint64_t offset = static_cast<uint64_t>(kHeaderSize) + readLE32(data + 48);
    if (mipmaps > kMaxMipmaps || offset > len || !sidesWithinGL(width, height)) {
        return false;
    }
    m_pPixelFormatInfo = info;
    m_bHasAlpha = info->alpha;
    m_eFormat = info->ccPixelFormat;
    // Set for version 3 only, whose flags word says whether the colours are premultiplied. For
    // version 2 both premultiplied flags keep the false that reset gave them.
    m_bForcePremultipliedAlpha = true;
    m_bHasPremultipliedAlpha = (flags & 2) != 0;
    m_uWidth = width;
    m_uHeight = height;
    if (mipmaps > 0 && bgraRefused(info)) {
        return false;
    }
    return walkLevels(data, offset, len - offset, static_cast<int>(mipmaps));
}

bool CCTexturePVR::createGLTexture() {
    // A file without levels counts as loaded but makes no GL texture, so getName gives 0 on a
    // freshly loaded object.
    if (m_uNumberOfMipmaps == 0) {
        return true;
    }
    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
    }
    // Errors left by earlier code must not be taken for an upload failure.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
    // Rows in the file have no padding. At 24 bits a row of 3 pixels is 9 bytes, while GL's
    // default alignment of 4 would step 12 and skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &m_uName);
    ccGLBindTexture2D(m_uName);
    // A single level must not get a mipmap filter: GL would treat the texture as incomplete and
    // not sample its pixels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_uNumberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    uint64_t width = m_uWidth;
    uint64_t height = m_uHeight;
    for (unsigned int level = 0; level < m_uNumberOfMipmaps; ++level) {
        // GL reads width x height pixels, tightly packed: a shorter level would be read past its end.
        const uint64_t needed = width * height * m_pPixelFormatInfo->bpp / 8;
        // The early returns leave m_uName set. The destructor deletes the partly filled texture
        // once the failed load releases the object.
        if (m_asMipmaps[level].len < needed) {
            return false;
        }
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(m_pPixelFormatInfo->internalFormat),
                     static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, m_pPixelFormatInfo->format,
                     m_pPixelFormatInfo->type, m_asMipmaps[level].address);
        if (glGetError() != GL_NO_ERROR) {
            return false;
        }
        // Halves the sides exactly as walkLevels does, with 1 as the floor: 8 x 2 is followed by 4
        // x 1 and 2 x 1. The two must stay in step, or lengths would be checked against the wrong
        // level.
        width = std::max<uint64_t>(width / 2, 1);
        height = std::max<uint64_t>(height / 2, 1);
    }
    return true;
}

}  // namespace stage2d

#include "kits/imageio/TextRasterizer.h"

#include "kits/imageio/TextFont.h"
#include "kits/imageio/TextLayout.h"

#include <algorithm>
#include <new>

namespace imageio {
namespace {

bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace

bool measureText(const TextRequest& request, float& width, float& height, std::string* error) {
  TextFont font;
  std::string why;
  if (!font.open(request.fontName, request.fontSize, why)) return fail(error, why);
  const Layout layout = layOut(decodeText(request.text), request.boxWidth, font);
  width = float(layout.width);
  height = float(layout.height);
  return true;
}

bool rasterizeText(const TextRequest& request, Bitmap& out, std::string* error) {
  TextFont font;
  std::string why;
  if (!font.open(request.fontName, request.fontSize, why)) return fail(error, why);
  const Layout layout = layOut(decodeText(request.text), request.boxWidth, font);
  if (!(layout.width > 0) || !(layout.height > 0)) return fail(error, "the text has nothing to draw");

  // The box: the text's own size when none is given; a missing height is the text's.
  double boxW = request.boxWidth, boxH = request.boxHeight;
  if (boxW <= 0 && boxH <= 0) {
    boxW = layout.width;
    boxH = layout.height;
  } else if (boxH <= 0) {
    boxH = layout.height;
  }
  const long long bitmapW = std::max(0LL, static_cast<long long>(boxW));
  const long long bitmapH = static_cast<long long>(std::max(boxH, layout.height));
  if (bitmapW > kMaxImageSide || bitmapH > kMaxImageSide || bitmapW * bitmapH > kMaxImagePixels) {
    return fail(error, "the text bitmap would be too large");
  }

  const int horizontal = request.alignment & kAlignHorizontalMask;
  const int vertical = (request.alignment >> kAlignVerticalShift) & 0x0F;
  const double x = horizontal == 3 ? (boxW - layout.width) / 2 : horizontal == 2 ? boxW - layout.width : 0;
  // Distance of the text from the top of the bitmap. Text as high as the box or higher fills the bitmap from
  // its top row, none of it pushed outside.
  double top = 0;
  if (layout.height < boxH) {
    if (vertical == 2) {
      top = boxH - layout.height;
    } else if (vertical != 1) {
      top = (boxH - layout.height) / 2;
    }
  }

  Bitmap bitmap;
  bitmap.width = int(bitmapW);
  bitmap.height = int(bitmapH);
  bitmap.hasAlpha = true;
  bitmap.premultiplied = true;
  Coverage coverage;
  coverage.width = bitmap.width;
  coverage.height = bitmap.height;
  try {
    coverage.values.assign(size_t(bitmapW) * size_t(bitmapH), 0);
    bitmap.rgba.resize(coverage.values.size() * 4);
  } catch (const std::bad_alloc&) {
    return fail(error, "not enough memory for the text bitmap");
  }
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    // Each line sits inside the text's rectangle by the paragraph alignment.
    const double slack = layout.width - layout.widths[i];
    double pen = x + (horizontal == 3 ? slack / 2 : horizontal == 2 ? slack : 0);
    const double baseline = top + font.ascender() + double(i) * font.lineHeight();
    for (char32_t cp : layout.lines[i]) {
      const Glyph& g = font.glyph(cp);
      if (cp != U' ' && cp != U'\t') font.draw(g, pen, baseline, coverage);
      pen += g.advance;
    }
  }
  for (size_t i = 0; i < coverage.values.size(); ++i) {
    // White at the glyph's coverage, premultiplied: every channel equals the alpha.
    std::fill_n(bitmap.rgba.begin() + std::ptrdiff_t(i * 4), 4, coverage.values[i]);
  }
  out = std::move(bitmap);
  return true;
}

}  // namespace imageio

/*
 * Sends a small premultiplied image through the general clipboard and checks that it returns with
 * straight alpha, then that an empty bitmap is refused.
 */
#include <gtest/gtest.h>

#include "kits/appkit/Application.h"
#include "kits/appkit/Pasteboard.h"

using namespace appkit;

namespace {

TEST(PasteboardTest, ImageComesBackFromTheClipboardStraight) {
  ASSERT_TRUE(Application::shared().initialize()) << "needs a display";
  imageio::Bitmap picture;
  picture.width = 5;
  picture.height = 3;
  picture.hasAlpha = true;
  picture.premultiplied = true;
  for (int i = 0; i < 15; ++i) {
    // Premultiplied: colour at most alpha; one pixel fully transparent, one half.
    const uint8_t a = i == 0 ? 0 : i == 1 ? 128 : 255;
    picture.rgba.insert(picture.rgba.end(),
                        {uint8_t(a * (i * 16 % 256) / 255), uint8_t(a * (255 - i * 10) / 255), uint8_t(a / 2), a});
  }
  Pasteboard& board = Pasteboard::general();
  board.clearContents();
  ASSERT_TRUE(board.writeImage(picture));
  ASSERT_TRUE(board.hasImage());
  imageio::Bitmap back;
  ASSERT_TRUE(board.readImage(back));
  ASSERT_EQ(back.width, 5);
  ASSERT_EQ(back.height, 3);
  EXPECT_FALSE(back.premultiplied);
  EXPECT_TRUE(back.hasAlpha);
  // Starts at 1 because pixel 0 has alpha 0, which leaves no colour to recover; only its alpha is
  // checked, after the loop.
  for (int i = 1; i < 15; ++i) {
    const uint8_t* p = &picture.rgba[i * 4];
    const uint8_t* q = &back.rgba[i * 4];
    EXPECT_EQ(q[3], p[3]) << i;
    // Multiplying by alpha again allows for 8-bit rounding: green of pixel 1 is stored as 122 at
    // alpha 128, comes back near 243, and 243 * 128 / 255 gives about 121.98.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k] * p[3] / 255.0, p[k], 1.0) << i << "," << k;
  }
  EXPECT_EQ(back.rgba[3], 0);

  imageio::Bitmap empty;
  EXPECT_FALSE(board.writeImage(empty));
}

}  // namespace

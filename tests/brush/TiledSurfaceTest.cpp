/*
 * Drives a TiledSurface against in-memory tiles and checks the painted bytes, the tiles fetched
 * and the record of changed areas. The fixture hands its tile store to the surface as context; a
 * dab that can draw asks the store for tiles and blends into the memory it gets, and the tests
 * read the pixels back. Drawing needs an open atomic section, whereas get_color is called here
 * without one. Dirty tiles outlast the section, while the dirty box empties when the outermost
 * section closes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "brush/TiledSurface.h"
#include "tests/brush/TestTiles.h"

namespace {

class TiledSurfaceTest : public ::testing::Test {
 protected:
  TiledSurfaceTest() { surface.SetContext(tiles.context()); }
  // Draws one white dab in an atomic section of its own, because draw_dab stops the program
  // outside one. Alpha 0 erases instead of painting.
  bool dab(float x, float y, float radius, float opaque, float hardness, float alpha, float ratio = 1.0f,
           float angle = 0.0f) {
    surface.begin_atomic();
    bool drawn = surface.draw_dab(x, y, radius, 1, 1, 1, opaque, hardness, alpha, ratio, angle);
    surface.end_atomic();
    return drawn;
  }
  // Declared before surface, so the tile provider is installed before the surface exists and
  // removed after it is gone.
  TestTiles tiles;
  TiledSurface surface;
};

TEST_F(TiledSurfaceTest, HardDabAtOriginFetchesFourTilesInOrderAndPaintsFullWhite) {
  EXPECT_TRUE(dab(0, 0, 10, 1, 1, 1));
  // A radius of 10 around the origin reaches four tiles, fetched for writing row by row. The dirty
  // list below runs column by column instead.
  std::vector<TileFetch> expected = {{-1, -1, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(tiles.fetches, expected);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(tiles.pixel(0, 0, c), 255) << c;
  EXPECT_EQ(tiles.pixel(-1, -1, 3), 255);
  EXPECT_EQ(tiles.pixel(12, 0, 3), 0);  // outside the disc

  ASSERT_EQ(surface.GetDirtyCount(), 4);
  ASSERT_EQ(surface.GetStrokeDirtyCount(), 4);
  int order[4][2] = {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}};  // tile x ascending, then y
  for (int i = 0; i < 4; ++i) {
    int tx = 99, ty = 99;
    EXPECT_NE(surface.GetDirtyInfo(i, &tx, &ty), nullptr);
    EXPECT_EQ(tx, order[i][0]);
    EXPECT_EQ(ty, order[i][1]);
  }
  // Values that no tile here has, to show that an index out of range at either end leaves both
  // outputs untouched.
  int tx = 7, ty = 8;
  EXPECT_EQ(surface.GetDirtyInfo(4, &tx, &ty), nullptr);
  EXPECT_EQ(surface.GetDirtyInfo(-1, &tx, &ty), nullptr);
  EXPECT_EQ(tx, 7);
  EXPECT_EQ(ty, 8);
}

TEST_F(TiledSurfaceTest, ZeroAlphaDabErasesAndSoftDabFadesTowardsItsEdge) {
  dab(32, 32, 10, 1, 1, 1);
  EXPECT_TRUE(dab(32, 32, 10, 1, 1, 0));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(tiles.pixel(32, 32, c), 0);

  dab(32, 32, 10, 1, 0.5f, 1);
  int centre = tiles.pixel(32, 32, 3), mid = tiles.pixel(38, 32, 3), edge = tiles.pixel(41, 32, 3);
  EXPECT_GT(centre, mid);
  EXPECT_GT(mid, edge);
  EXPECT_GT(edge, 0);
}

TEST_F(TiledSurfaceTest, BlendedBytesAreExact) {
  // A soft dab (hardness 0.5, radius 10) centred on a pixel corner: the row through its centre, rightwards.
  dab(32, 32, 10, 1, 0.5f, 1);
  const int softRow[] = {254, 249, 239, 224, 203, 177, 147, 111, 70, 24, 0};
  // Pixel centres lie half a pixel off the corner at 32, so 32 + i and 31 - i are both i + 0.5
  // away in x; at i = 10 that is 10.5, past the radius, hence 0.
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(tiles.pixel(32 + i, 32, 3), softRow[i]) << "x " << 32 + i;
    EXPECT_EQ(tiles.pixel(31 - i, 32, 3), softRow[i]) << "x " << 31 - i;  // and its mirror leftwards
    EXPECT_EQ(tiles.pixel(32 + i, 32, 0), softRow[i]) << "white is premultiplied";
  }

  // Half-opaque red over opaque blue, premultiplied: red 256 * 128 / 256, blue 255 * 128 / 256, alpha kept.
  surface.begin_atomic();
  surface.draw_dab(96, 32, 10, 0, 0, 1, 1, 1, 1, 1, 0);
  surface.draw_dab(96, 32, 10, 1, 0, 0, 0.5f, 1, 1, 1, 0);
  surface.end_atomic();
  const int redOverBlue[] = {128, 0, 127, 255};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(tiles.pixel(96, 32, c), redOverBlue[c]) << "channel " << c;

  // A soft ellipse three times as long as wide, turned by 30 degrees: its long axis runs right and down.
  dab(32, 96, 10, 1, 0.5f, 1, 3.0f, 30.0f);
  // The half-axes are 10 and 10 / 3. Pixel (40, 100) lies about 9.6 along the long axis and still
  // gets 16, while (41, 101) lies about 11 along it and gets 0. Pixel (36, 93) is about 4.4 off
  // that axis, beyond 3.3.
  struct Pixel {
    int x, y, alpha;
  } ellipse[] = {{32, 96, 254}, {36, 98, 188}, {28, 93, 205}, {40, 100, 16},
                 {36, 93, 0},   {28, 99, 0},   {32, 100, 0},  {41, 101, 0}};
  for (const Pixel& p : ellipse) EXPECT_EQ(tiles.pixel(p.x, p.y, 3), p.alpha) << p.x << ", " << p.y;
}

TEST_F(TiledSurfaceTest, GetColorWeighsByDistanceAndUnpremultiplies) {
  // Left half of tile (0, 0): premultiplied (200, 100, 0, 200), i.e. red 1, green 0.5, alpha 200 / 256.
  tiles.tiles[{0, 0}].reset(new unsigned char[64 * 64 * 4]());
  unsigned char* tile = tiles.tiles[{0, 0}].get();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 32; ++x) {
      unsigned char* p = tile + (y * 64 + x) * 4;
      p[0] = 200, p[1] = 100, p[2] = 0, p[3] = 200;
    }
  // Full coverage gives 200 / 256 = 0.78125, and a disc centred on the edge half of that. At x =
  // 30 two of the eight pixel columns are empty: an even average would give about 0.63, and the
  // weighting lifts it to 0.683. The last disc reaches from 30 to 32 and stays in the filled half.
  struct Case {
    const char* what;
    float x, y, radius, a;
  } cases[] = {
      {"disc halved by the edge", 32, 32, 4, 0.390625f},
      {"disc mostly inside, nearer pixels weigh more", 30, 32, 4, 0.68311268f},
      {"radius below 1 samples a disc of 1", 31, 32, 0.3f, 0.78125f},
  };
  for (const Case& c : cases) {
    float r, g, b, a;
    surface.get_color(c.x, c.y, c.radius, &r, &g, &b, &a);
    EXPECT_NEAR(r, 1.0f, 1e-6) << c.what;
    EXPECT_NEAR(g, 0.5f, 1e-6) << c.what;
    EXPECT_EQ(b, 0.0f) << c.what;
    EXPECT_NEAR(a, c.a, 1e-6) << c.what;
  }
}

TEST_F(TiledSurfaceTest, DabsThatCannotDrawFetchNothing) {
  struct Case {
    const char* what;
    float x, y, radius, opaque, hardness;
  } cases[] = {
      {"tiny radius", 5, 5, 0.05f, 1, 1},
      {"no opacity", 5, 5, 10, 0, 1},
      {"no hardness", 5, 5, 10, 1, 0},
      {"radius not a number", 5, 5, NAN, 1, 1},
      {"position not a number", NAN, 5, 10, 1, 1},
      {"position infinite", 5, INFINITY, 10, 1, 1},
      {"position beyond any tile index", 5e9f, 5, 10, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(dab(c.x, c.y, c.radius, c.opaque, c.hardness, 1)) << c.what;
    // The fetch list is not reset between cases, so one fetch also fails the cases after it.
    EXPECT_TRUE(tiles.fetches.empty()) << c.what;
    EXPECT_EQ(surface.GetDirtyCount(), 0) << c.what;
  }
}

TEST_F(TiledSurfaceTest, EllipticalDabIsNarrowAcrossItsAxisAndSmallRatiosAreRound) {
  dab(32, 32, 10, 1, 1, 1, 4.0f, 0.0f);
  EXPECT_EQ(tiles.pixel(40, 32, 3), 255);  // along x: full radius
  // The half-width here is 10 / 4 = 2.5, and this pixel's centre is 4.5 away.
  EXPECT_EQ(tiles.pixel(32, 36, 3), 0);    // across: radius / 4
  dab(96, 32, 10, 1, 1, 1, 0.5f, 0.0f);
  EXPECT_EQ(tiles.pixel(96, 40, 3), 255);
  EXPECT_EQ(tiles.pixel(104, 32, 3), 255);
}

TEST_F(TiledSurfaceTest, DirtyMapsClearIndependentlyAndReadOnlyFetchesStayOut) {
  dab(100, 100, 3, 1, 1, 1);
  EXPECT_EQ(surface.GetDirtyCount(), 1);
  surface.ClearDirty();
  EXPECT_EQ(surface.GetDirtyCount(), 0);
  EXPECT_EQ(surface.GetStrokeDirtyCount(), 1);
  dab(200, 100, 3, 1, 1, 1);
  surface.ClearStrokeDirty();
  // One, not two: ClearDirty dropped the first dab's tile.
  EXPECT_EQ(surface.GetDirtyCount(), 1);
  EXPECT_EQ(surface.GetStrokeDirtyCount(), 0);

  float r, g, b, a = -1;
  surface.get_color(500, 500, 4, &r, &g, &b, &a);
  EXPECT_EQ(surface.GetDirtyCount(), 1);
  EXPECT_EQ(tiles.fetches.back().readonly, 1);
}

TEST_F(TiledSurfaceTest, GetColorAveragesUnpremultipliedAndReportsTransparentAsGreen) {
  float r, g, b, a;
  // The tile is handed out zeroed, so there is no alpha to divide the colour by.
  surface.get_color(10, 10, 0.3f, &r, &g, &b, &a);
  EXPECT_FLOAT_EQ(r, 0);
  EXPECT_FLOAT_EQ(g, 1);
  EXPECT_FLOAT_EQ(b, 0);
  EXPECT_FLOAT_EQ(a, 0);

  surface.begin_atomic();
  surface.draw_dab(32, 32, 20, 1, 0, 0, 0.5f, 1, 1, 1, 0);  // half-transparent red
  surface.end_atomic();
  surface.get_color(32, 32, 5, &r, &g, &b, &a);
  EXPECT_NEAR(r, 1.0f, 0.01f);
  EXPECT_NEAR(g, 0.0f, 0.01f);
  EXPECT_NEAR(a, 0.5f, 0.01f);
}

TEST_F(TiledSurfaceTest, MissingTileMemoryLosesTheDabQuietly) {
  tiles.refuse = true;
  EXPECT_TRUE(dab(0, 0, 10, 1, 1, 1));
  // The first refused tile ends the dab, although it spans four; the true result above therefore
  // does not promise that pixels changed.
  EXPECT_EQ(tiles.fetches.size(), 1u);
  EXPECT_EQ(surface.GetDirtyCount(), 0);
  float r = 5, g = 5, b = 5, a = 0.25f;
  surface.get_color(0, 0, 3, &r, &g, &b, &a);
  EXPECT_FLOAT_EQ(g, 1);
  EXPECT_FLOAT_EQ(a, 0.25f);  // left as the caller had it
}

TEST_F(TiledSurfaceTest, DirtyBoxCoversTheFringeAndEmptiesWhenTheSectionCloses) {
  surface.begin_atomic();
  surface.begin_atomic();
  surface.draw_dab(10.5f, 20.5f, 4, 1, 1, 1, 1, 1, 1, 1, 0);
  surface.end_atomic();
  // The inner end_atomic only lowers the nesting depth, so the box is still there. In x the disc
  // spans 6.5 to 14.5, pixels 6 to 14, and the box covers 5 to 14.
  Rect box = surface.dirty_bbox();
  EXPECT_EQ(box.x, 5);
  EXPECT_EQ(box.y, 15);
  EXPECT_EQ(box.w, 10);
  EXPECT_EQ(box.h, 10);
  surface.end_atomic();
  EXPECT_EQ(surface.dirty_bbox().w, 0);
}

TEST(TiledSurfaceDeathTest, DrawingOutsideAnAtomicSectionStops) {
  TestTiles tiles;
  TiledSurface surface;
  surface.SetContext(tiles.context());
  // EXPECT_DEATH runs its statement in a child process, so this surface is unchanged and the
  // second check also starts with no section open.
  EXPECT_DEATH(surface.draw_dab(0, 0, 5, 1, 1, 1, 1, 1, 1, 1, 0), "atomic > 0");
  EXPECT_DEATH(surface.end_atomic(), "atomic > 0");
}

}  // namespace

// Placing text along a Bezier path, measured with a real font (DejaVu Sans): where each alignment puts the
// characters, which ones it drops, and the tangent angle.

#include <gtest/gtest.h>

#include <FTGL/ftgl.h>

#include <cmath>
#include <memory>

#include "document/TextPath.h"

namespace {

const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// FTGL measures with its own glyph metrics; these glyphs draw nothing, so no GL context is needed.
class MeasureGlyph : public FTGlyph {
 public:
  explicit MeasureGlyph(FT_GlyphSlot slot) : FTGlyph(slot), advance_(FTGlyph::Advance(), 0) {}
  const FTPoint& Render(const FTPoint&, int) override { return advance_; }

 private:
  FTPoint advance_;
};

class MeasureFont : public FTFont {
 public:
  explicit MeasureFont(const char* path) : FTFont(path) {}

 protected:
  FTGlyph* MakeGlyph(FT_GlyphSlot slot) override { return new MeasureGlyph(slot); }
};

class TextPath : public ::testing::Test {
 protected:
  void SetUp() override {
    font = std::make_unique<MeasureFont>(kDejaVuSans);
    ASSERT_EQ(0, font->Error()) << "DejaVu Sans is part of the build's packages";
    ASSERT_TRUE(font->FaceSize(48, 72));
  }
  // The advance of one character as the layout measures it: the glyph's box, or half a "T" for a space.
  float Advance(wchar_t ch, float spacing = 1.0f) {
    const float half = 0.5f * font->BBox(L"T").Upper().Xf();
    const wchar_t one[2] = {ch, 0};
    return (ch == L' ' ? half : font->BBox(one).Upper().Xf()) + spacing * half * 0.5f;
  }
  std::vector<CHARACTER_INFO> Place(const std::wstring& text, int alignment, float spacing = 1.0f) {
    std::vector<CHARACTER_INFO> placed;
    EXPECT_EQ(0, GetPathPoints(straight, text, placed, alignment, spacing, font.get()));
    return placed;
  }

  std::unique_ptr<MeasureFont> font;
  // A straight path from (0, 100) to (800, 100), sampled unevenly (the inner control points are not at thirds).
  qvpoint straight[4] = {{0, 100}, {50, 100}, {700, 100}, {800, 100}};
};

// One sample step is at most about 1.1 pixels long on this path.
constexpr float kStep = 1.5f;

}  // namespace

TEST_F(TextPath, StartAlignmentPlacesEachCharacterAfterThePreviousAdvance) {
  const std::wstring text = L"Quel lane";
  const auto placed = Place(text, 0);
  ASSERT_EQ(text.size(), placed.size());
  EXPECT_FLOAT_EQ(0.0f, placed[0].position.x);
  EXPECT_FLOAT_EQ(100.0f, placed[0].position.y);
  float end = 0.0f;
  for (size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ(std::wstring(1, text[i]), placed[i].character);
    EXPECT_FLOAT_EQ(0.0f, placed[i].angle);
    // Sample k lies at running length len[k - 1]: the first k with len[k] above the advances so far puts
    // the character at most one step before their end.
    if (i > 0) {
      EXPECT_GT(placed[i].position.x, end - kStep) << i;
      EXPECT_LE(placed[i].position.x, end + 0.01f) << i;
    }
    end += Advance(text[i]);
  }
  // Twice the spacing pushes every later character further.
  const auto wider = Place(text, 0, 2.0f);
  EXPECT_GT(wider.back().position.x, placed.back().position.x + 7.0f);
}

TEST_F(TextPath, LongTextIsCutAtTheEndOrTheStartOfThePath) {
  const std::wstring text = L"The quick brown fox jumps over the lazy dog and back again";
  const auto fromStart = Place(text, 0);
  ASSERT_LT(fromStart.size(), text.size());
  EXPECT_EQ(L"T", fromStart.front().character);
  EXPECT_LE(fromStart.back().position.x, 800.0f);

  const auto toEnd = Place(text, 2);
  ASSERT_LT(toEnd.size(), text.size());
  EXPECT_EQ(L"n", toEnd.back().character);
  EXPECT_NE(L"T", toEnd.front().character);
  const float lastEnd = toEnd.back().position.x + Advance(L'n');
  EXPECT_NEAR(800.0f, lastEnd, 2 * kStep);
  EXPECT_GE(toEnd.front().position.x, 0.0f);
}

TEST_F(TextPath, ShortTextEndsAtTheEndOrCentresOnTheMiddle) {
  const std::wstring text = L"Quellane";
  float total = 0.0f;
  for (wchar_t ch : text) total += Advance(ch);

  const auto toEnd = Place(text, 2);
  ASSERT_EQ(text.size(), toEnd.size());
  EXPECT_NEAR(800.0f - total, toEnd.front().position.x, 2 * kStep);

  const auto centred = Place(text, 1);
  ASSERT_EQ(text.size(), centred.size());
  EXPECT_NEAR(400.0f - total / 2, centred.front().position.x, 2 * kStep);
  EXPECT_NEAR(400.0f + total / 2, centred.back().position.x + Advance(L'e'), 2 * kStep);
}

TEST_F(TextPath, AlignmentThreePlacesNothingAndUnknownOnesStartAtTheStart) {
  EXPECT_TRUE(Place(L"Quellane", 3).empty());
  const auto unknown = Place(L"Quellane", 9);
  const auto start = Place(L"Quellane", 0);
  ASSERT_EQ(start.size(), unknown.size());
  EXPECT_FLOAT_EQ(start.back().position.x, unknown.back().position.x);
  EXPECT_TRUE(Place(L"", 0).empty());
}

TEST_F(TextPath, AngleFollowsTheTangentWithClampedNeighbours) {
  const std::vector<qvpoint> samples = {{0, 0}, {1, 1}, {2, 2}, {2, 3}};
  EXPECT_FLOAT_EQ(static_cast<float>(M_PI / 4), GetPointAngle(0, samples));
  EXPECT_FLOAT_EQ(std::atan2(2.0f, 1.0f), GetPointAngle(2, samples));
  EXPECT_FLOAT_EQ(static_cast<float>(M_PI / 2), GetPointAngle(3, samples));

  qvpoint down[4] = {{100, 0}, {100, 10}, {100, 20}, {100, 300}};
  std::vector<CHARACTER_INFO> placed;
  GetPathPoints(down, L"ab", placed, 0, 1.0f, font.get());
  ASSERT_EQ(2u, placed.size());
  EXPECT_NEAR(M_PI / 2, placed[1].angle, 1e-5);
}

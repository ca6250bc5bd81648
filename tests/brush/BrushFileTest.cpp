/*
 * Checks how brush text becomes settings and pressure or speed curves on a Brush, both from files
 * through LoadBrushSetting and from memory through ParseBrushText. The two line helpers underneath
 * are tested directly with tiny buffers. A malformed line is dropped while its neighbours still
 * load, but an over-long line makes the whole text fail with -1. The last test follows parsed
 * settings into stroke_to, where extreme values must not produce unlimited dabs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "brush/Brush.h"
#include "brush/BrushFile.h"
#include "tests/brush/RecordingSurface.h"

namespace {

const std::string kData = QUELLANE_TEST_DATA_DIR "/brush/";

TEST(BrushFile, ParsesKeysWithoutCaseCurvesAndCrLfLines) {
  Brush brush;
  ASSERT_EQ(LoadBrushSetting((kData + "mixed.bru").c_str(), &brush), 0);
  EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_OPAQUE), 0.5f);
  EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_RADIUS_LOGARITHMIC), 1.5f);
  // get_mapping_n gives the number of points in the curve from one input to one setting, so a
  // setting can have curves for several inputs, as opaque_multiply has here.
  EXPECT_EQ(brush.get_mapping_n(BRUSH_RADIUS_LOGARITHMIC, INPUT_PRESSURE), 2);
  EXPECT_EQ(brush.get_mapping_n(BRUSH_OPAQUE_MULTIPLY, INPUT_PRESSURE), 2);
  EXPECT_EQ(brush.get_mapping_n(BRUSH_OPAQUE_MULTIPLY, INPUT_SPEED1), 3);
  EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_HARDNESS), 0.0f);  // a key without a value is ignored
  EXPECT_STREQ(brush.name(), (kData + "mixed.bru").c_str());

  Brush missing;
  EXPECT_EQ(LoadBrushSetting((kData + "no_such.bru").c_str(), &missing), -1);
}

TEST(BrushFile, PackageTextTakesCompleteLinesLongerThanOneCharacter) {
  Brush brush;
  // Two lines are passed over without an error: "x", which has a single character, and the empty
  // one. The radius line lacks its line feed, so it counts as incomplete and its 3 is not stored.
  ASSERT_EQ(ParseBrushText("opaque 0.25\r\nx\n\r\nhardness 0.5\nradius_logarithmic 3", &brush), 0);
  EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_OPAQUE), 0.25f);
  EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_HARDNESS), 0.5f);
  EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_RADIUS_LOGARITHMIC), 0.0f);  // no line feed after it
}

TEST(BrushFile, LineHelpersStayWithinTheirBuffers) {
  char piece[8];
  // The leading blank and bars are skipped. Of the piece "pressure (0 0)" seven characters and the
  // terminator fit in the 8 bytes; the remainder is dropped, not handed back, because the returned
  // pointer is already past the next bar.
  const char* rest = MyStrToK(piece, sizeof piece, " ||pressure (0 0)|speed1", '|');
  EXPECT_STREQ(piece, "pressur");  // cut to the buffer
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(rest, "speed1");
  // Null means that this was the last piece, not that there was none: the buffer still receives
  // "speed1", so a caller must use it before stopping.
  EXPECT_EQ(MyStrToK(piece, sizeof piece, rest, '|'), nullptr);
  EXPECT_STREQ(piece, "speed1");

  char line[8];
  bool tooLong = false;
  const char* next = GetNextLineData("abc\r\ndef", line, sizeof line, &tooLong);
  EXPECT_STREQ(line, "abc");
  EXPECT_STREQ(next, "def");
  // "def" has no line feed, so there is no complete line to return. Null is also the answer for a
  // line that does not fit, and tooLong is what tells the two apart.
  EXPECT_EQ(GetNextLineData(next, line, sizeof line, &tooLong), nullptr);
  EXPECT_FALSE(tooLong);
  // Eight characters need nine bytes with the terminator, one more than the buffer has.
  EXPECT_EQ(GetNextLineData("12345678\n", line, sizeof line, &tooLong), nullptr);
  EXPECT_TRUE(tooLong);
}

TEST(BrushFile, MalformedLinesAreSkippedAndTheRestLoads) {
  // Forty characters, used below both as a setting key and as an input key.
  const std::string longKey(40, 'a');
  struct Case {
    const char* what;
    std::string line;
  } cases[] = {
      {"one point", "opaque_multiply 0.5|pressure (0 0)"},
      {"nine points", "opaque_multiply 0.5|pressure (0 0), (1 1), (2 2), (3 3), (4 4), (5 5), (6 6), (7 7), (8 8)"},
      {"x out of order", "opaque_multiply 0.5|pressure (1 0), (0 1)"},
      {"point without a blank", "opaque_multiply 0.5|pressure (0 0), (1)"},
      {"empty point", "opaque_multiply 0.5|pressure (0 0),"},
      {"point not a number", "opaque_multiply 0.5|pressure (nan 0), (1 1)"},
      {"point infinite", "opaque_multiply 0.5|pressure (0 0), (1 inf)"},
      {"unknown input", "opaque_multiply 0.5|tilt (0 0), (1 1)"},
      {"input without points", "opaque_multiply 0.5|pressure"},
      {"long input key", "opaque_multiply 0.5|" + longKey + " (0 0), (1 1)"},
      {"curve after an unknown key", "no_such_key 1|pressure (0 0), (1 1)"},
      {"curve after a key without value", "opaque|pressure (0 0), (1 1)"},
      {"long setting key", longKey + " 1|pressure (0 0), (1 1)"},
      {"bars only", "|||"},
      {"separators only", ",,,(((  )))"},
  };
  for (const Case& c : cases) {
    Brush brush;
    // The line under test sits between two good ones, so the test shows that reading neither stops
    // at it nor loses what came before.
    std::string text = "hardness 0.75\n" + c.line + "\nradius_logarithmic 1.25\n";
    ASSERT_EQ(ParseBrushText(text.c_str(), &brush), 0) << c.what;
    EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_HARDNESS), 0.75f) << c.what;
    EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_RADIUS_LOGARITHMIC), 1.25f) << c.what;
    // All inputs are checked, so a refused curve cannot have ended up on a different input either.
    for (int input = 0; input < BRUSH_INPUTS_COUNT; ++input)
      EXPECT_EQ(brush.get_mapping_n(BRUSH_OPAQUE_MULTIPLY, input), 0) << c.what;
  }
}

TEST(BrushFile, ValuesThatAreNotFiniteNumbersAreRefused) {
  // The refused values differ in kind: nan and inf are words that number parsing accepts, -1e39
  // fits a double but not a float, and 1e400 is too large even for a double.
  for (const char* line : {"opaque nan\n", "opaque inf\n", "opaque -1e39\n", "opaque 1e400\n"}) {
    Brush brush;
    // Starting from 0.5 shows that the old value is kept; a refused number must not turn into 0.
    brush.set_base_value(BRUSH_OPAQUE, 0.5f);
    ASSERT_EQ(ParseBrushText(line, &brush), 0);
    EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_OPAQUE), 0.5f) << line;
  }
}

TEST(BrushFile, OverLongLinesRefuseTheWholeFile) {
  std::string longLine = "opaque 1 " + std::string(1100, '0') + "\n";
  Brush fromText;
  // The good hardness line in front does not save the text: one line that is too long fails the
  // whole call.
  EXPECT_EQ(ParseBrushText(("hardness 1\n" + longLine).c_str(), &fromText), -1);

  char path[] = "/tmp/brush_long_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The stream takes over the descriptor, so the fclose below closes both.
  FILE* file = fdopen(fd, "w");
  // "opaque 0." has 9 characters and 1014 fives follow, which makes exactly 1023, a length that
  // must still load.
  std::string justFits = "opaque 0." + std::string(1023 - 9, '5');
  std::fputs(("hardness 1\n" + justFits + "\n").c_str(), file);
  std::fclose(file);
  Brush fits;
  EXPECT_EQ(LoadBrushSetting(path, &fits), 0);
  EXPECT_NEAR(fits.get_base_value(BRUSH_OPAQUE), 0.5555f, 1e-3);

  // Opening with "w" empties the file, so the same path now holds just the over-long version.
  file = std::fopen(path, "w");
  std::fputs(("hardness 1\n" + longLine).c_str(), file);
  std::fclose(file);
  Brush tooLong;
  EXPECT_EQ(LoadBrushSetting(path, &tooLong), -1);
  std::remove(path);
}

// The parse result is not checked, as either outcome is acceptable; the test fails if the reader
// crashes or hangs.
TEST(BrushFile, RandomTextNeverBreaksTheReader) {
  const char* tokens[] = {"opaque",  "radius_logarithmic", "pressure", "speed1", "custom", " ",    "  ",  "|",
                          "(",       ")",                  ",",        "0",      "1",      "-2.5", "1e30", "nan",
                          "\n",      "\r\n",               "x",        "0.5 ",   "(0 0)",  "(1 1)", "eraser"};
  // The fixed seed makes a failing text come up again on the next run with the same standard
  // library.
  std::mt19937 random(1234);
  std::uniform_int_distribution<size_t> pick(0, sizeof tokens / sizeof tokens[0] - 1);
  std::uniform_int_distribution<int> length(1, 60);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += tokens[pick(random)];
    // The final line feed completes the last line; without it the parser would ignore that line.
    text += "\n";
    Brush brush;
    ParseBrushText(text.c_str(), &brush);
  }
}

// A brush file is outside input: a finite but absurd dab density (or speed) must not keep one motion event
// painting for ever. Each event stops at its bound, and the brush keeps following the pointer.
TEST(BrushFile, AbsurdDabDensitiesPaintInBoundedSteps) {
  for (const char* density : {"dabs_per_actual_radius 1e30", "dabs_per_actual_radius 2e6", "dabs_per_second 1e30"}) {
    SCOPED_TRACE(density);
    Brush brush;
    const std::string text =
        std::string("opaque 1\nopaque_multiply 1\nhardness 1\nradius_logarithmic 1\n") + density + "\n";
    ASSERT_EQ(ParseBrushText(text.c_str(), &brush), 0);
    RecordingSurface surface;
    brush.stroke_to(&surface, 0, 0, 1, 6.0);
    // One placing call and three moves to x = 10, 20 and 30 make the four events counted below,
    // each allowed at most 10000 dabs on average.
    for (int step = 1; step <= 3; ++step) brush.stroke_to(&surface, 10.0f * step, 0, 1, 0.05);
    EXPECT_GT(surface.dabs.size(), 0u);
    EXPECT_LE(surface.dabs.size(), 4u * 10000u);  // four motion events
    // Stopping at the bound must not leave the brush behind: its position is the last pointer
    // position even when dabs were left out.
    EXPECT_FLOAT_EQ(brush.state(STATE_X), 30.0f);
  }
}

}  // namespace

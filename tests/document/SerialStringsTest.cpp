// Serial strings of text formats and filter lists: exact round trips in the "C" number format while the
// process runs under a comma-decimal locale, and refusal of malformed or over-long strings.

#include <gtest/gtest.h>
#include <locale.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/Database.h"
#include "document/ImageFilter.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::TempDir;

namespace {

// Probed with setlocale: glibc's newlocale leaks its search list when LOCPATH is set.
bool HasCommaDecimal(const char* name) {
  if (!setlocale(LC_NUMERIC, name)) return false;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
  setlocale(LC_NUMERIC, "C");
  return std::strcmp(buffer, "1,5") == 0;
}

// A locale with a decimal comma: an installed one, or one compiled into a scratch folder from the locale
// sources that Debian's "locales" package carries.
std::string FindCommaLocale(TempDir& scratch) {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "ru_RU.UTF-8"};
  for (const char* name : names) {
    if (HasCommaDecimal(name)) return name;
  }
  std::string command = "localedef -i de_DE -f UTF-8 '" + scratch.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) == 0 || std::filesystem::exists(scratch.File("de_DE.UTF-8/LC_NUMERIC"))) {
    setenv("LOCPATH", scratch.Path().c_str(), 1);
    if (HasCommaDecimal("de_DE.UTF-8")) return "de_DE.UTF-8";
  }
  return "";
}

// The whole test program runs as GTK would leave it: the number format of a comma locale, process-wide.
class CommaLocale : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch = new TempDir;
    name = FindCommaLocale(*scratch);
  }
  static void TearDownTestSuite() {
    delete scratch;
    scratch = nullptr;
  }
  void SetUp() override {
    if (name.empty()) GTEST_SKIP() << "no locale with a decimal comma could be found or built";
    ASSERT_NE(nullptr, setlocale(LC_NUMERIC, name.c_str()));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%f", 0.5);
    ASSERT_STREQ("0,500000", buffer);
  }
  void TearDown() override { setlocale(LC_NUMERIC, "C"); }

  static TempDir* scratch;
  static std::string name;
};
TempDir* CommaLocale::scratch = nullptr;
std::string CommaLocale::name;

DRAWING_TEXT_FORMAT SampleFormat() {
  DRAWING_TEXT_FORMAT f;
  f.FontColor = 0x00FF8040;
  f.EdgeColor = 0xFFFFFFFFu;
  f.TxtMode = 1;
  f.Spacing = 1.25f;
  f.BPx0 = -1024.5f;
  f.BPy0 = 3.0f;
  f.BPx1 = 0.000001f;
  f.BPy1 = 123456.75f;
  f.BPx2 = -0.5f;
  f.BPy2 = 7.125f;
  f.BPx3 = 1e-7f;
  f.BPy3 = 99.0f;
  f.bEdge = 1;
  f.bEFilled = 0;
  f.EScale = 1.5f;
  f.EWidth = 2.0f;
  f.Align = 2;
  f.LineW = 300;
  f.LineS = 1.2f;
  f.TextStyleIndex = 11;
  return f;
}

bool SameToSixDecimals(float a, float b) { return std::fabs(a - b) <= 5e-7f + std::fabs(a) * 1e-7f; }

}  // namespace

TEST_F(CommaLocale, TextFormatRoundTripsWithDecimalPoints) {
  const DRAWING_TEXT_FORMAT f = SampleFormat();
  const std::string text = CDatabase::SerialStringDrawingTextFormat(&f);
  EXPECT_NE(std::string::npos, text.find("Spacing=1.250000 ")) << text;
  EXPECT_NE(std::string::npos, text.find("EdgeColor=4294967295 ")) << text;
  EXPECT_EQ(std::string::npos, text.find(','));
  EXPECT_NE(' ', text.back());

  DRAWING_TEXT_FORMAT back{};
  ASSERT_EQ(0, CDatabase::DecodeStringToDrawingTextFormat(text, &back));
  EXPECT_EQ(f.FontColor, back.FontColor);
  EXPECT_EQ(f.EdgeColor, back.EdgeColor);
  EXPECT_EQ(f.TxtMode, back.TxtMode);
  EXPECT_EQ(f.LineW, back.LineW);
  EXPECT_EQ(f.TextStyleIndex, back.TextStyleIndex);
  const float* want[] = {&f.Spacing, &f.BPx0, &f.BPy0, &f.BPx1, &f.BPy1, &f.BPx2, &f.BPy2, &f.BPx3,
                         &f.BPy3,    &f.EScale, &f.EWidth, &f.LineS};
  const float* have[] = {&back.Spacing, &back.BPx0, &back.BPy0, &back.BPx1, &back.BPy1,   &back.BPx2,
                         &back.BPy2,    &back.BPx3, &back.BPy3, &back.EScale, &back.EWidth, &back.LineS};
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(SameToSixDecimals(*want[i], *have[i])) << i << ": " << *have[i];

  // A string as the original writer produced it.
  const std::string stored =
      "FontColor=255 EdgeColor=0 TxtMode=0 Spacing=0.500000 BPx0=-10.000000 BPy0=20.000000 BPx1=30.000000 "
      "BPy1=40.000000 BPx2=50.000000 BPy2=60.000000 BPx3=70.000000 BPy3=80.000000 bEdge=1 bEFilled=1 "
      "EScale=1.000000 EWidth=3.500000 Align=1 LineW=0 LineS=1.000000 TextStyleIndex=0";
  ASSERT_EQ(0, CDatabase::DecodeStringToDrawingTextFormat(stored, &back));
  EXPECT_EQ(255u, back.FontColor);
  EXPECT_EQ(3.5f, back.EWidth);
  EXPECT_EQ(-10.0f, back.BPx0);
}

TEST_F(CommaLocale, FilterListRoundTripsAndEventNumbersStayExact) {
  const CImageFilterInfo* catalogue = CImageFilterInfo::GetImageFilterInfoInstance();
  std::vector<_structAlgorithmItem> filters(2);
  ASSERT_EQ(0, catalogue->GetAlogorithmItem(9, filters[0]));   // Hue
  ASSERT_EQ(0, catalogue->GetAlogorithmItem(11, filters[1]));  // Levels
  filters[0].vectorParam[0].value.fValue = 0.25f;
  filters[0].vectorParam[1].value.fValue = 3.5f;
  filters[1].vectorParam[5].value.nValue = static_cast<int>(0xFFEEDDCCu);
  const std::string text = CDatabase::SerialStringAlgorithms(filters);
  EXPECT_EQ(0u, text.find("FiltersCount=2 nAlgorithm=9 Name=Hue Type=0 ParamsCount=2 ParaType=1 opacity=0.250000 "))
      << text;
  EXPECT_NE(std::string::npos, text.find("maxOutput=4293844428 "));

  std::vector<_structAlgorithmItem> back(1);  // decoding appends
  ASSERT_EQ(0, CDatabase::DecodeStringToAlgorithms(text, back));
  ASSERT_EQ(3u, back.size());
  EXPECT_TRUE(IsAlgorithmEqual(filters[0], back[1]));
  EXPECT_TRUE(IsAlgorithmEqual(filters[1], back[2]));
  EXPECT_EQ("Levels", back[2].strName);

  // Values six decimals cannot carry read back as the same floats; the others keep their six decimals.
  filters[0].vectorParam[0].value.fValue = 4e-7f;
  filters[0].vectorParam[1].value.fValue = 1.00000012f;
  filters[1].vectorParam[0].value.fValue = 0.000001f;
  const std::string exact = CDatabase::SerialStringAlgorithms(filters);
  EXPECT_NE(std::string::npos, exact.find("hueAdjust=1.0000001 ")) << exact;
  std::vector<_structAlgorithmItem> again;
  ASSERT_EQ(0, CDatabase::DecodeStringToAlgorithms(exact, again));
  ASSERT_EQ(2u, again.size());
  EXPECT_TRUE(IsAlgorithmEqual(filters[0], again[0]));
  EXPECT_TRUE(IsAlgorithmEqual(filters[1], again[1]));
  EXPECT_EQ(4e-7f, again[0].vectorParam[0].value.fValue);
  EXPECT_EQ(exact, CDatabase::SerialStringAlgorithms(again));

  // A number written into an event and read back under the same locale (bound, never pasted into SQL).
  TempDir dir;
  CDatabase db(dir.File("locale.qvdb").c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  myeventinfo e;
  e.EventIndex = 1;
  e.EventClass = 70;
  e.Para1 = 12;
  e.Para2 = 0.5;
  e.FileName = text;
  ASSERT_EQ(0, db.SaveEventInfo(&e));
  myeventinfo read;
  ASSERT_EQ(0, db.GetMaxEventFromClass(&read, 70, 12, -1));
  EXPECT_EQ(0.5, read.Para2);
  EXPECT_EQ(text, read.FileName);
  EXPECT_EQ(-1, db.GetMaxEventFromClass(&read, 70, 13, -1));
}

TEST(SerialStrings, MalformedTextFormatsAreRefusedAndLeaveTheFormatAlone) {
  const DRAWING_TEXT_FORMAT f = SampleFormat();
  const std::string good = CDatabase::SerialStringDrawingTextFormat(&f);
  const std::string bad[] = {
      "",
      "   ",
      "FontColor=abc",
      "FontColor",
      "=12",
      "FontColor=1 EdgeColor=2 TxtMode=1.5",
      "FontColor=99999999999",
      "FontColor=1 EdgeColor=2 TxtMode=3 Spacing=1,5",
      good + " Extra=1",
      "FontColor=" + std::string(1 << 20, '7'),
      std::string(1 << 20, 'x'),
  };
  for (const std::string& text : bad) {
    DRAWING_TEXT_FORMAT out = f;
    EXPECT_EQ(-1, CDatabase::DecodeStringToDrawingTextFormat(text, &out)) << text.substr(0, 60);
    EXPECT_EQ(0, std::memcmp(&out, &f, sizeof f));
  }
  // A shorter string from an older writer fills what it has.
  DRAWING_TEXT_FORMAT out = f;
  ASSERT_EQ(0, CDatabase::DecodeStringToDrawingTextFormat("FontColor=7 EdgeColor=8", &out));
  EXPECT_EQ(7u, out.FontColor);
  EXPECT_EQ(f.TextStyleIndex, out.TextStyleIndex);
}

TEST(SerialStrings, FilterListsThatDoNotMatchTheCatalogueAreRefused) {
  const std::string huge(5000, 'N');
  const std::string bad[] = {
      "",
      "FiltersCount=x ",
      "FiltersCount=1 ",
      "FiltersCount=1000000 nAlgorithm=1 Name=Negative Type=0 ParamsCount=1 ParaType=1 opacity=1.0 ",
      "FiltersCount=1 nAlgorithm=1 Name=Opacity Type=0 ParamsCount=1 ParaType=1 opacity=1.0 ",
      "FiltersCount=1 nAlgorithm=2 Name=Negative Type=0 ParamsCount=1 ParaType=1 opacity=1.0 ",
      "FiltersCount=1 nAlgorithm=1 Name=Negative Type=0 ParamsCount=5 ParaType=1 opacity=1.0 ",
      "FiltersCount=1 nAlgorithm=1 Name=Negative Type=0 ParamsCount=1 ParaType=0 opacity=1 ",
      "FiltersCount=1 nAlgorithm=1 Name=Negative Type=0 ParamsCount=1 ParaType=7 opacity=1 ",
      "FiltersCount=1 nAlgorithm=1 Name=Negative Type=0 ParamsCount=1 ParaType=1 opacity=one ",
      "FiltersCount=1 nAlgorithm=1 Name=Negative Type=0 ParamsCount=1 ParaType=1",
      "FiltersCount=1 nAlgorithm=1 Name=" + huge + " Type=0 ParamsCount=1 ParaType=1 opacity=1.0 ",
      // The first filter is fine, the second is not: nothing at all is appended.
      "FiltersCount=2 nAlgorithm=1 Name=Negative Type=0 ParamsCount=1 ParaType=1 opacity=1.0 nAlgorithm=3 "
      "Name=Grayscale Type=0 ParamsCount=1 ParaType=1 opacity=x ",
  };
  for (const std::string& text : bad) {
    std::vector<_structAlgorithmItem> items;
    EXPECT_EQ(-1, CDatabase::DecodeStringToAlgorithms(text, items)) << text.substr(0, 80);
    EXPECT_TRUE(items.empty());
  }
  std::vector<_structAlgorithmItem> items;
  EXPECT_EQ(0, CDatabase::DecodeStringToAlgorithms("FiltersCount=0 ", items));
  EXPECT_TRUE(items.empty());
  // Lists that carry every parameter but the last are read with the catalogue's value for it.
  ASSERT_EQ(0, CDatabase::DecodeStringToAlgorithms(
                   "FiltersCount=1 nAlgorithm=4 Name=Brightness Type=0 ParamsCount=1 ParaType=1 opacity=0.5 ", items));
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ(0.5f, items[0].vectorParam[0].value.fValue);
  EXPECT_EQ(0.0f, items[0].vectorParam[1].value.fValue);

  // Parameters that cannot be stored make the writer refuse the list.
  _structAlgorithmItem item;
  ASSERT_EQ(0, CImageFilterInfo::GetImageFilterInfoInstance()->GetAlogorithmItem(1, item));
  item.vectorParam[0].nType = QV_PARAM_UNSTORABLE;
  EXPECT_EQ("", CDatabase::SerialStringAlgorithms({item}));
}

// A stored filter list is outside input: a value that is no finite number keeps the catalogue's (the rest of
// the entry is read as it stands), opacity is held to 0..1 and every other float to the range its filter
// declares; a list of valid values comes back byte for byte. Values set on a filter are held the same way.
TEST(SerialStrings, ImpossibleFilterValuesAreRefusedOrHeldAndValidListsRoundTripExactly) {
  const std::string negative = "FiltersCount=1 nAlgorithm=1 Name=Negative Type=0 ParamsCount=1 ParaType=1 ";
  const std::string gamma = "FiltersCount=1 nAlgorithm=7 Name=Gamma Type=0 ParamsCount=2 ParaType=1 ";
  struct Case {
    std::string text;
    float opacity, second;  // the second: gamma's value, unused for Negative
  } cases[] = {
      {negative + "opacity=nan ", 1.0f, 0},
      {negative + "opacity=-nan ", 1.0f, 0},
      {negative + "opacity=inf ", 1.0f, 0},
      {negative + "opacity=-3 ", 0.0f, 0},
      {negative + "opacity=1e30 ", 1.0f, 0},
      {negative + "opacity=1e999 ", 1.0f, 0},
      {gamma + "opacity=0.5 ParaType=1 gamma=1e30 ", 0.5f, 1.5f},
      {gamma + "opacity=nan ParaType=1 gamma=0.75 ", 1.0f, 0.75f},
      {gamma + "opacity=0.25 ParaType=1 gamma=-infinity ", 0.25f, 1.0f},
      {gamma + "opacity=0.25 ParaType=1 gamma=0.1 ", 0.25f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<_structAlgorithmItem> items;
    ASSERT_EQ(0, CDatabase::DecodeStringToAlgorithms(c.text, items));
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ(c.opacity, items[0].vectorParam[0].value.fValue);
    if (items[0].vectorParam.size() > 1) {
      EXPECT_EQ(c.second, items[0].vectorParam[1].value.fValue);
    }
  }

  // Values at the ends of their ranges and a colour of every bit.
  const std::string valid =
      "FiltersCount=5 nAlgorithm=7 Name=Gamma Type=0 ParamsCount=2 ParaType=1 opacity=0.000000 ParaType=1 "
      "gamma=1.500000 nAlgorithm=19 Name=CrossHatch Type=0 ParamsCount=3 ParaType=1 opacity=1.000000 ParaType=1 "
      "crossHatchSpacing=0.005000 ParaType=1 lineWidth=0.000050 nAlgorithm=9 Name=Hue Type=0 ParamsCount=2 "
      "ParaType=1 opacity=0.333333 ParaType=1 hueAdjust=6.283185 nAlgorithm=18 Name=WhiteBallance Type=0 "
      "ParamsCount=3 ParaType=1 opacity=0.999999 ParaType=1 temperature=8000.000000 ParaType=1 tint=-1.000000 "
      "nAlgorithm=12 Name=MonoChrome Type=0 ParamsCount=3 ParaType=1 opacity=0.500000 ParaType=1 "
      "intensity=2.000000 ParaType=4 filterColor=4294967295 ";
  std::vector<_structAlgorithmItem> items;
  ASSERT_EQ(0, CDatabase::DecodeStringToAlgorithms(valid, items));
  EXPECT_EQ(valid, CDatabase::SerialStringAlgorithms(items));

  // The filter itself takes values the same way (the flat interface's callers are outside input too).
  CImageFilter filter(0, std::string("Gamma"));
  struct Set {
    int index;
    float value, held;
  } sets[] = {{0, 0.5f, 0.5f}, {0, std::nanf(""), 0.5f}, {0, -3.0f, 0.0f}, {0, INFINITY, 0.0f},
              {1, 1e30f, 1.5f}, {1, 0.7f, 0.7f},        {1, -INFINITY, 0.7f}};
  for (const Set& set : sets) {
    VARIABLE_VALUE value = filter.GetValue(set.index);
    value.fValue = set.value;
    filter.SetValue(set.index, value);
    EXPECT_EQ(set.held, filter.GetValue(set.index).fValue) << set.index << " = " << set.value;
  }
}

#include <gtest/gtest.h>

#include <cmath>

#include "kits/coreimage/CIImage.h"
#include "plugin/ImageFilterInfo.h"

namespace {

using namespace plugin;

TEST(ImageFilterInfo, TableRowsAndOutOfRangeParameters) {
  ASSERT_EQ(GetFiltersCount(), 2);
  EXPECT_EQ(GetFilterName(0), "Sharpen");
  EXPECT_EQ(GetFilterName(1), "Unsharp Mask");
  struct Row { int row, p; const char* name; float def, min, max; } rows[] = {
      {0, 0, "Sharpness", 2.0f, 0.0f, 5.0f}, {1, 0, "Radius", 2.5f, 0.0f, 100.0f}, {1, 1, "Intensity", 0.5f, 0.0f, 2.0f}};
  for (const Row& r : rows) {
    EXPECT_EQ(GetFilterParamName(r.row, r.p), r.name);
    EXPECT_EQ(GetFilterParamDefault(r.row, r.p), r.def);
    EXPECT_EQ(GetFilterParamMin(r.row, r.p), r.min);
    EXPECT_EQ(GetFilterParamMax(r.row, r.p), r.max);
  }
  EXPECT_EQ(GetFilterParamName(1, 2), "");
  EXPECT_EQ(GetFilterParamMax(0, 1), 0.0f);
  EXPECT_EQ(GetFilterParamDefault(0, -1), 0.0f);
}

// A new filter starts from its own defaults, which must be the table's: the slider shows the table's default.
TEST(ImageFilterInfo, NewFiltersStartAtTheTablesDefaultsAndTakeOnlyValidParameters) {
  std::vector<uint8_t> px(8 * 8 * 4, 200);
  auto image = coreimage::CIImage::withPremultipliedRGBA(px.data(), 8, 8, 32);
  for (int row = 0; row < GetFiltersCount(); ++row) {
    auto h = CreateFilterForImage(image, row, 4.0f);  // the value is not applied
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->output, nullptr);
    for (int p = 0; p < GetFilterParaCount(row); ++p) EXPECT_EQ(GetImageFilterParm(h.get(), p), GetFilterParamDefault(row, p));
    ModifyImageFilterParm(h.get(), 0, 1.25f);
    EXPECT_EQ(GetImageFilterParm(h.get(), 0), 1.25f);
    ModifyImageFilterParm(h.get(), 5, 9.0f);
    EXPECT_EQ(GetImageFilterParm(h.get(), 5), 0.0f);
    auto before = h->output;
    EXPECT_NE(GetOutImage(h.get()), before) << "a parameter change is taken as a new output";
  }
  EXPECT_EQ(CreateFilterForImage(nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetOutImage(nullptr), nullptr);
  EXPECT_EQ(GetImageFilterParm(nullptr, 0), 0.0f);
}

// The plug-in's interface takes any float: a value that is no number changes nothing, one outside the table's
// range is held to it, so an Unsharp Mask radius of NaN, 3e8, 1e6 or below 0 still gives a finite picture of
// the subject's size at once (NaN and 3e8 used to throw out of OpenCV and end the program, 1e6 ran for minutes).
TEST(ImageFilterInfo, ParametersOutsideTheTableAreRefusedOrHeldToIt) {
  std::vector<uint8_t> px(16 * 12 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>((i * 37) % 200);
  auto image = coreimage::CIImage::withPremultipliedRGBA(px.data(), 16, 12, 64);
  const float nan = std::nanf("");
  struct Case {
    int row, p;
    float value, stored;
  } cases[] = {
      {1, 0, nan, 2.5f},       {1, 0, INFINITY, 2.5f}, {1, 0, 3e8f, 100.0f}, {1, 0, 1e6f, 100.0f},
      {1, 0, -7.0f, 0.0f},     {1, 0, -1e30f, 0.0f},   {1, 1, nan, 0.5f},    {1, 1, 40.0f, 2.0f},
      {0, 0, -INFINITY, 2.0f}, {0, 0, 6.0f, 5.0f},     {0, 0, 4.5f, 4.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GetFilterParamName(c.row, c.p) + " = " + std::to_string(c.value));
    auto h = CreateFilterForImage(image, c.row, 0);
    ASSERT_NE(h, nullptr);
    ModifyImageFilterParm(h.get(), c.p, c.value);
    EXPECT_EQ(GetImageFilterParm(h.get(), c.p), c.stored);
    auto out = GetOutImage(h.get());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), 16);
    EXPECT_EQ(out->height(), 12);
  }
}

TEST(ImageFilterInfo, ParameterEquality) {
  AUNI_VARIABLE a;
  a.name = "Sharpness";
  a.type = 1;
  a.value = 2.0;
  AUNI_VARIABLE b = a;
  EXPECT_TRUE(IsUnivariableEqual(a, b));
  b.value = 2.001;
  EXPECT_FALSE(IsUnivariableEqual(a, b));
  b = a;
  b.name = "Radius";
  EXPECT_FALSE(IsUnivariableEqual(a, b));
  a.type = b.type = 3;
  b.name = a.name;
  b.value = 2.4;  // integer kinds compare as integers
  EXPECT_TRUE(IsUnivariableEqual(a, b));
  const auto& items = CAImageFilterInfo::GetImageFilterInfoInstance().items();
  EXPECT_TRUE(IsAlgorithmEqual(items[1], items[1]));
  _AstructAlgorithmItem changed = items[1];
  changed.vectorParam[1].value = 0.7;
  EXPECT_FALSE(IsAlgorithmEqual(items[1], changed));
  EXPECT_DEATH(IsAlgorithmEqual(items[0], items[1]), "vectorParam.size");
}

}  // namespace

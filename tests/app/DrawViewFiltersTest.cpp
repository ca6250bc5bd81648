// Image filters of the active layer as the image-filters bar sees them: which filter a name selects, adds
// or replaces, and the dictionary that describes its parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCString.h"
#include "tests/app/DrawViewDocumentFixture.h"

namespace {

using namespace stage2d;

// Compares two sides of each change: the filters the document holds and the dictionary the view
// posts for the bar.
class FiltersTest : public apptest::DrawViewDocumentTest {
 protected:
  std::vector<std::string> filters() {
    std::vector<std::string> names;
    const int n = DWD_Layer_GetImageFiltersCount(doc(), activeLayer());
    for (int f = 0; f < n; ++f) {
      char name[512] = "";
      DWD_Layer_GetFilterName(doc(), activeLayer(), f, name);
      names.push_back(name);
    }
    return names;
  }
  // The filter's row in the catalogue, which is what a post's "index" carries; it is not the
  // filter's place on the layer, which currentFilterIndex gives.
  static int row(const char* name) {
    int r = -1;
    DWD_GetAlgorithmFromName(name, r);
    return r;
  }
  CCDictionary* lastPost() {
    return bar.heard.empty() ? nullptr : dynamic_cast<CCDictionary*>(bar.heard.back().object);
  }
  // A missing key or another type gives -999, which cannot be mistaken for the -1 that a post uses
  // for "no filter".
  static int intAt(CCDictionary* d, const std::string& key) {
    auto* v = dynamic_cast<CCInteger*>(d->objectForKey(key));
    return v ? v->getValue() : -999;
  }
  static std::string stringAt(CCDictionary* d, const std::string& key) {
    auto* v = dynamic_cast<CCString*>(d->objectForKey(key));
    return v ? v->getCString() : "<none>";
  }

  // Listens from construction, before SetUp makes the view, so a post made while the view starts
  // would be recorded as well.
  editortest::EngineRecorder bar{{"notificationSetImageFilterBar"}};
};

TEST_F(FiltersTest, NamesSelectAddOrReplaceTheLastFilter) {
  drawView()->layerChangeFilter("Null");
  EXPECT_TRUE(bar.heard.empty()) << "no filter to remove: nothing to tell";

  drawView()->layerChangeFilter("Brightness");
  drawView()->layerChangeFilter("Contrast");  // replaces Brightness: the bar edits one filter
  EXPECT_EQ(filters(), (std::vector<std::string>{"Contrast"}));
  // Added on the document directly, since the view would have replaced Contrast instead of adding
  // a second filter.
  ASSERT_EQ(DWD_Layer_AddImageFilter(doc(), activeLayer(), "Gamma"), 0);  // a second one from elsewhere
  ASSERT_EQ(filters(), (std::vector<std::string>{"Contrast", "Gamma"}));

  bar.clear();
  drawView()->layerChangeFilter("Contrast");  // present: selected, nothing added
  EXPECT_EQ(filters(), (std::vector<std::string>{"Contrast", "Gamma"}));
  EXPECT_EQ(drawView()->currentFilterIndex(), 0);
  ASSERT_NE(lastPost(), nullptr);
  EXPECT_EQ(intAt(lastPost(), "index"), row("Contrast"));
  EXPECT_EQ(stringAt(lastPost(), "paramIndex0Name"), "contrast");

  // Contrast at place 0 is the selected filter, yet Gamma, the last one, is replaced, and the
  // selection moves to place 1.
  drawView()->layerChangeFilter("Hue");  // new: takes the last one's place
  EXPECT_EQ(filters(), (std::vector<std::string>{"Contrast", "Hue"}));
  EXPECT_EQ(drawView()->currentFilterIndex(), 1);

  bar.clear();
  // Takes away just the last filter, Hue. Contrast stays on the layer but is not selected: the
  // index becomes -1 and the post holds nothing else.
  drawView()->layerChangeFilter("Null");
  EXPECT_EQ(filters(), (std::vector<std::string>{"Contrast"}));
  EXPECT_EQ(drawView()->currentFilterIndex(), -1);
  ASSERT_NE(lastPost(), nullptr);
  EXPECT_EQ(lastPost()->count(), 1u);
  EXPECT_EQ(intAt(lastPost(), "index"), -1);
}

// Unlike "Null", an unknown name removes nothing, though the bar is still told once, with "index"
// -1 alone. Asking for a parameter of such a filter gives the same post.
TEST_F(FiltersTest, ANameTheCatalogueLacksLeavesTheFiltersAndPostsNoRow) {
  drawView()->layerChangeFilter("Contrast");
  bar.clear();
  drawView()->layerChangeFilter("NoSuchFilter");
  EXPECT_EQ(filters(), (std::vector<std::string>{"Contrast"}));
  ASSERT_EQ(bar.heard.size(), 1u);
  EXPECT_EQ(lastPost()->count(), 1u);
  EXPECT_EQ(intAt(lastPost(), "index"), -1);

  bar.clear();
  drawView()->layerGetFilterParam("NoSuchFilter", 0);
  ASSERT_EQ(bar.heard.size(), 1u);
  EXPECT_EQ(lastPost()->count(), 1u);
  EXPECT_EQ(intAt(lastPost(), "index"), -1);
}

TEST_F(FiltersTest, ParametersArePostedByTheirType) {
  drawView()->layerChangeFilter("MonoChrome");  // a float, then a colour
  VARIABLE_VALUE colour{};
  // Red is the lowest byte: 0x00332211 is posted as red 0x11, green 0x22 and blue 0x33.
  colour.nValue = 0x00332211;
  drawView()->layerSetFilterParam(1, colour, true);
  VARIABLE_VALUE intensity{};
  intensity.fValue = 1.25f;
  drawView()->layerSetFilterParam(0, intensity, false);

  // Drops the posts made while the parameters were set, so the dictionary checked below comes from
  // the refresh and has to read both values back.
  bar.clear();
  drawView()->refreshImageFiltersBar();
  CCDictionary* d = lastPost();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(intAt(d, "index"), row("MonoChrome"));
  auto* f = dynamic_cast<CCFloat*>(d->objectForKey("paramIndex0"));
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f->getValue(), 1.25f);
  EXPECT_EQ(stringAt(d, "paramIndex0Name"), "intensity");
  EXPECT_EQ(intAt(d, "paramIndex1Red"), 0x11);
  EXPECT_EQ(intAt(d, "paramIndex1Green"), 0x22);
  EXPECT_EQ(intAt(d, "paramIndex1Blue"), 0x33);
  EXPECT_EQ(stringAt(d, "paramIndex1Name"), "filterColor");
  // The colour has no entry of its own beside its bytes: 1 for the index, 2 for the float and 4
  // for the colour make 7.
  EXPECT_EQ(d->count(), 7u) << "index, the float and its name, three colour bytes and the colour's name";

  // A layer without filters: "index" -1 only.
  drawView()->layerChangeFilter("Null");
  bar.clear();
  drawView()->refreshImageFiltersBar();
  ASSERT_NE(lastPost(), nullptr);
  EXPECT_EQ(lastPost()->count(), 1u);
  EXPECT_EQ(intAt(lastPost(), "index"), -1);
}

}  // namespace

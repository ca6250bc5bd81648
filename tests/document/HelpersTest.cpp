// The document's helpers: affine transforms, the filter catalogue and its queries, file copy and removal,
// resource lookup and UTF-8 decoding.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "document/AffineTransform.h"
#include "document/DocumentInterface.h"
#include "document/FileHelpers.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::TempDir;

namespace {

// Compares the helpers with values worked out by hand, using this function for transforms and
// ReadFile for file contents. Transforms are compared within a tolerance because rotations and
// inverses round, while catalogue values must match exactly. The file cases work in a temporary
// folder of their own, and the resource lookup is pointed at such a folder through an environment
// variable. Much of the checking concerns failing input: what is returned, and whether the
// caller's variables and files keep what they held.
void ExpectTransform(const QVAffineTransform& want, const QVAffineTransform& got, const char* what) {
  const float w[] = {want.a, want.b, want.c, want.d, want.tx, want.ty};
  const float g[] = {got.a, got.b, got.c, got.d, got.tx, got.ty};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(w[i], g[i], 1e-5f) << what << " entry " << i;
}

// A file that cannot be opened reads as an empty string, so comparing with "old" also fails when
// the target has vanished.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(Affine, InvertConcatenateRotateTranslate) {
  const float pi = 3.14159265f;
  const QVAffineTransform id = QVAffineTransformMakeIdentity();
  struct Case {
    const char* what;
    QVAffineTransform got, want;
  };
  const QVAffineTransform t = QVAffineTransformMake(1.5f, 0.25f, -0.5f, 2.0f, 10.0f, -4.0f);
  // The expected entries fix the order of operations. Inverting scales 2 and 4 with offset (6, 8)
  // gives offsets -6/2 = -3 and -8/4 = -2. Translating after a quarter turn moves along the turned
  // axis, so (1, 0) becomes (0, 1). Concatenation applies its first argument first: offset (1, 2)
  // is doubled and moved by 5 to (7, 9), where the other order would give (6, 7).
  const Case cases[] = {
      {"invert scale", QVAffineTransformInvert(QVAffineTransformMake(2, 0, 0, 4, 6, 8)), {0.5f, 0, 0, 0.25f, -3, -2}},
      {"t then inverse", QVAffineTransformConcat(t, QVAffineTransformInvert(t)), id},
      {"inverse then t", QVAffineTransformConcat(QVAffineTransformInvert(t), t), id},
      {"translate a rotated frame", QVAffineTransformTranslate(QVAffineTransformRotate(id, pi / 2), 1, 0),
       {0, 1, -1, 0, 0, 1}},
      {"scale", QVAffineTransformScale(t, 2, 3), {3.0f, 0.5f, -1.5f, 6.0f, 10.0f, -4.0f}},
      {"concat translations", QVAffineTransformConcat(QVAffineTransformMake(1, 0, 0, 1, 1, 2),
                                                       QVAffineTransformMake(2, 0, 0, 2, 5, 5)),
       {2, 0, 0, 2, 7, 9}},
  };
  for (const Case& c : cases) ExpectTransform(c.want, c.got, c.what);

  const qvpoint turned = QVPointApplyAffineTransform(qvpoint{1, 0}, QVAffineTransformRotate(id, pi));
  EXPECT_NEAR(-1.0f, turned.x, 1e-6f);
  EXPECT_NEAR(0.0f, turned.y, 1e-6f);
  // Applying the concatenation equals applying one after the other.
  const QVAffineTransform u = QVAffineTransformRotate(QVAffineTransformMake(1, 0, 0, 1, 3, 4), 0.7f);
  const qvpoint p{12.5f, -3.25f};
  const qvpoint once = QVPointApplyAffineTransform(p, QVAffineTransformConcat(t, u));
  const qvpoint twice = QVPointApplyAffineTransform(QVPointApplyAffineTransform(p, t), u);
  EXPECT_NEAR(twice.x, once.x, 1e-4f);
  EXPECT_NEAR(twice.y, once.y, 1e-4f);
  // A singular transform is passed on, not trapped.
  EXPECT_FALSE(std::isfinite(QVAffineTransformInvert(QVAffineTransformMake(1, 2, 2, 4, 0, 0)).a));
}

TEST(FilterCatalogue, NamesRowsAndParameters) {
  struct Lookup {
    const char* name;
    int algorithm, row;
  };
  // An algorithm's number is not its row: 13 sits in row 11. Names match exactly, including case
  // and the catalogue's own spelling "Opactiy".
  const Lookup lookups[] = {{"Opactiy", 13, 11}, {"Opacity", -1, -7}, {"BulgeDistortion", 21, 16},
                            {"Negative", 1, 0},   {"HalfTone", 20, 18}, {"negative", -1, -7}};
  for (const Lookup& l : lookups) {
    // Set afresh for each name, so that a failed lookup can be seen to leave the caller's row
    // alone.
    int row = -7;
    EXPECT_EQ(l.algorithm, DWD_GetAlgorithmFromName(l.name, row)) << l.name;
    EXPECT_EQ(l.row, row) << l.name;
  }
  EXPECT_EQ(19, DWD_GetSupportedCount());
  char name[100];
  DWD_GetAlgorithmName(9, name);
  EXPECT_STREQ("Levels", name);
  EXPECT_EQ(0, DWD_GetAlgorithmName(3, nullptr));
  EXPECT_EQ(5, DWD_GetParamCount(9));
  // Parameters 1 and 2 of this row share the name "mid", so a parameter is identified by its index
  // and not by its name.
  EXPECT_STREQ("mid", DWD_GetParamInfo(9, 1).szName);
  EXPECT_STREQ("mid", DWD_GetParamInfo(9, 2).szName);
  EXPECT_EQ(0xFFFFFF, DWD_GetParamInfo(9, 2).value.nValue);
  EXPECT_EQ(0, DWD_GetParamCount(0));
  const UNI_VARIABLE hue = DWD_GetParamInfo(7, 0);
  EXPECT_STREQ("hueAdjust", hue.szName);
  EXPECT_EQ(1.5707964f, hue.value.fValue);
  EXPECT_EQ(6.2831855f, hue.maxValue.fValue);
  EXPECT_EQ(0x5080A0, DWD_GetParamInfo(10, 1).defaultValue.nValue);
  // Out of range rows and parameters give nothing rather than reading past the table.
  EXPECT_EQ(-1, DWD_GetParamCount(19));
  EXPECT_STREQ("", DWD_GetParamInfo(0, 0).szName);
  // The buffer still holds "Levels" from the earlier call; a row out of range must overwrite it
  // with an empty string.
  DWD_GetAlgorithmName(-1, name);
  EXPECT_STREQ("", name);

  _structAlgorithmItem a, b;
  ASSERT_EQ(0, CImageFilterInfo::GetImageFilterInfoInstance()->GetAlogorithmItem(4, a));
  b = a;
  // The two nudges bracket the tolerance of the comparison: a change of 0.00000005 still counts as
  // equal, one of 0.000001 does not. The second starts again from a's value so that the nudges do
  // not add up.
  b.vectorParam[1].value.fValue += 1e-7f * 0.5f;
  EXPECT_TRUE(IsAlgorithmEqual(a, b));
  b.vectorParam[1].value.fValue = a.vectorParam[1].value.fValue + 1e-6f;
  EXPECT_FALSE(IsAlgorithmEqual(a, b));
  // 2 would be a valid row among the 19, yet it fails: this call takes an algorithm number, and
  // those have gaps.
  EXPECT_EQ(-1, CImageFilterInfo::GetImageFilterInfoInstance()->GetAlogorithmItem(2, b));
}

TEST(FileHelpers, CopyReplacesTheTargetOrLeavesItWhole) {
  TempDir dir;
  const std::string from = dir.File("from.qvdb");
  const std::string to = dir.File("to.qvdb");
  // The unnamed stream is destroyed at the end of the statement, so the bytes are in the file
  // before the copy reads it.
  std::ofstream(from, std::ios::binary) << std::string(200000, 'n');
  std::ofstream(to, std::ios::binary) << "old";
  ASSERT_EQ(0, CopyFile(from.c_str(), to.c_str()));
  EXPECT_EQ(ReadFile(from), ReadFile(to));

  std::ofstream(to, std::ios::binary) << "old";
  const std::string missing = dir.File("missing.qvdb");
  // A missing source, a folder as source, and a target whose folder does not exist.
  const std::string failures[][2] = {{missing, to}, {dir.Path(), to}, {from, dir.File("no/such/folder/x.qvdb")}};
  for (const auto& f : failures) {
    EXPECT_EQ(-1, CopyFile(f[0].c_str(), f[1].c_str())) << f[0] << " -> " << f[1];
    EXPECT_EQ("old", ReadFile(to));
  }
  // Nothing is left behind beside the target.
  size_t files = 0;
  // Each regular file adds one: only the source and the target may be there, so a leftover partial
  // copy would make three.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) files += entry.is_regular_file();
  EXPECT_EQ(2u, files);

  const std::string folder = dir.File("sub");
  std::filesystem::create_directories(folder + "/inner");
  std::ofstream(folder + "/inner/f") << "x";
  // The folder is not empty, so removal has to be recursive. The missing path and the null after
  // it must simply return.
  RemoveFile(folder.c_str());
  RemoveFile(missing.c_str());
  RemoveFile(nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(FileHelpers, ResourcesAndText) {
  TempDir dir;
  std::ofstream(dir.File("brush.dat")) << "package";
  setenv("QUELLANE_RESOURCES", dir.Path().c_str(), 1);
  EXPECT_EQ(dir.File("brush.dat"), getFullPathForResource("brush.dat"));
  EXPECT_EQ(dir.File("brush.dat"), getFullPathForResource("brush", "dat"));
  // Without its extension the name finds nothing: "brush.dat" is not guessed from "brush".
  EXPECT_EQ("", getFullPathForResource("brush"));
  EXPECT_EQ("", getFullPathForResource("nothing.dat"));
  EXPECT_EQ("package", getContentOfFile(dir.File("brush.dat")));
  EXPECT_EQ("", getContentOfFile(dir.File("nothing")));
  // The variable belongs to the whole process; left set, it would point later tests at a folder
  // that is gone.
  unsetenv("QUELLANE_RESOURCES");

  // Covers sequences of one, two, three and four bytes in one string.
  EXPECT_EQ(std::wstring(L"a\u00e9\u5199\U0001F600"), UTF8toWchar("a\xC3\xA9\xE5\x86\x99\xF0\x9F\x98\x80"));
  // Truncated, overlong and stray bytes become replacement characters; nothing is read past the end.
  EXPECT_EQ(std::wstring(L"\uFFFDx"), UTF8toWchar("\xE5\x86x"));
  // The overlong pair gives one replacement for each byte, while the cut-off sequence on the next
  // line gives a single one for its three bytes.
  EXPECT_EQ(std::wstring(L"\uFFFD\uFFFD"), UTF8toWchar("\xC0\xAF"));
  EXPECT_EQ(std::wstring(L"\uFFFD"), UTF8toWchar("\xF0\x9F\x98"));
  EXPECT_EQ(std::wstring(), UTF8toWchar(nullptr));
}

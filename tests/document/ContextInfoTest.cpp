// The GL object registry: objects belong to the context current when they were registered and are freed
// with that context only.

#include <gtest/gtest.h>

#include <vector>

#include "document/ContextInfo.h"
#include "tests/support/GLTestFixture.h"

namespace {

// FreeInt is handed the object alone, so it reaches its log through this pointer. A test must set
// it before anything is freed and keep the vector alive until its registry is gone.
std::vector<int>* g_freed = nullptr;
void FreeInt(void* object) { g_freed->push_back(*static_cast<int*>(object)); }

// The pointer value is the texture name itself, not the address of one, so nothing has to be kept
// in memory for the callback.
void DeleteTexture(void* object) {
  GLuint name = static_cast<GLuint>(reinterpret_cast<uintptr_t>(object));
  glDeleteTextures(1, &name);
}

}  // namespace

TEST(ContextRegistry, FreesPerContext) {
  std::vector<int> freed;
  g_freed = &freed;
  int objects[] = {0, 1, 2, 3, 4};
  int contextA = 0, contextB = 0;
  {
    // The inner scope ends the registry while `freed` can still take its last entries.
    CQVContextInfo registry;
    // Before any context: only objects saved without one are found.
    registry.Save({OBJECT_TEMP_FBO, &contextA, &objects[0], &FreeInt});
    EXPECT_EQ(&objects[0], registry.GetObject(OBJECT_TEMP_FBO));
    registry.SetCurrentContext(&contextA);
    registry.SetCurrentContext(&contextA);
    EXPECT_EQ(1u, registry.GetContextCount());
    // Object 0 names contextA in its entry but was saved while no context was current, so contextA
    // does not find it, and FreeAll(&contextA) below leaves it out.
    EXPECT_EQ(nullptr, registry.GetObject(OBJECT_TEMP_FBO));
    registry.Save({OBJECT_OPACITY_FILTER, nullptr, &objects[1], &FreeInt});
    registry.Save({OBJECT_TEXTSTYLE0_PROGRAM, nullptr, &objects[2], &FreeInt});
    registry.SetCurrentContext(&contextB);
    registry.Save({OBJECT_OPACITY_FILTER, nullptr, &objects[3], &FreeInt});
    // Both contexts hold an opacity filter; the current one decides, giving object 3 and not
    // object 1.
    EXPECT_EQ(&objects[3], registry.GetObject(OBJECT_OPACITY_FILTER));

    testing::internal::CaptureStdout();
    // Objects 0 and 3 are still registered after this call.
    registry.FreeAll(&contextA);
    EXPECT_EQ("waring! there is other object in CQVContextInfo.\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ((std::vector<int>{1, 2}), freed);
    EXPECT_EQ(&contextB, registry.GetCurrentContext());
    EXPECT_EQ(&objects[3], registry.GetObject(OBJECT_OPACITY_FILTER));

    // A context never made current frees nothing and leaves the list as it was.
    int stranger = 0;
    registry.FreeAll(&stranger);
    EXPECT_EQ(2u, freed.size());
    EXPECT_EQ(1u, registry.GetContextCount());
    registry.FreeAll(&contextB);
    EXPECT_EQ(nullptr, registry.GetCurrentContext());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), freed);
    // With both contexts gone this object belongs to none, like object 0, and the two are freed in
    // the order they were saved.
    registry.Save({OBJECT_TEXTSTYLE11_PROGRAM, nullptr, &objects[4], &FreeInt});
  }
  // The registry's end frees what is left, whatever its context.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 0, 4}), freed);
  g_freed = nullptr;
}

class ContextRegistryGL : public testgl::GLTestFixture {};

TEST_F(ContextRegistryGL, ReleasingACanvasDeletesItsGLObjects) {
  CQVContextInfo* registry = CQVContextInfo::GetCQVContextInfo();
  int canvasA = 0, canvasB = 0;
  GLuint textures[2] = {0, 0};
  glGenTextures(2, textures);
  // glGenTextures only reserves names. glIsTexture answers true only once a name has been bound,
  // so without this the check on textures[0] would fail.
  for (GLuint t : textures) glBindTexture(GL_TEXTURE_2D, t);
  registry->SetCurrentContext(&canvasA);
  registry->Save({OBJECT_TEMP_FBO, nullptr, reinterpret_cast<void*>(static_cast<uintptr_t>(textures[0])),
                  &DeleteTexture});
  registry->SetCurrentContext(&canvasB);
  registry->Save({OBJECT_TEMP_FBO, nullptr, reinterpret_cast<void*>(static_cast<uintptr_t>(textures[1])),
                  &DeleteTexture});
  registry->FreeAll(&canvasB);
  EXPECT_TRUE(glIsTexture(textures[0]));
  EXPECT_FALSE(glIsTexture(textures[1]));
  // Freeing the current canvas makes the remaining one current again.
  EXPECT_EQ(&canvasA, registry->GetCurrentContext());
  registry->FreeAll(&canvasA);
  EXPECT_FALSE(glIsTexture(textures[0]));
  EXPECT_EQ(0u, registry->GetObjectCount());
}

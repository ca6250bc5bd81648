// Taking up the plug-in's work again on a document that holds the layer stack its import made: the working
// copy recovered after a crash, or a saved document opened again. The photo comes back from its layer, the
// marks and the blur type as the document holds them; any other document keeps the start state.

#include <cstdio>
#include <cstring>
#include <functional>

#include "kits/imageio/ImageDecoder.h"
#include "PluginDocumentFixture.h"

namespace {

using plugintest::PluginDocumentTest;

class ResumeSessionTest : public PluginDocumentTest {
 protected:
  // Closes the document as the program does at its end and opens the file again with a new session on it.
  void Reopen() {
    session.reset();
    if (h) DWD_CloseDatabase(h);
    h = DWD_OpenDatabaseAndTable2(path.c_str(), &plugintest::QuietNotify, -400, -300, 800, 600, kDisplayWidth,
                                  kDisplayHeight);
    ASSERT_NE(nullptr, h);
    log.clear();
    StartSession();
  }
  long long Events() {
    EXPECT_EQ(1, DWD_WaitFinishSaving(h));
    return doctest::RawDb(path).Int("SELECT COUNT(*) FROM EventDataInfo");
  }
  // Applies a blur type and waits for the levels and the blur it queues.
  void ApplyBlurType(int type) {
    log.clear();
    session->marking().setBlurType(type);
    EXPECT_TRUE(plugintest::serveUntil([&] { return log.hasEnded(7); }));
  }
};

TEST_F(ResumeSessionTest, TheReopenedDocumentGoesOnWithItsPhotoItsMarksAndItsBlurType) {
  StartSession();
  const std::string file = WriteGradient("photo.png", 300, 200, imageio::EncodeFormat::Png);
  ASSERT_EQ(0, ImportAndSettle(file));
  imageio::Bitmap photo;
  ASSERT_TRUE(imageio::decodeFile(file, photo, imageio::AlphaMode::Premultiplied));
  plugin::ScribbleMarking& marking = session->marking();
  // The level layer tells each preset from the others.
  for (int type : {2, 3, 4, 1}) {
    ApplyBlurType(type);
    EXPECT_EQ(type, marking.storedBlurType());
  }
  ApplyBlurType(3);
  marking.setBlurMode(1);
  marking.setPaintStatus(1);
  marking.changeColor(plugin::kSubjectColour);
  marking.changeBrush("pen_1.bru");
  Stroke({{-60, -10}, {0, 0}, {60, 10}});
  const plugin::ScribbleState before = session->state();
  const std::vector<unsigned char> mark = LayerPixel(before.scribbleLayer, 0, 0);
  ASSERT_GT(mark[3], 0) << "the stroke is on the marks' layer";

  Reopen();
  const long long events = Events();
  ASSERT_EQ(0, session->resumeFromDocument());
  const plugin::ScribbleState& s = session->state();
  EXPECT_EQ(std::string(plugin::ScribbleSession::kPhotoFromDocument), s.imagePath);
  EXPECT_EQ(std::vector<int>({300, 200, before.imageLayer, before.levelLayer, before.scribbleLayer, 3}),
            std::vector<int>({s.imageWidth, s.imageHeight, s.imageLayer, s.levelLayer, s.scribbleLayer, s.blurType}));
  EXPECT_EQ(before.scale, s.scale);
  EXPECT_NEAR(50.0f, s.markerInImage.left, 0.01f);
  EXPECT_NEAR(33.33f, s.markerInImage.top, 0.01f);
  EXPECT_NEAR(200.0f, s.markerInImage.width, 0.01f);
  EXPECT_NEAR(133.33f, s.markerInImage.height, 0.01f);
  // The preview has the photo's own pixels, and the worker's objects hold it.
  ASSERT_EQ(2, views.photos);
  ASSERT_TRUE(views.lastPhoto);
  ASSERT_EQ(views.lastPhoto->total() * 4, photo.rgba.size());
  EXPECT_EQ(0, std::memcmp(photo.rgba.data(), views.lastPhoto->data, photo.rgba.size()));
  EXPECT_TRUE(session->processor().photoLoaded());
  EXPECT_EQ(mark, LayerPixel(s.scribbleLayer, 0, 0));
  EXPECT_EQ(3, session->marking().storedBlurType());
  // Taking the session up writes nothing into the document: it is as it was saved.
  EXPECT_EQ(events, Events());
  EXPECT_EQ(-1, session->resumeFromDocument()) << "once only";

  // In blur mode 1, as the main view chooses it, the segmentation of the kept marks runs on the photo to the
  // end of its chain.
  session->marking().setBlurMode(1);
  session->processor().grabCutWithScribble();
  EXPECT_TRUE(plugintest::serveUntil([&] { return log.hasEnded(7); }));
  EXPECT_EQ(5, log.started().front());
  EXPECT_EQ(events, Events()) << "the chain's run records nothing in the document";

  // The tool the main view chooses on taking the session up is made when it first paints: choosing it
  // records nothing, and a stroke with it still marks.
  session->marking().changeColor(plugin::kSubjectColour);
  session->marking().changeBrush("pen_1.bru");
  EXPECT_EQ(events, Events()) << "choosing the tool records nothing";
  log.clear();
  Stroke({{-60, 40}, {0, 50}, {60, 60}});
  EXPECT_TRUE(session->marking().hasBrush());
  EXPECT_GT(Events(), events);
  EXPECT_TRUE(plugintest::serveUntil([&] { return log.hasEnded(7); }));
}

TEST_F(ResumeSessionTest, ADocumentWithoutTheImportsLayersKeepsTheStartState) {
  StartSession();
  const std::string file = WriteGradient("photo.png", 120, 90, imageio::EncodeFormat::Png);
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"a new document", [] {}},
      {"a layer added over the marks",
       [&] {
         ASSERT_EQ(0, ImportAndSettle(file));
         DWD_Layer_Add(h, DWD_Layer_GetCount(h));
       }},
      {"the level marks' layer deleted",
       [&] {
         ASSERT_EQ(0, ImportAndSettle(file));
         DWD_Layer_Delete(h, session->state().levelLayer, true);
       }},
      {"the bottom layer shown",
       [&] {
         ASSERT_EQ(0, ImportAndSettle(file));
         DWD_Layer_SetVisible(h, DWD_Layer_GetIDWithOrder(h, 0), true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    Reopen();
    const int layers = DWD_Layer_GetCount(h);
    views.photos = 0;
    EXPECT_EQ(-1, session->resumeFromDocument());
    EXPECT_FALSE(session->state().photoLoaded());
    EXPECT_FALSE(session->processor().photoLoaded());
    EXPECT_EQ(0, views.photos);
    EXPECT_EQ(layers, DWD_Layer_GetCount(h));
    // The next case starts from a new document.
    session.reset();
    DWD_CloseDatabase(h);
    h = nullptr;
    std::remove(path.c_str());
    Reopen();
  }
}

}  // namespace

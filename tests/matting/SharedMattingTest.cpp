/*
 * Drives SharedMatting through whole runs on synthetic soft discs whose true alpha is known, and
 * checks the matte, the cut-out, the return codes and the number of display callbacks. A run takes
 * a fixed order: the photo buffer goes in twice, through a load call and then setImageBuffer, next
 * comes a trimap (0 background, 128 unknown, 255 subject), and solveAlpha then reports through the
 * callback that Recorder supplies. A stop request outlasts the call it interrupts, so the tests
 * withdraw it with stopThread(false) before they expect another result. The remaining tests cover
 * the working-size rule, refused buffers and loading from files.
 */
#include "matting/SharedMatting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <chrono>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/matting/MattingFixtures.h"

namespace {

// OpenCV's own worker pool (TBB) is not instrumented for the thread checker, which then reports races inside
// it; OpenCV runs sequentially here, so the threads checked are the matting code's own.
const int kOpenCvSequential = (cv::setNumThreads(0), 0);

using matting::SharedMatting;
using matting_test::makeSoftDisc;
using matting_test::trimapFromAlpha;

struct Recorder {
  int displayCalls = 0;
  cv::Mat lastResult;
  // The callback holds a pointer to this Recorder, which therefore has to stay in place for as
  // long as a SharedMatting may call it. As a fixture member it outlives the objects local to a
  // test.
  SharedMatting::DisplayCallback display() {
    return [this](const cv::Mat& result) {
      ++displayCalls;
      // This shares the pixels instead of copying them, so a test that needs a result after
      // further runs clones it.
      lastResult = result;
    };
  }
};

// Mean absolute difference between matte / 255 and the true alpha over the pixels where `where` is
// non-zero. A matte value of 128 against alpha 0.5 adds about 0.002. `alpha` must be CV_32F,
// `where` 8-bit, and both the size of the matte. An empty selection gives 0.0 instead of dividing
// by zero.
double meanAlphaError(const SharedMatting& m, const cv::Mat& alpha, const cv::Mat& where) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < alpha.rows; ++y)
    for (int x = 0; x < alpha.cols; ++x)
      if (where.at<uchar>(y, x)) {
        sum += std::abs(m.matte().at<uchar>(y, x) / 255.0 - alpha.at<float>(y, x));
        ++count;
      }
  return count ? sum / count : 0.0;
}

TEST(SharedMattingSize, WorkingSizeRules) {
  // The expected sizes fit a 320 x 240 box, turned to 240 x 320 for portrait photos, by the
  // smaller of the two scales and without enlarging. 1000 x 800 takes min(0.32, 0.30) and becomes
  // 300 x 240; 600 x 700 takes min(0.40, 0.457) and becomes 240 x 280; 200 x 100 stays.
  struct Case {
    int w, h, expectW, expectH;
  } cases[] = {
      {1000, 800, 300, 240}, {1600, 900, 320, 180}, {900, 1600, 180, 320}, {320, 240, 320, 240},
      {200, 100, 200, 100},  {1472, 1104, 320, 240}, {1472, 981, 320, 213}, {600, 700, 240, 280},
  };
  for (const Case& c : cases) {
    // resetImageSize overwrites its arguments, so copies go in and the case keeps the input size
    // for the failure message.
    int w = c.w, h = c.h;
    SharedMatting::resetImageSize(w, h);
    EXPECT_EQ(w, c.expectW) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.expectH) << c.w << "x" << c.h;
  }
}

class SharedMattingRun : public ::testing::Test {
 protected:
  // A failing ASSERT leaves only this helper, not the test that called it.
  void load(SharedMatting& m, const matting_test::SyntheticPhoto& p) {
    ASSERT_EQ(m.loadImageWithBuffer(p.rgbaBottomUp.data(), p.width, p.height, 4), 0);
    ASSERT_EQ(m.setImageBuffer(p.rgbaBottomUp.data(), p.width, p.height, 4), 0);
  }
  matting_test::SyntheticPhoto photo = makeSoftDisc(200, 150, 45.0f, 8.0f);
  Recorder recorder;
};

TEST_F(SharedMattingRun, KnownAlphaIsRecoveredInTheUnknownBand) {
  SharedMatting m(recorder.display(), nullptr);
  load(m, photo);
  cv::Mat trimap = trimapFromAlpha(photo.alpha, 4);
  ASSERT_EQ(m.loadTrimap(trimap.data, photo.width, photo.height, 1), 0);
  ASSERT_EQ(m.solveAlpha(), 0);
  ASSERT_EQ(recorder.displayCalls, 1);

  EXPECT_LT(meanAlphaError(m, photo.alpha, trimap == 128), 0.08);
  // Exactly zero is possible because known pixels must keep their trimap value, and 0 and 255
  // divide to exactly 0.0 and 1.0.
  EXPECT_EQ(meanAlphaError(m, photo.alpha, trimap != 128), 0.0);

  // The cut-out: BGRA premultiplied, the photo itself where the matte is nearly opaque, nothing where it is
  // nearly clear, and colours never above their alpha in between.
  const cv::Mat& result = recorder.lastResult;
  ASSERT_EQ(result.type(), CV_8UC4);
  ASSERT_EQ(result.size(), cv::Size(photo.width, photo.height));
  int middle = 0;
  for (int y = 0; y < result.rows; ++y)
    for (int x = 0; x < result.cols; ++x) {
      const int a = m.matte().at<uchar>(y, x);
      const cv::Vec4b r = result.at<cv::Vec4b>(y, x);
      const cv::Vec3b c = photo.bgr.at<cv::Vec3b>(y, x);
      // Three ranges of matte value: 3 must give four zero bytes, 252 the photo's colour with
      // alpha raised to 255, and 100 an alpha of 100 with no colour channel above 100.
      if (a < 6) {
        ASSERT_EQ(r, cv::Vec4b(0, 0, 0, 0));
      } else if (a >= 250) {
        ASSERT_EQ(r, cv::Vec4b(c[0], c[1], c[2], 255));
      } else {
        ++middle;
        ASSERT_EQ(r[3], a);
        ASSERT_LE(std::max({r[0], r[1], r[2]}), a);
      }
    }
  // Without a pixel in the middle range the premultiplication checks above would pass without
  // having run.
  EXPECT_GT(middle, 0);
}

TEST_F(SharedMattingRun, ResultDoesNotDependOnTheNumberOfThreads) {
  cv::Mat trimap = trimapFromAlpha(photo.alpha, 12);
  cv::Mat mattes[2], foregrounds[2];
  int threads[2] = {1, 4};
  for (int k = 0; k < 2; ++k) {
    SharedMatting m(recorder.display(), nullptr);
    m.setWorkerThreads(threads[k]);
    load(m, photo);
    ASSERT_EQ(m.loadTrimap(trimap.data, photo.width, photo.height, 1), 0);
    ASSERT_EQ(m.solveAlpha(), 0);
    mattes[k] = m.matte().clone();
    // countNonZero takes single-channel images only, so reshape(1) lays the colour channels side
    // by side as separate columns.
    foregrounds[k] = m.foreground().reshape(1).clone();
  }
  EXPECT_EQ(cv::countNonZero(mattes[0] != mattes[1]), 0);
  EXPECT_EQ(cv::countNonZero(foregrounds[0] != foregrounds[1]), 0);
}

TEST_F(SharedMattingRun, RunAfterOthersMatchesAFreshObject) {
  // The object keeps its per-pixel working arrays from run to run: after runs on another photo, on wider and
  // narrower bands and one that was stopped, a run gives exactly what a fresh object gives.
  const cv::Mat trimap = trimapFromAlpha(photo.alpha, 12);
  SharedMatting fresh(recorder.display(), nullptr);
  load(fresh, photo);
  ASSERT_EQ(fresh.loadTrimap(trimap.data, photo.width, photo.height, 1), 0);
  ASSERT_EQ(fresh.solveAlpha(), 0);
  // The second object reports to the same recorder, which will replace lastResult.
  const cv::Mat freshResult = recorder.lastResult.clone();

  SharedMatting m(recorder.display(), nullptr);
  const matting_test::SyntheticPhoto other = makeSoftDisc(260, 170, 60.0f, 6.0f);
  load(m, other);
  const cv::Mat otherTrimap = trimapFromAlpha(other.alpha, 25);
  ASSERT_EQ(m.loadTrimap(otherTrimap.data, other.width, other.height, 1), 0);
  ASSERT_EQ(m.solveAlpha(), 0);
  load(m, photo);
  for (int band : {4, 20}) {
    const cv::Mat t = trimapFromAlpha(photo.alpha, band);
    ASSERT_EQ(m.loadTrimap(t.data, photo.width, photo.height, 1), 0);
    ASSERT_EQ(m.solveAlpha(), 0);
  }
  // The stop races with the load and the solve below and may land before, during or after either,
  // so the return value of that solve is not checked.
  std::thread stopper([&] { m.stopThread(true); });
  ASSERT_EQ(m.loadTrimap(trimapFromAlpha(photo.alpha, 30).data, photo.width, photo.height, 1), 0);
  m.solveAlpha();
  // Join before withdrawing the stop; otherwise a late stopThread(true) could follow the reset and
  // halt the run being compared.
  stopper.join();
  m.stopThread(false);
  ASSERT_EQ(m.loadTrimap(trimap.data, photo.width, photo.height, 1), 0);
  ASSERT_EQ(m.solveAlpha(), 0);

  EXPECT_EQ(cv::countNonZero(m.matte() != fresh.matte()), 0);
  EXPECT_EQ(cv::countNonZero(m.foreground().reshape(1) != fresh.foreground().reshape(1)), 0);
  EXPECT_EQ(cv::norm(recorder.lastResult, freshResult, cv::NORM_INF), 0);
}

TEST_F(SharedMattingRun, TrimapWithoutUnknownPixelsIsTheMatte) {
  SharedMatting m(recorder.display(), nullptr);
  load(m, photo);
  // An OpenCV comparison yields only 0 and 255, so no pixel holds the unknown value 128.
  cv::Mat trimap = (photo.alpha > 0.5f);
  ASSERT_EQ(m.loadTrimap(trimap.data, photo.width, photo.height, 1), 0);
  ASSERT_EQ(m.solveAlpha(), 0);
  EXPECT_EQ(recorder.displayCalls, 1);
  EXPECT_EQ(cv::countNonZero(m.matte() != trimap), 0);
}

TEST_F(SharedMattingRun, MatteSavesToAnImageFileAndBadTargetsFail) {
  SharedMatting m(recorder.display(), nullptr);
  // save returns 0 on failure and non-zero on success, the reverse of the load calls. Here it
  // fails because no matte has been computed.
  EXPECT_EQ(m.save((::testing::TempDir() + "no_matte_yet.png").c_str()), 0);
  load(m, photo);
  cv::Mat trimap = (photo.alpha > 0.5f);
  ASSERT_EQ(m.loadTrimap(trimap.data, photo.width, photo.height, 1), 0);
  ASSERT_EQ(m.solveAlpha(), 0);

  const std::string path = ::testing::TempDir() + "matte_saved.png";
  ASSERT_NE(m.save(path.c_str()), 0);
  // IMREAD_UNCHANGED keeps the single channel, where the default would expand it to BGR. PNG is
  // lossless, so the values can be compared exactly.
  cv::Mat back = cv::imread(path, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(back.type(), CV_8UC1);
  EXPECT_EQ(cv::countNonZero(back != m.matte()), 0);
  std::remove(path.c_str());

  EXPECT_EQ(m.save((::testing::TempDir() + "matte.unknown_extension").c_str()), 0);
  EXPECT_EQ(m.save((::testing::TempDir() + "no_such_folder/matte.png").c_str()), 0);
}

TEST_F(SharedMattingRun, AllUnknownTrimapGivesADefinedClearMatte) {
  // No sample pair exists anywhere, so smoothing meets equal foreground and background colours everywhere.
  SharedMatting m(recorder.display(), nullptr);
  load(m, photo);
  cv::Mat trimap(photo.height, photo.width, CV_8UC1, cv::Scalar(128));
  ASSERT_EQ(m.loadTrimap(trimap.data, photo.width, photo.height, 1), 0);
  ASSERT_EQ(m.solveAlpha(), 0);
  EXPECT_EQ(cv::countNonZero(m.matte()), 0);
}

TEST_F(SharedMattingRun, StopAtAnyPointMakesNoCallbackAndTheObjectRunsAgain) {
  SharedMatting m(recorder.display(), nullptr);
  load(m, photo);
  cv::Mat trimap = trimapFromAlpha(photo.alpha, 20);
  for (int delayMs : {0, 2, 10, 30}) {
    m.stopThread(false);
    ASSERT_EQ(m.loadTrimap(trimap.data, photo.width, photo.height, 1), 0);
    std::atomic<bool> started{false};
    // -2 is a placeholder that the worker must overwrite; a stopped solve returns 0 just as a
    // finished one does.
    int result = -2;
    std::thread worker([&] {
      started = true;
      result = m.solveAlpha();
    });
    while (!started) std::this_thread::yield();
    // The delay counts from the moment the worker is running, so thread start-up time does not use
    // it up.
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    m.stopThread(true);
    worker.join();
    EXPECT_EQ(result, 0);
  }
  // A stop can land after the callback on a fast machine; then only that run reported.
  EXPECT_LE(recorder.displayCalls, 1);
  const int before = recorder.displayCalls;

  m.stopThread(false);
  ASSERT_EQ(m.loadTrimap(trimap.data, photo.width, photo.height, 1), 0);
  ASSERT_EQ(m.solveAlpha(), 0);
  EXPECT_EQ(recorder.displayCalls, before + 1);
  EXPECT_LT(meanAlphaError(m, photo.alpha, trimap == 128), 0.1);
}

TEST_F(SharedMattingRun, StoppedTrimapLoadLeavesNoTrimap) {
  SharedMatting m(recorder.display(), nullptr);
  load(m, photo);
  cv::Mat trimap = trimapFromAlpha(photo.alpha, 4);
  m.stopThread(true);
  // A stopped load still returns 0; the empty trimap is what shows that it did not finish.
  EXPECT_EQ(m.loadTrimapWithLowResolution(trimap.data, photo.width, photo.height, 1), 0);
  EXPECT_TRUE(m.trimap().empty());
  m.stopThread(false);
  // The stop has been withdrawn by now, so -1 comes from the absent trimap.
  EXPECT_EQ(m.solveAlpha(), -1);
  EXPECT_EQ(recorder.displayCalls, 0);
}

TEST_F(SharedMattingRun, LowResolutionObjectMatsAtWorkingSizeAndReportsAtFullSize) {
  matting_test::SyntheticPhoto big = makeSoftDisc(480, 300, 100.0f, 12.0f);
  SharedMatting m(recorder.display(), nullptr);
  ASSERT_EQ(m.loadSmallImageWithBuffer(big.rgbaBottomUp.data(), big.width, big.height, 4), 0);
  ASSERT_EQ(m.setImageBuffer(big.rgbaBottomUp.data(), big.width, big.height, 4), 0);
  EXPECT_TRUE(m.isLowResolution());
  // 480 x 300 scales by min(320 / 480, 240 / 300) = 2/3, giving 320 x 200.
  EXPECT_EQ(m.width(), 320);
  EXPECT_EQ(m.height(), 200);
  cv::Mat trimap = trimapFromAlpha(big.alpha, 10);
  ASSERT_EQ(m.loadTrimapWithLowResolution(trimap.data, big.width, big.height, 1), 0);
  EXPECT_EQ(m.trimap().size(), cv::Size(320, 200));
  ASSERT_EQ(m.solveAlpha(), 0);
  ASSERT_EQ(recorder.displayCalls, 1);
  EXPECT_EQ(recorder.lastResult.size(), cv::Size(480, 300));
  cv::Mat trueSmall;
  cv::resize(big.alpha, trueSmall, cv::Size(320, 200), 0, 0, cv::INTER_AREA);
  // The mask of ones selects the whole matte, known pixels included, which allows a tighter limit
  // than the checks on the unknown band alone.
  EXPECT_LT(meanAlphaError(m, trueSmall, cv::Mat(200, 320, CV_8UC1, cv::Scalar(1))), 0.03);
}

TEST(SharedMattingLoad, BadBuffersAreRefused) {
  SharedMatting m(nullptr, nullptr);
  unsigned char pixel[4] = {1, 2, 3, 4};
  EXPECT_EQ(m.loadImageWithBuffer(nullptr, 1, 1, 4), -1);
  EXPECT_EQ(m.loadImageWithBuffer(pixel, 1, 1, 2), -1);
  EXPECT_EQ(m.loadImageWithBuffer(pixel, 1, 1, 4), 0);
  EXPECT_EQ(m.setImageBuffer(pixel, 1, 1, 2), -1);
  EXPECT_EQ(m.loadTrimap(nullptr, 1, 1, 1), -1);
}

}  // namespace

namespace {

// A binary PPM: the simplest file the program's decoder reads.
std::string writePpm(const std::string& name, int width, int height) {
  const std::string path = ::testing::TempDir() + name;
  // Binary mode matters: text mode on Windows would write an extra byte before each value of 10.
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Red holds the column and green the row, so a pixel tells where it came from: row 10,
      // column 20 reads back as blue 200, green 10, red 20. Columns from 256 on wrap round, which
      // does not matter for the 400-wide file, as only its size is checked.
      const unsigned char rgb[3] = {static_cast<unsigned char>(x), static_cast<unsigned char>(y), 200};
      std::fwrite(rgb, 1, 3, f);
    }
  std::fclose(f);
  return path;
}

TEST(SharedMattingFiles, PhotosLoadAtFullAndWorkingSize) {
  const std::string path = writePpm("matting_photo.ppm", 200, 150);
  SharedMatting full(nullptr, nullptr);
  int w = 0, h = 0;
  ASSERT_EQ(full.loadImage(path.c_str(), w, h), 0);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 150);
  EXPECT_FALSE(full.isLowResolution());
  // Colour order as the matting code has always had it: blue, green, red.
  EXPECT_EQ(full.workingImage().at<cv::Vec3b>(10, 20), cv::Vec3b(200, 10, 20));

  const std::string big = writePpm("matting_big.ppm", 400, 300);
  SharedMatting low(nullptr, nullptr);
  ASSERT_EQ(low.loadImageWithLowResolution(big.c_str()), 0);
  EXPECT_TRUE(low.isLowResolution());
  EXPECT_EQ(low.width(), 320);
  EXPECT_EQ(low.height(), 240);

  EXPECT_EQ(low.loadImageWithLowResolution((::testing::TempDir() + "no_such_photo.png").c_str()), -1);
  // A failed load also drops the photo loaded before it, so the width falls from 320 to 0.
  EXPECT_EQ(low.width(), 0);
  std::remove(path.c_str());
  std::remove(big.c_str());
}

}  // namespace

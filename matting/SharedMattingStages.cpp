// The four stages of the alpha estimation by shared sampling and the cost functions they use.
// Precision follows the method as tuned for this program: thresholds, sentinels and the Tuple / Ftuple fields
// are float, colours double. Stages whose per-pixel results do not depend on the order of work run on all
// cores; their results are identical to a sequential pass.

#include <algorithm>
#include <cmath>
#include <cstdio>


#include "matting/GrowInSteps.h"
#include "matting/MattingProgress.h"
#include "matting/ParallelFor.h"
#include "matting/SharedMatting.h"

namespace matting {

namespace {

// The largest possible sum is 3 * 255 * 255 = 195075, which fits an int and converts to float
// exactly.
inline int distance2(const unsigned char* p, const unsigned char* q) {
  int d0 = p[0] - q[0], d1 = p[1] - q[1], d2 = p[2] - q[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

inline cv::Scalar toScalar(const unsigned char* c) { return cv::Scalar(c[0], c[1], c[2], 0); }

// ((c - b) . (f - b)) / |f - b|^2 over channels 0-2; with epsilon the denominator gets 1e-7.
inline double estimateAlpha(const cv::Scalar& c, const cv::Scalar& f, const cv::Scalar& b, bool withEpsilon) {
  // The result is the position of c's projection on the line from b (0) to f (1), and it is not
  // clamped. For grey c = 150, f = 200, b = 100 it is 15000 / 30000 = 0.5.
  double num = 0.0, den = 0.0;
  for (int k = 0; k < 3; ++k) {
    num += (c[k] - b[k]) * (f[k] - b[k]);
    den += (f[k] - b[k]) * (f[k] - b[k]);
  }
  // With equal f and b both sums are zero: the epsilon turns the result into 0, while without it
  // the division yields NaN, which callers of the plain form must expect.
  if (withEpsilon) den += 1e-7;
  return num / den;
}

// Colour distortion: how far c lies from its reconstruction by the pair (f, b), over 255.
inline float distortion(const cv::Scalar& c, const cv::Scalar& f, const cv::Scalar& b) {
  // Since alpha is left unclamped, this measures the distance from c to the endless line through f
  // and b, not to the segment between them. With f = (200, 0, 0), b = black and c = (100, 51, 0),
  // alpha is 0.5 and the result 51 / 255 = 0.2. Equal f and b give NaN.
  float alpha = static_cast<float>(estimateAlpha(c, f, b, false));
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    double r = c[k] - (alpha * f[k] + (1 - alpha) * b[k]);
    sum += r * r;
  }
  return static_cast<float>(std::sqrt(sum)) / 255.0f;
}

// In plain colour units, not divided by 255 as the distortion is; smoothing only uses it as a
// ratio of two such norms, where the scale cancels.
inline double colourNorm(const cv::Scalar& a, const cv::Scalar& b) {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
  return std::sqrt(sum);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Stage 1

void SharedMatting::expandKnown() {
  m_nExpandRadius = 6;
  const int R = m_nExpandRadius;
  // With the threshold at 5 this is 75, in the squared units of distance2: a pixel that differs by
  // 5 in all three channels just passes.
  const float T = static_cast<float>(static_cast<int>(m_fColorThreshold * m_fColorThreshold * 3.0));

  if (!stopped()) {
    const int trimapChannels = m_pTrimap.channels();
    for (int i = 0; i < m_nHeight; ++i) {
      const unsigned char* row = m_pTrimap.ptr<unsigned char>(i);
      // Only channel 0 counts, so a grey trimap and a three-channel one loaded from a file are
      // read alike. The trimap must already have the working size, as the row pointers rely on it.
      for (int j = 0; j < m_nWidth; ++j) m_trimapValue[index(i, j)] = row[static_cast<size_t>(j) * trimapChannels];
    }
  }
  m_vectorUnknown.clear();

  // Each row collects its own relabellings and unknown pixels; they are joined in row order afterwards.
  std::vector<std::vector<labelPoint>> rowLabels(static_cast<size_t>(m_nHeight));
  std::vector<std::vector<Point>> rowUnknown(static_cast<size_t>(m_nHeight));
  // Remembers that some worker gave up, even if the stop flag is lowered again before the labels
  // are applied; an incomplete scan must not relabel anything.
  std::atomic<bool> scanStopped{false};

  // During the scan m_trimapValue is only read, and a worker writes only to the lists of its own
  // rows, so no locking is needed and the split into chunks cannot change the outcome.
  parallelFor(0, m_nHeight, 4, m_nWorkerThreads, [&](int firstRow, int endRow) {
    for (int i = firstRow; i < endRow; ++i) {
      for (int j = 0; j < m_nWidth; ++j) {
        if (stopped()) {
          scanStopped = true;
          return;
        }
        if (known(i, j)) continue;
        const unsigned char* p = pixel(i, j);
        bool found = false;
        int label = -1;
        float dmin = 10000.0f;
        // Searches square rings of growing k around the pixel and ends at the first known pixel
        // that is close enough in colour. Ring 0 is the unknown pixel itself and finds nothing.
        // Within a ring the order of the tests decides, not the exact distance: a matching corner
        // of ring 2 (2.83 away) is taken before a side pixel (2 away), so reordering the tests can
        // change labels.
        for (int k = 0; k <= R && !found; ++k) {
          const int k1 = std::max(0, i - k), k2 = std::min(i + k, m_nHeight - 1);
          const int l1 = std::max(0, j - k), l2 = std::min(j + k, m_nWidth - 1);

          // Left and right columns of the ring, from top to bottom; in one row the left pixel has
          // precedence.
          for (int l = k1; l <= k2 && !found; ++l) {
            if (known(l, l1)) {
              float d = std::sqrt(static_cast<float>((i - l) * (i - l) + (j - l1) * (j - l1)));
              // Trims the square rings to a disc: a corner of ring 5 is 7.07 away and is dropped
              // although k is within the radius.
              if (d > R) continue;
              if (d <= dmin && distance2(p, pixel(l, l1)) <= T) {
                found = true;
                dmin = d;
                label = m_trimapValue[index(l, l1)];
              }
            }
            if (found) break;
            if (known(l, l2)) {
              float d = std::sqrt(static_cast<float>((i - l) * (i - l) + (j - l2) * (j - l2)));
              if (d > R) continue;
              if (d <= dmin && distance2(p, pixel(l, l2)) <= T) {
                found = true;
                dmin = d;
                label = m_trimapValue[index(l, l2)];
              }
            }
          }

          // Upper and lower rows of the ring, reached only when its columns gave no match.
          for (int l = l1; l <= l2 && !found; ++l) {
            if (known(k1, l)) {
              float d = std::sqrt(static_cast<float>((j - l) * (j - l) + (i - k1) * (i - k1)));
              if (d > R) continue;
              if (distance2(p, pixel(k1, l)) <= T && d <= dmin) {
                label = m_trimapValue[index(k1, l)];
                found = true;
                dmin = d;
              }
            }
            if (known(k2, l)) {
              float d = std::sqrt(static_cast<float>((j - l) * (j - l) + (i - k2) * (i - k2)));
              // This test also runs when the upper pixel of the same column has just matched, and
              // it accepts an equal distance, so on a tie the label of the lower pixel wins.
              if (d <= R && distance2(p, pixel(k2, l)) <= T && d <= dmin) {
                label = m_trimapValue[index(k2, l)];
                found = true;
                break;
              }
            }
          }
        }
        if (found)
          rowLabels[static_cast<size_t>(i)].push_back({i, j, label});
        else
          rowUnknown[static_cast<size_t>(i)].push_back({i, j});
      }
    }
  });

  // Joining by row gives the unknown points in reading order whatever thread found them. Smoothing
  // depends on that order, because each of its points sees the results of earlier ones.
  for (int i = 0; i < m_nHeight; ++i) {
    const auto& unknown = rowUnknown[static_cast<size_t>(i)];
    m_vectorUnknown.insert(m_vectorUnknown.end(), unknown.begin(), unknown.end());
  }
  // Labels are applied only after the whole scan, so an expanded pixel never serves as known in this pass.
  if (!stopped() && !scanStopped)
    for (const auto& labels : rowLabels)
      for (const labelPoint& lp : labels) m_trimapValue[index(lp.row, lp.col)] = lp.label;
}

// ---------------------------------------------------------------------------------------------------------------
// Sampling and costs

void SharedMatting::sample(Point p, std::vector<Point>& F, std::vector<Point>& B) const {
  const int n = m_nRayCount;
  const float inc = static_cast<float>(360.0 / n);
  // Turns the whole fan of rays by an angle that depends on the pixel's place, so neighbours look
  // in different directions and refinement can pool their finds. With 6 rays inc is 60 degrees;
  // row 4, column 5 gives (3 + 5) * 60 / 9 = 53.3 degrees.
  const float off = static_cast<float>((p.row % 3) * 3 + (p.col % 9)) * (inc / 9.0f);
  for (int k = 0; k < n; ++k) {
    const float theta = static_cast<float>(((k * inc + off) / 180.0f) * 3.1415926);
    const double s = std::sin(theta), c = std::cos(theta);
    bool takenF = false, takenB = false;
    // Walks outwards two pixels at a time with no length limit; the image border ends the walk at
    // the latest. A ray adds at most one subject and one background point, so either list can stay
    // empty and the two can differ in length.
    for (int r = 2;; r += 2) {
      const int row = static_cast<int>(s * r + p.row);
      const int col = static_cast<int>(c * r + p.col);
      if (row >= m_nHeight || col >= m_nWidth || row < 0 || col < 0) break;
      const int v = m_trimapValue[index(row, col)];
      if (!takenF && v == 255) {
        F.push_back({row, col});
        takenF = true;
      } else if (!takenB && v == 0) {
        B.push_back({row, col});
        takenB = true;
      }
      if (takenF && takenB) break;
    }
  }
}

// Cost of walking in a straight line from the first pixel to the second: squared colour
// differences between successive pixels are added up, so a path across strong edges is expensive.
float SharedMatting::eP(int i1, int j1, int i2, int j2) const {
  const float ci = static_cast<float>(i2 - i1);
  const float cj = static_cast<float>(j2 - j1);
  // The small term keeps the direction finite when both points coincide.
  const float len = std::sqrt(ci * ci + cj * cj) + 1e-7f;
  const float ei = ci / len;
  const float ej = cj / len;
  // Chosen so that the longer axis advances one pixel a step. For a direction of (0.6, 0.8) the
  // step is min(1.67, 1.25) = 1.25, which moves 0.75 rows and one column. The tiny terms avoid a
  // division by zero when one component is 0.
  const float step = std::min(1.0f / (std::fabs(ei) + 1e-10f), 1.0f / (std::fabs(ej) + 1e-10f));

  float result = 0.0f;
  int i = static_cast<int>(i1 + ei * 0.0f + 0.5f);
  if (i >= m_nHeight) return 0.0f;
  const unsigned char* previous = pixel(i1, j1);
  int ti = i1, tj = j1;
  for (float t = 0.0f;; t += step) {
    const int j = static_cast<int>(j1 + ej * t + 0.5f);
    // Only the upper bounds can be passed by a walk between two pixels of the image; the lower ones guard
    // against rounding all the same.
    if (j >= m_nWidth || j < 0 || i < 0) break;
    const unsigned char* cur = pixel(i, j);
    float z;
    if (ti > i && tj == j)
      z = ej;
    else if (ti == i && tj > j)
      z = ei;
    else
      z = 1.0f;
    result += static_cast<float>(distance2(cur, previous)) * z;

    if (std::fabs(ei * t) >= std::fabs(ci) || std::fabs(ej * t) >= std::fabs(cj)) break;
    // The next row is checked before it is used, because the loop head tests only the column's
    // upper bound and pixel() itself checks nothing.
    const int nextI = static_cast<int>(i1 + ei * (t + step) + 0.5f);
    if (nextI >= m_nHeight) break;
    previous = cur;
    ti = i;
    tj = j;
    i = nextI;
  }
  return result;
}

// Estimates from the cheapest paths how likely p belongs to the subject. Cheapest costs of 100 to
// the subject and 300 to the background give 300 / 400 = 0.75. An empty list keeps its cost of
// 1e10: no subject points push the result towards 0, no background points towards 1, and with both
// lists empty it is 0.5.
float SharedMatting::pfP(Point p, const std::vector<Point>& F, const std::vector<Point>& B) const {
  float fmin = 1e10f;
  for (const Point& f : F) fmin = std::min(fmin, eP(p.row, p.col, f.row, f.col));
  float bmin = 1e10f;
  for (const Point& b : B) bmin = std::min(bmin, eP(p.row, p.col, b.row, b.col));
  return bmin / (fmin + bmin + 1e-10f);
}

// Sums the squared distortion over the 3 x 3 neighbourhood, so a pair must explain the
// surroundings of the pixel and not just the pixel. At the border fewer terms are added; that does
// no harm, as costs are only compared between pairs of the same pixel.
float SharedMatting::nP(int i, int j, const cv::Scalar& f, const cv::Scalar& b) const {
  const int i1 = std::max(0, i - 1), i2 = std::min(i + 1, m_nHeight - 1);
  const int j1 = std::max(0, j - 1), j2 = std::min(j + 1, m_nWidth - 1);
  float result = 0.0f;
  for (int k = i1; k <= i2; ++k)
    for (int l = j1; l <= j2; ++l) {
      float m = distortion(colour(k, l), f, b);
      result += m * m;
    }
  return result;
}

// Cost of explaining p by one pair; lower is better. The caller passes dpf because it stays the
// same for all background points tried with one subject point.
float SharedMatting::gP(Point p, Point fp, Point bp, float dpf, float pf) const {
  const cv::Scalar f = colour(fp.row, fp.col);
  const cv::Scalar b = colour(bp.row, bp.col);
  const float alpha = static_cast<float>(estimateAlpha(colour(p.row, p.col), f, b, true));
  // Rejects a pair whose colours do not bracket the pixel's, before the costlier neighbourhood
  // sum. The value equals the starting minimum in gathering, where the comparison is strict, so
  // such a pair is never chosen.
  if (alpha > 1.1f || alpha < -0.1f) return 1e20f;
  const float N = nP(p.row, p.col, f, b);
  // Equals pf * (1 - alpha) + (1 - pf) * alpha, which is small when alpha agrees with the path
  // estimate. With pf = 0.75, an alpha of 0.9 gives 0.3 and an alpha of 0.1 gives 0.7.
  const float A = pf + (1 - 2 * pf) * alpha;
  const float dpb = distance(p, bp);
  return A * A * (N * N * N) * dpf * (dpb * dpb * dpb * dpb);
}

// The same cost, but with the subject distance worked out here and without the rejection by alpha,
// so a pair outside that range still gets its computed cost.
float SharedMatting::gP(Point p, Point fp, Point bp, float pf) const {
  const cv::Scalar f = colour(fp.row, fp.col);
  const cv::Scalar b = colour(bp.row, bp.col);
  const float alpha = static_cast<float>(estimateAlpha(colour(p.row, p.col), f, b, true));
  const float N = nP(p.row, p.col, f, b);
  const float A = pf + (1 - 2 * pf) * alpha;
  const float dpf = distance(p, fp);
  const float dpb = distance(p, bp);
  return A * A * (N * N * N) * dpf * (dpb * dpb * dpb * dpb);
}

// Mean squared colour difference between a sample and its 5 x 5 window, clipped at the border. The
// centre counts as a zero term: 24 neighbours that differ by 10 in one channel give 2400 / 25 =
// 96.
float SharedMatting::sigma2(Point p) const {
  const int i1 = std::max(0, p.row - 2), i2 = std::min(p.row + 2, m_nHeight - 1);
  const int j1 = std::max(0, p.col - 2), j2 = std::min(p.col + 2, m_nWidth - 1);
  const unsigned char* c = pixel(p.row, p.col);
  float sum = 0.0f;
  int count = 0;
  for (int k = i1; k <= i2; ++k)
    for (int l = j1; l <= j2; ++l) {
      sum += static_cast<float>(distance2(pixel(k, l), c));
      ++count;
    }
  return static_cast<float>(sum / (count + 1e-10));
}

// The flag marks the entry as usable in refinement, which skips those left at -1. The spreads are
// kept so that refinement can judge whether the pixel's own colour may stand in for the averaged
// sample colour.
SharedMatting::Tuple SharedMatting::pairTuple(Point f, Point b) const {
  Tuple tuple;
  tuple.flag = 1;
  tuple.colorF = colour(f.row, f.col);
  tuple.colorB = colour(b.row, b.col);
  tuple.spreadF = sigma2(f);
  tuple.spreadB = sigma2(b);
  return tuple;
}

// ---------------------------------------------------------------------------------------------------------------
// Stage 2

void SharedMatting::gathering() {
  const int count = static_cast<int>(m_vectorUnknown.size());
  m_vectorTuple.clear();
  if (!growInSteps(m_vectorTuple, static_cast<size_t>(count), Tuple(), [this] { return stopped(); })) {
    m_vectorTuple.clear();  // stopped before any point was gathered
    return;
  }
  // Bytes rather than vector<bool>, whose neighbouring entries share storage and could not be
  // written from several threads at once.
  std::vector<unsigned char> done(static_cast<size_t>(count), 0);

  // Each index writes only its own tuple, its own done byte and the m_unknownIndex entry of its
  // own pixel, while the trimap and the photo are only read. That makes the result independent of
  // the thread count.
  parallelFor(0, count, 256, m_nWorkerThreads, [&](int first, int last) {
    std::vector<Point> F, B;
    for (int n = first; n < last; ++n) {
      if (stopped()) return;
      const Point p = m_vectorUnknown[static_cast<size_t>(n)];
      F.clear();
      B.clear();
      sample(p, F, B);
      const float pf = pfP(p, F, B);
      Tuple tuple;
      if (!F.empty()) {
        float gmin = 1e20f;
        bool chosen = false;
        Point bestF{0, 0}, bestB{0, 0};
        for (const Point& f : F) {
          if (stopped()) break;
          if (B.empty()) continue;
          const float dpf = distance(p, f);
          for (const Point& b : B) {
            // A pair of equal colours has a NaN cost, fails the comparison below and is never
            // chosen. When no pair qualifies the tuple keeps its flag of -1.
            const float g = gP(p, f, b, dpf, pf);
            if (g < gmin) {
              gmin = g;
              bestF = f;
              bestB = b;
              chosen = true;
            }
            if (stopped()) break;
          }
        }
        if (chosen) tuple = pairTuple(bestF, bestB);
      }
      m_vectorTuple[static_cast<size_t>(n)] = tuple;
      // The way back from a pixel to its tuple, which refinement uses to find the samples of
      // neighbouring unknown pixels.
      m_unknownIndex[index(p.row, p.col)] = n;
      done[static_cast<size_t>(n)] = 1;
    }
  });

  // After a stop only the unbroken run of finished entries counts, as a sequential pass would have left it.
  if (stopped()) {
    // With done = 1, 1, 0, 1 two tuples are kept and the fourth is dropped, so the length alone
    // tells which indices hold a finished entry.
    size_t finished = 0;
    while (finished < done.size() && done[finished]) ++finished;
    m_vectorTuple.resize(finished);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Stage 3

void SharedMatting::refineSample() {
  // One entry a pixel (and one spare): a known pixel's own, the others empty until the unknown pass below fills
  // them. The array keeps its entries from run to run (at full size some hundred megabytes, whose fresh pages
  // would cost more than the rest of the stage), and each is written here once.
  const size_t pixels = static_cast<size_t>(m_nWidth) * m_nHeight;
  // Stopped while the array grows, it may be short: nothing below runs then, and the next run grows it on.
  if (!growInSteps(m_vectorFtuple, pixels + 1, Ftuple(), [this] { return stopped(); })) return;
  size_t written = 0;
  for (int i = 0; i < m_nHeight && !stopped(); ++i) {
    for (int j = 0; j < m_nWidth; ++j) {
      if (stopped()) break;
      Ftuple& t = m_vectorFtuple[static_cast<size_t>(index(i, j))];
      written = static_cast<size_t>(index(i, j)) + 1;
      const int v = m_trimapValue[index(i, j)];
      // Tested on the expanded trimap, so pixels relabelled in stage 1 are treated as known here.
      // Unknown entries must be reset, since the array still holds values from the previous run.
      if (v != 0 && v != 255) {
        t = Ftuple();
        continue;
      }
      // A known pixel uses its own colour for both sides with full confidence, so smoothing can
      // read known and unknown entries in the same way.
      t.colorF = t.colorB = colour(i, j);
      t.alpha = v == 255 ? 1.0f : 0.0f;
      t.confidence = 1.0f;
      m_alpha[index(i, j)] = v == 255 ? 255 : 0;
    }
  }
  // After a stop nothing reads the entries (smoothing and the foreground look at the flag first), and the next
  // run writes every one of them again: clearing the rest would only hold the stop up.
  if (stopped()) return;
  // After a complete pass this clears only what lies beyond the last pixel.
  std::fill(m_vectorFtuple.begin() + static_cast<std::ptrdiff_t>(written), m_vectorFtuple.end(), Ftuple());

  const int count = static_cast<int>(m_vectorUnknown.size());
  const int tuples = static_cast<int>(m_vectorTuple.size());
  // Workers read the tuples and write only their own pixel's entry, never reading another's, so
  // the order of work does not matter.
  parallelFor(0, count, 256, m_nWorkerThreads, [&](int first, int last) {
    for (int n = first; n < last; ++n) {
      if (stopped()) return;
      const Point p = m_vectorUnknown[static_cast<size_t>(n)];
      const cv::Scalar c = colour(p.row, p.col);
      const int i1 = std::max(0, p.row - 5), i2 = std::min(p.row + 5, m_nHeight - 1);
      const int j1 = std::max(0, p.col - 5), j2 = std::min(p.col + 5, m_nWidth - 1);

      // The three lowest distortions in ascending order, with the tuple index of each in kept.
      // Inserting 0.2 into 0.1, 0.3, 0.5 leaves 0.1, 0.2, 0.3. The comparisons are strict, so
      // among equal values the one met first stays ahead.
      float m[3] = {1e10f, 1e10f, 1e10f};
      int kept[3] = {-1, -1, -1};
      int num = 0;
      for (int k = i1; k <= i2; ++k) {
        for (int l = j1; l <= j2; ++l) {
          if (known(k, l)) continue;
          const int idx = m_unknownIndex[index(k, l)];
          // m_unknownIndex may hold an index that has no tuple in this run; the bounds check keeps
          // it from being followed.
          if (idx < 0 || idx >= tuples) continue;
          const Tuple& t = m_vectorTuple[static_cast<size_t>(idx)];
          if (t.flag == -1) continue;
          const float d = distortion(c, t.colorF, t.colorB);
          if (d > m[2]) continue;
          if (d < m[0]) {
            m[2] = m[1];
            kept[2] = kept[1];
            m[1] = m[0];
            kept[1] = kept[0];
            m[0] = d;
            kept[0] = idx;
            ++num;
          } else if (d < m[1]) {
            m[2] = m[1];
            kept[2] = kept[1];
            m[1] = d;
            kept[1] = idx;
            ++num;
          } else if (d < m[2]) {
            m[2] = d;
            kept[2] = idx;
            ++num;
          }
        }
      }

      // num counted every insertion, including those that pushed out an earlier candidate, so it
      // can exceed the three slots. Capped, it is the number of slots filled.
      num = std::min(num, 3);
      float sumF[3] = {0, 0, 0}, sumB[3] = {0, 0, 0}, spreadF = 0, spreadB = 0;
      for (int k = 0; k < num; ++k) {
        const Tuple& t = m_vectorTuple[static_cast<size_t>(kept[k])];
        for (int ch = 0; ch < 3; ++ch) {
          sumF[ch] += static_cast<float>(t.colorF[ch]);
          sumB[ch] += static_cast<float>(t.colorB[ch]);
        }
        spreadF += t.spreadF;
        spreadB += t.spreadB;
      }
      // With no candidate the sums are zero, and the tiny term makes the means black and the
      // spreads 0 instead of NaN.
      const float inv = static_cast<float>(1.0 / (num + 1e-10));
      const cv::Scalar meanF(sumF[0] * inv, sumF[1] * inv, sumF[2] * inv, 0);
      const cv::Scalar meanB(sumB[0] * inv, sumB[1] * inv, sumB[2] * inv, 0);
      const float SF = spreadF * inv, SB = spreadB * inv;

      auto distanceF2 = [&](const cv::Scalar& a) {
        float s = 0.0f;
        for (int ch = 0; ch < 3; ++ch) {
          float d = static_cast<float>(c[ch] - a[ch]);
          s += d * d;
        }
        return s;
      };
      // If the pixel lies closer to the mean sample than the samples' own surroundings vary, its
      // own colour is used. A difference of 6 in each channel is 108, so a spread of 150 selects c
      // and a spread of 100 keeps the mean.
      const cv::Scalar fc = distanceF2(meanF) < SF ? c : meanF;
      const cv::Scalar bc = distanceF2(meanB) < SB ? c : meanB;

      float confidence;
      // Both sides can become c at once, which says nothing about alpha. A tiny confidence, not
      // zero, leaves the pixel almost without weight in its neighbours' smoothing.
      if ((fc[0] == bc[0] && fc[1] == bc[1] && fc[2] == bc[2]) || num == 0) {
        confidence = 1e-8f;
      } else {
        // Measured against the means, not against fc and bc, which may already be the pixel's own
        // colour. A distortion of 0.1 gives exp(-1) = 0.37.
        confidence = std::exp(-10.0f * distortion(c, meanF, meanB));
        // Equal mean colours leave the distortion undefined; such a pixel earns no confidence, so that no
        // undefined weight reaches its neighbours' smoothing.
        if (std::isnan(confidence)) confidence = 1e-8f;
      }

      Ftuple& out = m_vectorFtuple[static_cast<size_t>(index(p.row, p.col))];
      out.colorF = fc;
      out.colorB = bc;
      out.confidence = confidence;
      out.alpha = static_cast<float>(std::max(0.0, std::min(1.0, estimateAlpha(c, fc, bc, true))));
    }
  });

  m_vectorTuple.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Stage 4: sequential, each point sees the smoothed colours of the points before it.

void SharedMatting::localSmooth() {
  const float r = 5.641896f;
  const float sig2 = 3.5367765f;
  // A refinement stopped while its array grew leaves it short; the flag is up then and no point is smoothed.
  const bool refined = m_vectorFtuple.size() > static_cast<size_t>(m_nWidth) * m_nHeight;

  for (const Point& p : m_vectorUnknown) {
    if (!refined || stopped()) break;
    const int x = p.row, y = p.col;
    Ftuple& P = m_vectorFtuple[static_cast<size_t>(index(x, y))];
    const float pAlpha = P.alpha;

    // The casts can admit a row just outside the radius: for x = 20 the range is 14 to 25, and row
    // 14 is 6 away. The distance test in the loop drops it.
    const int i1 = std::max(static_cast<int>(x - r), 0), i2 = std::min(m_nHeight - 1, static_cast<int>(x + r));
    const int j1 = std::max(static_cast<int>(y - r), 0), j2 = std::min(m_nWidth - 1, static_cast<int>(y + r));

    float Wf = 0, Wb = 0, Sfb = 0, Sd = 0, Wa = 0, Aa = 0;
    double Fsum[3] = {0, 0, 0}, Bsum[3] = {0, 0, 0};
    for (int k = i1; k <= i2; ++k) {
      for (int l = j1; l <= j2; ++l) {
        const float d = std::sqrt(static_cast<float>((y - l) * (y - l) + (x - k) * (x - k)));
        if (d > r) continue;
        const Ftuple& Q = m_vectorFtuple[static_cast<size_t>(index(k, l))];
        // The weight falls quickly with distance: 1 at the centre, about 0.32 two pixels away and
        // below 0.001 at five.
        const float g = std::exp(-(d * d) / sig2);
        float wc = g * Q.confidence;
        // For the colour averages, neighbours count by how much their alpha differs from this
        // pixel's, so one with the same alpha adds nothing. The centre is exempt, as its own
        // difference of 0 would remove it.
        if (d != 0) wc *= std::fabs(Q.alpha - pAlpha);
        Wf += wc * Q.alpha;
        Wb += wc * (1 - Q.alpha);
        for (int ch = 0; ch < 3; ++ch) {
          Fsum[ch] += (wc * Q.alpha) * Q.colorF[ch];
          Bsum[ch] += (wc * (1 - Q.alpha)) * Q.colorB[ch];
        }
        // Zero for alpha 0 or 1 and largest at 0.5, so the typical distance between subject and
        // background colour is learned from mixed pixels only.
        const float wfb = Q.confidence * Q.alpha * (1 - Q.alpha);
        Sfb += wfb;
        Sd += wfb * static_cast<float>(colourNorm(Q.colorF, Q.colorB));
        // Known pixels get an extra weight of 1, which anchors the smoothed alpha to the trimap
        // even near the edge of the disc, where g is almost 0.
        const float wa = g * Q.confidence + (known(k, l) ? 1.0f : 0.0f);
        Wa += wa;
        Aa += wa * Q.alpha;
      }
    }

    cv::Scalar F, B;
    for (int ch = 0; ch < 3; ++ch) {
      // If no neighbour carries weight for a side, its sum is 0 too, and the tiny term makes that
      // colour black instead of NaN.
      B[ch] = std::max(0.0, std::min(255.0, Bsum[ch] / (Wb + 1e-200)));
      F[ch] = std::max(0.0, std::min(255.0, Fsum[ch] / (Wf + 1e-200)));
    }
    const double dfb = Sd / (Sfb + 1e-200);
    const cv::Scalar c = colour(x, y);
    // Trust in the alpha computed from the smoothed colours: lowered when they lie closer together
    // than is typical here, and when they reproduce the pixel badly. A norm of 60 against 120 with
    // a distortion of 0.05 gives 0.5 * 0.61 = 0.30. Without mixed pixels dfb is 0, and min limits
    // the infinite ratio to 1.
    double conf = std::min(1.0, colourNorm(F, B) / dfb) * std::exp(-10.0 * distortion(c, F, B));
    // Equal smoothed colours leave the distortion undefined: then only the smoothed alpha is trusted.
    if (std::isnan(conf)) conf = 0.0;
    const double alphaLow = std::max(0.0, std::min(1.0, Aa / (Wa + 1e-200)));
    const double alphaEst = estimateAlpha(c, F, B, true);
    // Blends the two estimates: conf 0.3, alphaLow 0.8 and alphaEst 0.6 give 0.74 * 255 = 188.7,
    // stored as 188. alphaEst is not clamped by itself, so the limits on the next line are needed.
    const double value = ((1 - conf) * alphaLow + conf * alphaEst) * 255;
    m_alpha[index(x, y)] = std::isnan(value) ? 0 : static_cast<int>(std::max(0.0, std::min(255.0, value)));

    // Only the colours are written back; alpha and confidence stay as refined. Later points in the
    // list therefore see smoothed colours but unsmoothed alphas, and changing the order of the
    // points changes the matte.
    P.colorF = F;
    P.colorB = B;
  }

  // Must follow the loop, because it copies the smoothed subject colours out of the entries.
  getForegoundData();
  // The entries stay, meaning nothing, for the next run to overwrite (see refineSample).
  m_vectorUnknown.clear();
  if (progressShown()) std::printf("local: size = %d,...\n", static_cast<int>(m_vectorUnknown.size()));
}

// Fills the foreground picture from the subject colour of each entry: the smoothed one for unknown
// pixels, the photo's own for known ones, background included. An array left short by a stopped
// refinement is not read at all.
void SharedMatting::getForegoundData() {
  if (m_vectorFtuple.size() < static_cast<size_t>(m_nWidth) * m_nHeight) return;
  for (int i = 0; i < m_nHeight; ++i) {
    if (stopped()) break;
    unsigned char* row = m_pForeground.ptr<unsigned char>(i);
    for (int j = 0; j < m_nWidth; ++j) {
      const Ftuple& t = m_vectorFtuple[static_cast<size_t>(index(i, j))];
      // The fraction is cut off, not rounded. The colours are photo bytes or values clamped to
      // 0-255 by smoothing, so the cast to a byte does not wrap.
      for (int ch = 0; ch < 3; ++ch) row[j * 3 + ch] = static_cast<unsigned char>(static_cast<int>(t.colorF[ch]));
    }
  }
}

}  // namespace matting

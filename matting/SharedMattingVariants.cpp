// Variants of the sampling that the matting run does not use: all unknown points at once (Sample, Sample2),
// one point into fixed arrays (sample2) and the gathering built on it (gathering2). Points are (row, column).

#include <algorithm>
#include <cmath>
#include <vector>

#include "matting/SharedMatting.h"

namespace matting {

namespace {

// The common ray step: one pixel along the ray's major axis.
inline float rayStep(float theta) {
  // The smaller reciprocal belongs to the larger of |sin| and |cos|, which is what makes the step
  // one pixel long on that axis: 1 at 0 degrees, about 1.41 at 45. The 1e-10 keeps an
  // axis-parallel ray from dividing by zero.
  return std::min(1.0f / (std::fabs(std::sin(theta)) + 1e-10f), 1.0f / (std::fabs(std::cos(theta)) + 1e-10f));
}

// Walks the ray from (row0, col0) at angle theta in common steps, handing each pixel it meets inside the image
// and that pixel's trimap value to visit(row, col, value), until visit returns true or the ray leaves the image.
template <typename Visit>
void walkRay(int row0, int col0, float theta, int width, int height, const std::vector<int>& trimap, Visit visit) {
  const float step = rayStep(theta);
  const float sn = std::sin(theta), cs = std::cos(theta);
  for (float t = 0.0f;; t += step) {
    const int row = static_cast<int>(row0 + sn * t + 0.5f);
    const int col = static_cast<int>(col0 + cs * t + 0.5f);
    if (row < 0 || row >= height || col < 0 || col >= width) return;
    if (visit(row, col, trimap[static_cast<size_t>(row * width + col)])) return;
  }
}

}  // namespace

// A ray can give one point of each kind, the first it meets, so a point's two lists hold at most
// m_nRayCount entries each and may be empty. F[u] and B[u] belong to m_vectorUnknown[u].
void SharedMatting::Sample(std::vector<std::vector<Point>>& F, std::vector<std::vector<Point>>& B) const {
  F.clear();
  B.clear();
  const int n = m_nRayCount;
  // Needs a ray count of 1 to 360: above that the spacing a becomes 0, and the remainder by a
  // below is undefined.
  const int a = 360 / n;
  const int s = static_cast<int>(a * 1.7f / 9.0f);
  for (const Point& p : m_vectorUnknown) {
    std::vector<Point> fs, bs;
    // The start angle varies with the position, so neighbours look along different directions.
    // With 4 rays a is 90 and s is 17: point (3, 4) starts at 7 * 17 % 90 = 29 and looks along 29,
    // 119, 209 and 299 degrees.
    const int start = ((p.row + p.col) * s) % a;
    for (int i = 0; i < n; ++i) {
      const float theta = (static_cast<float>(start + i * a) / 180.0f) * 3.1415925f;
      bool haveF = false, haveB = false;
      walkRay(p.row, p.col, theta, m_nWidth, m_nHeight, m_trimapValue, [&](int row, int col, int v) {
        if (!haveB && v < 50) {
          bs.push_back({row, col});
          haveB = true;
        } else if (!haveF && v >= 201) {
          fs.push_back({row, col});
          haveF = true;
        }
        // After the first hit the ray goes on, across known pixels if need be, to look for the
        // other kind.
        return haveF && haveB;
      });
    }
    F.push_back(fs);
    B.push_back(bs);
  }
}

// A ray ends at the first pixel that is exactly 255 or 0, so nF + nB never exceeds m_nRayCount. F
// and B must each have room for that many points, since all rays may hit the same kind.
void SharedMatting::sample2(Point p, Point* F, Point* B, int& nF, int& nB) const {
  nF = nB = 0;
  const int n = m_nRayCount;
  const float inc = static_cast<float>(360.0 / n);
  // With 4 rays inc is 90, so point (4, 5) is turned by (1 * 3 + 5) * 10 = 80 degrees and its rays
  // run at 80, 170, 260 and 350.
  const float off = static_cast<float>((p.row % 3) * 3 + (p.col % 9)) * (inc / 9.0f);
  for (int k = 0; k < n; ++k) {
    const float theta = static_cast<float>(((k * inc + off) / 180.0f) * 3.1415926);
    walkRay(p.row, p.col, theta, m_nWidth, m_nHeight, m_trimapValue, [&](int row, int col, int v) {
      if (v == 255)
        F[nF++] = {row, col};
      else if (v == 0)
        B[nB++] = {row, col};
      else
        return false;
      return true;
    });
  }
}

// Results are stored by ray number, not appended: ray k writes slot k of F[u] or of B[u],
// whichever kind it meets first. A slot that its ray does not write keeps what it held.
void SharedMatting::Sample2(std::vector<std::vector<Point>>& F, std::vector<std::vector<Point>>& B) const {
  const int n = m_nRayCount;
  const int a = 360 / n;
  const int s = static_cast<int>(a * 1.7f / 9.0f);
  // The outer vectors are not grown here: the caller sizes them, and unknown points beyond the
  // shorter one are skipped.
  const size_t count = std::min({m_vectorUnknown.size(), F.size(), B.size()});
  for (size_t u = 0; u < count; ++u) {
    const Point& p = m_vectorUnknown[u];
    if (F[u].size() < static_cast<size_t>(n)) F[u].resize(static_cast<size_t>(n));
    if (B[u].size() < static_cast<size_t>(n)) B[u].resize(static_cast<size_t>(n));
    const int start = ((p.row + p.col) * s) % a;
    for (int k = 0; k < n; ++k) {
      const float theta = (static_cast<float>(start + k * a) / 180.0f) * 3.1415925f;
      walkRay(p.row, p.col, theta, m_nWidth, m_nHeight, m_trimapValue, [&](int row, int col, int v) {
        if (v < 50)
          B[u][static_cast<size_t>(k)] = {row, col};
        else if (v >= 201)
          F[u][static_cast<size_t>(k)] = {row, col};
        else
          return false;
        return true;
      });
    }
  }
}

float SharedMatting::pfP2(Point p, const Point* F, const Point* B, int nF, int nB) const {
  return pfP(p, std::vector<Point>(F, F + nF), std::vector<Point>(B, B + nB));
}

void SharedMatting::gathering2() {
  const size_t n = static_cast<size_t>(std::max(m_nRayCount, 0));
  std::vector<Point> F(n), B(n);
  m_vectorTuple.clear();
  for (size_t u = 0; u < m_vectorUnknown.size(); ++u) {
    const Point p = m_vectorUnknown[u];
    int nF = 0, nB = 0;
    std::fill(F.begin(), F.end(), Point{0, 0});
    std::fill(B.begin(), B.end(), Point{0, 0});
    sample2(p, F.data(), B.data(), nF, nB);
    const float pf = pfP2(p, F.data(), B.data(), nF, nB);
    float gmin = 1e20f;
    bool chosen = false;
    Point bestF{0, 0}, bestB{0, 0};
    for (int i = 0; i < nF; ++i) {
      const Point& f = F[static_cast<size_t>(i)];
      const float dpf = distance(p, f);
      for (int j = 0; j < nB; ++j) {
        const float g = gP(p, f, B[static_cast<size_t>(j)], dpf, pf);
        // The strict comparison keeps the earliest of equally cheap pairs.
        if (g < gmin) {
          gmin = g;
          bestF = f;
          bestB = B[static_cast<size_t>(j)];
          chosen = true;
        }
      }
    }
    // A point without a pair still gets a default Tuple, so m_vectorTuple stays in step with
    // m_vectorUnknown and the position stored in m_unknownIndex fits both.
    m_vectorTuple.push_back(chosen ? pairTuple(bestF, bestB) : Tuple());
    m_unknownIndex[index(p.row, p.col)] = static_cast<int>(u);
  }
}

}  // namespace matting

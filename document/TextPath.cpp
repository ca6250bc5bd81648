/*
 * Places the characters of a string along a cubic Bezier path by matching two running sums: the
 * path length at each sample and the text width at the end of each character. The alignment
 * decides which character comes first and on which sample; from there one forward walk puts each
 * character where the previous one ends, until the text or the path runs out. Results are
 * appended, so the caller's vector is not emptied first.
 */
#include "document/TextPath.h"

#include <FTGL/ftgl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

qvpoint Lerp(const qvpoint& a, const qvpoint& b, float t) { return qvpoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Repeated interpolation between the four control points: t 0 gives p[0] and t 1 gives p[3].
qvpoint BezierPoint(const qvpoint* p, float t) {
  const qvpoint a = Lerp(p[0], p[1], t), b = Lerp(p[1], p[2], t), c = Lerp(p[2], p[3], t);
  const qvpoint d = Lerp(a, b, t), e = Lerp(b, c, t);
  return Lerp(d, e, t);
}

float UpperX(FTFont* font, const wchar_t* text) { return font->BBox(text).Upper().Xf(); }

// The samples of the path and the running lengths: len[k] is the length from sample 0 to sample k + 1.
void SamplePath(const qvpoint* points, std::vector<qvpoint>& samples, std::vector<float>& len) {
  for (float t = 0.0f; t < 1.0f; t = static_cast<float>(static_cast<double>(t) + 0.001)) {
    samples.push_back(BezierPoint(points, t));
  }
  // The loop stops below 1, so the end point is added by itself and the path ends exactly on it.
  samples.push_back(points[3]);
  float sum = 0.0f;
  for (size_t k = 0; k + 1 < samples.size(); ++k) {
    sum += std::hypot(samples[k + 1].x - samples[k].x, samples[k + 1].y - samples[k].y);
    len.push_back(sum);
  }
}

}  // namespace

float GetPointAngle(int index, const std::vector<qvpoint>& points) {
  if (points.empty()) return 0.0f;
  const int last = static_cast<int>(points.size()) - 1;
  // Both neighbours are clamped to the valid range, so the first and last samples use a one-sided
  // difference.
  const int prev = index < 1 ? 0 : std::min(index - 1, last);
  const int next = index + 1 > last ? last : index + 1;
  return static_cast<float>(
      std::atan2(points[next].y - points[prev].y, points[next].x - points[prev].x));
}

int GetPathPoints(const qvpoint* points, const std::wstring& text, std::vector<CHARACTER_INFO>& characters,
                  TEXT_ALIGMENT alignment, float spacing, FTFont* font) {
  if (!points || !font || text.empty() || alignment == 3) return 0;
  std::vector<qvpoint> S;
  std::vector<float> len;
  SamplePath(points, S, len);
  const int n = static_cast<int>(S.size());
  const float L = len.back();

  // A space has no ink to measure, so half a T stands for its width. With a T of 40 and spacing 1,
  // half is 20 and extra 10: a space takes 30 and a T 50.
  const float half = 0.5f * UpperX(font, L"T");
  const float extra = spacing * half * 0.5f;
  std::vector<float> end;
  float sum = 0.0f;
  for (wchar_t ch : text) {
    const wchar_t one[2] = {ch, 0};
    sum += ch == L' ' ? half + extra : UpperX(font, one) + extra;
    end.push_back(sum);
  }
  const int count = static_cast<int>(text.size());
  const float T = end.back();
  auto start = [&](int i) { return i > 0 ? end[static_cast<size_t>(i - 1)] : 0.0f; };
  // The first sample from k on whose running length is above `length`, or -1.
  auto advance = [&](int k, float length) {
    // len[k] ends at sample k + 1, so the sample returned lies at or just before the length. The
    // search only goes forward, which suits lengths that grow from call to call.
    for (; k < n - 1; ++k) {
      if (len[static_cast<size_t>(k)] > length) return k;
    }
    return -1;
  };
  auto place = [&](int i, int k) {
    characters.push_back(CHARACTER_INFO{S[static_cast<size_t>(k)], GetPointAngle(k, S), std::wstring(1, text[i])});
  };

  if (alignment < 0 || alignment > 3) {
    // Stored formats may carry any number; an unknown one starts the text at the start of the path.
    std::fprintf(stderr, "text alignment %d placed from the start of the path\n", alignment);
    alignment = 0;
  }
  if (alignment == 0) {
    int k = 0;
    for (int i = 0; i < count; ++i) {
      place(i, k);
      // A character is placed by its start alone, so the last one may reach beyond the end of the
      // path.
      k = advance(k, end[static_cast<size_t>(i)]);
      if (k < 0) break;
    }
    return 0;
  }

  int first = 0;
  int firstPoint = 0;
  if (alignment == 1) {
    int m = 0;
    // Finds the character that contains the middle of the text: three widths of 50 end at 50, 100
    // and 150, half is 75, so m is 1.
    for (int i = 0; i < count; ++i) {
      if (end[static_cast<size_t>(i)] > T * 0.5f) {
        m = i;
        break;
      }
    }
    int p = advance(0, L * 0.5f);
    p = p < 1 ? 0 : p - 1;
    firstPoint = p;
    // Steps back from the middle while there is room. On a path of 400 with a text of 150,
    // character 0 starts 75 before the middle, so its sample needs a running length below 125.
    for (int c = m; c > 0 && p > 0;) {
      int q = p;
      while (q >= 1 && !(L * 0.5f - len[static_cast<size_t>(q)] > T * 0.5f - start(c - 1))) --q;
      if (q < 1) break;
      first = c - 1;
      firstPoint = q;
      p = q;
      c = c - 1;
    }
  } else {
    int p = n - 1;
    // Works back from the end: character j needs more than T - start(j) of path after its sample.
    // The loop stops at the first character without room.
    for (int j = count - 1; j >= 0; --j) {
      while (p > 0 && !(L - len[static_cast<size_t>(p - 1)] > T - start(j))) --p;
      if (p == 0) break;
      first = j;
      firstPoint = p;
    }
  }
  // len has one entry fewer than there are samples, so the last sample takes the full length.
  const float base = firstPoint < n - 1 ? len[static_cast<size_t>(firstPoint)] : L;
  int k = firstPoint;
  for (int i = first; i < count; ++i) {
    place(i, k);
    k = advance(k, base + end[static_cast<size_t>(i)] - start(first));
    if (k < 0) break;
  }
  return 0;
}

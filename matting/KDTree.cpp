/*
 * Builds a k-d tree over points with double coordinates and answers nearest-point and within-range
 * queries on it. An ExamplarSet gathers the points, either sized by create() and then filled by
 * readData(), or grown by push_back(); KDTree2::create() then splits a copy of it recursively into
 * nodes. Building and both queries share one rule: coordinates below the split value go left,
 * equal or greater ones go right, and the distance to the split decides whether the far side can
 * be skipped. destroy() frees the nodes and belongs before another create(), which overwrites the
 * root pointer.
 */
#include "matting/KDTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "matting/MattingAssert.h"

namespace KDTree2 {

_Examplar::_Examplar(int dims) {
  if (dims >= 1) {
    _ex.assign(static_cast<size_t>(dims), 0.0);
    dom_dims = dims;
  }
}

double& _Examplar::operator[](int dim) {
  MATTING_ASSERT(dim < dom_dims);
  return _ex[static_cast<size_t>(dim)];
}

double _Examplar::operator[](int dim) const {
  MATTING_ASSERT(dim < dom_dims);
  return _ex[static_cast<size_t>(dim)];
}

double Distance_exm(const _Examplar& a, const _Examplar& b) {
  int dims = a.getDomDims();
  // No real distance is negative, so -1 marks points that cannot be compared. The queries do not
  // test for it: a target must have as many coordinates as the points in the tree.
  if (dims != b.getDomDims() || dims < 1) return -1.0;
  double sum = 0.0;
  for (int i = 0; i < dims; ++i) {
    double d = a[i] - b[i];
    sum += d * d;
  }
  return std::sqrt(sum);
}

bool ExamplarCompare::operator()(const _Examplar& a, const _Examplar& b) const { return a[_dim] < b[_dim]; }

_HyperRectangle::_HyperRectangle(const _Examplar& mx, const _Examplar& mn) : min(mn), max(mx) {
  MATTING_ASSERT(mx.getDomDims() == mn.getDomDims());
}

// A size below the vector's length leaves surplus points in _ex_set beyond _size; sorting, ranges
// and push_back go by _size and disregard them.
ExamplarSet::ExamplarSet(const std::vector<_Examplar>& examplars, int size, int dims)
    : _ex_set(examplars), _size(std::max(0, size)), _dims(std::max(0, dims)) {
  // The count must describe the points actually held, or indexing would leave the vector.
  if (_size > static_cast<int>(_ex_set.size())) _size = static_cast<int>(_ex_set.size());
}

// The set starts empty whatever size says, because push_back appends: counting blank points here
// would put them ahead of the real ones.
ExamplarSet::ExamplarSet(int size, int dims) : _size(0), _dims(std::max(0, dims)) { (void)size; }

void ExamplarSet::create(int size, int dims) {
  _ex_set.clear();
  _size = 0;
  if (size >= 1 && dims >= 1) {
    _ex_set.assign(static_cast<size_t>(size), _Examplar(dims));
    _size = size;
    _dims = dims;
  }
}

int ExamplarSet::readData(const int* pData, int count) {
  MATTING_ASSERT(pData);
  int used = 0;
  for (int p = 0; p < _size; ++p) {
    // Stops before a point that would be incomplete. With 3 dimensions and a count of 7, two
    // points are filled, the seventh value is unused and later points keep their old coordinates.
    if (used + _dims > count) break;
    for (int d = 0; d < _dims; ++d) _ex_set[static_cast<size_t>(p)][d] = static_cast<double>(pData[used + d]);
    used += _dims;
  }
  return 0;
}

int ExamplarSet::readData(const char* file) {
  std::ifstream fin(file);
  MATTING_ASSERT(fin.is_open() && "fin != NULL");
  return readData(fin);
}

int ExamplarSet::readData(std::ifstream& fin) {
  MATTING_ASSERT(fin.good() && "fin != NULL");
  for (int p = 0; p < _size; ++p) {
    // Skipping white space first makes a trailing newline count as the end of the data instead of
    // the start of another point.
    if (!(fin >> std::ws) || fin.eof()) break;
    for (int d = 0; d < _dims; ++d) fin >> _ex_set[static_cast<size_t>(p)][d];
  }
  fin.close();
  return 0;
}

_HyperRectangle ExamplarSet::calculateRange() const {
  MATTING_ASSERT(_size > 0);
  MATTING_ASSERT(_dims > 0);
  // Both corners start at the first point, which is why the set must not be empty.
  _Examplar mn(_ex_set[0]);
  _Examplar mx(_ex_set[0]);
  for (int p = 1; p < _size; ++p) {
    for (int d = 0; d < _dims; ++d) {
      double v = _ex_set[static_cast<size_t>(p)][d];
      if (v < mn[d]) mn[d] = v;
      if (v > mx[d]) mx[d] = v;
    }
  }
  return _HyperRectangle(mx, mn);
}

void ExamplarSet::sortByDim(int dim) {
  std::sort(_ex_set.begin(), _ex_set.begin() + _size, ExamplarCompare(dim));
}

bool ExamplarSet::remove(int idx) {
  if (idx < 0 || idx >= _size) return false;
  _ex_set.erase(_ex_set.begin() + idx);
  --_size;
  return true;
}

void ExamplarSet::push_back(const _Examplar& ex) {
  // Drops any surplus beyond _size, so that the new point lands at index _size.
  _ex_set.resize(static_cast<size_t>(_size));
  _ex_set.push_back(ex);
  ++_size;
}

_Examplar& ExamplarSet::operator[](int idx) {
  MATTING_ASSERT(idx < _size);
  return _ex_set[static_cast<size_t>(idx)];
}

const _Examplar& ExamplarSet::operator[](int idx) const {
  MATTING_ASSERT(idx < _size);
  return _ex_set[static_cast<size_t>(idx)];
}

KDTreeNode* KDTree2::create(const ExamplarSet& exm_set, const std::function<bool()>& stopped) {
  m_pRoot = createKDTree(exm_set, stopped);
  return m_pRoot;
}

KDTreeNode* KDTree2::createKDTree(const ExamplarSet& exm_set, const std::function<bool()>& stopped) {
  int n = exm_set.size();
  // stopped is asked once per node. A stop midway leaves a well-formed tree that lacks the
  // subtrees not yet built, so the caller has to ask stopped itself to know whether the tree is
  // complete.
  if (n == 0 || (stopped && stopped())) return nullptr;
  ExamplarSet work(exm_set);
  int dims = work.getDims();

  // Split on the dimension of largest variance; the lower dimension wins ties.
  int split = 0;
  // Below any possible variance, so the first dimension is accepted even when all points coincide.
  double bestVariance = -0.1;
  for (int d = 0; d < dims; ++d) {
    double sum = 0.0;
    for (int p = 0; p < n; ++p) sum += work[p][d];
    double mean = sum / n;
    double variance = 0.0;
    for (int p = 0; p < n; ++p) {
      double diff = work[p][d] - mean;
      variance += diff * diff;
    }
    variance /= n;
    if (variance > bestVariance) {
      bestVariance = variance;
      split = d;
    }
  }

  // Taken before the median is removed, so the box covers the node's own point as well as both
  // subtrees.
  _HyperRectangle range = work.calculateRange();
  work.sortByDim(split);
  int mid = n / 2;
  _Examplar point = work[mid];
  work.remove(mid);

  ExamplarSet leftSet(0, dims);
  ExamplarSet rightSet(0, dims);
  for (int p = 0; p < work.size(); ++p) {
    // Compares values instead of cutting at mid, since equal values may sit before the median.
    // Sorted values 1, 3, 3, 5 have mid 2: the left set gets 1, the right set 3 and 5.
    if (work[p][split] < point[split])
      leftSet.push_back(work[p]);
    else
      rightSet.push_back(work[p]);
  }

  KDTreeNode* node = new KDTreeNode(split, point, range);
  node->left = createKDTree(leftSet, stopped);
  if (node->left) node->left->parent = node;
  node->right = createKDTree(rightSet, stopped);
  if (node->right) node->right->parent = node;
  return node;
}

void KDTree2::destroyKDTree(KDTreeNode*& root) {
  if (!root) return;
  if (root == m_pRoot) m_pRoot = nullptr;  // a later query must not walk freed nodes
  destroyKDTree(root->left);
  destroyKDTree(root->right);
  delete root;
  root = nullptr;
}

void KDTree2::destroy() {
  // destroyKDTree takes its pointer by reference. Given m_pRoot itself, clearing m_pRoot there
  // would also null root before its children were reached, so a local copy is passed.
  KDTreeNode* root = m_pRoot;
  destroyKDTree(root);
  m_pRoot = nullptr;
}

std::pair<_Examplar, double> KDTree2::findNearest(const _Examplar& target) const {
  // An empty point at infinite distance tells the caller that there was nothing to search.
  if (!m_pRoot) return {_Examplar(), std::numeric_limits<double>::infinity()};
  return findNearest_i(m_pRoot, target);
}

std::pair<_Examplar, double> KDTree2::findNearest_i(KDTreeNode* node, const _Examplar& target) const {
  if (!node) return {_Examplar(), std::numeric_limits<double>::infinity()};
  // Serves as an explicit stack: it holds the nodes whose own point and far side are still to be
  // examined.
  std::vector<KDTreeNode*> path;
  // Every subtree that is searched is first descended toward the target, so its near side is always searched
  // before its far side is considered: the result is the true nearest point.
  auto descend = [&](KDTreeNode* from) {
    for (KDTreeNode* n = from; n;) {
      path.push_back(n);
      int s = n->dim;
      n = (target[s] <= n->dom_elt[s]) ? n->left : n->right;
    }
  };
  descend(node);

  _Examplar nearest;
  double best = std::numeric_limits<double>::infinity();
  while (!path.empty()) {
    KDTreeNode* b = path.back();
    path.pop_back();
    double d = Distance_exm(b->dom_elt, target);
    // Strict, so among equally distant points the first one examined is kept.
    if (best > d) {
      nearest = b->dom_elt;
      best = d;
    }
    int s = b->dim;
    // The side the descent did not take. It can be skipped when the split lies at least as far off
    // as the best point. For a target at 5.0 and a split at 8.7 the cut difference is 3, so a best
    // of 3.5 still searches that side.
    KDTreeNode* other = (target[s] <= b->dom_elt[s]) ? b->right : b->left;
    // The split difference is cut to an integer, which only widens the search. A node whose target-side child
    // is missing ends a descent early; its other side is still considered here.
    if (other && best > std::fabs(std::trunc(b->dom_elt[s] - target[s]))) descend(other);
  }
  return {nearest, best};
}

// Matches are appended in the order the tree is walked, not sorted by distance, and earlier
// contents of results stay. The return value counts just this call's matches.
int KDTree2::findNearest(const _Examplar& target, double range,
                         std::vector<std::pair<_Examplar, double>>& results) const {
  return findNearest_range(m_pRoot, target, range, results);
}

int KDTree2::findNearest_range(KDTreeNode* node, const _Examplar& target, double range,
                               std::vector<std::pair<_Examplar, double>>& results) const {
  if (!node) return 0;
  int count = 0;
  double d = Distance_exm(node->dom_elt, target);
  if (range >= d) {
    results.emplace_back(node->dom_elt, d);
    count = 1;
  }
  int s = node->dim;
  // The sign picks the near side, and the size is the least distance a far-side point can have.
  // With range 2, a target at 5 and a split at 8, diff is -3 and only the left side is searched.
  double diff = target[s] - node->dom_elt[s];
  KDTreeNode* nearSide = (diff <= 0) ? node->left : node->right;
  KDTreeNode* farSide = (diff <= 0) ? node->right : node->left;
  count += findNearest_range(nearSide, target, range, results);
  // A far-side point can lie exactly at the range; it is included like any other point within range.
  if (range >= std::fabs(diff)) count += findNearest_range(farSide, target, range, results);
  return count;
}

}  // namespace KDTree2

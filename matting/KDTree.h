#pragma once
// A small k-d tree over points of any dimension ("examples"): the point type, a point set with loaders and
// helpers, and a tree answering nearest-point and fixed-radius queries. The blur-level map uses it with pixel
// positions.

#include <fstream>
#include <functional>
#include <utility>
#include <vector>

namespace KDTree2 {

class _Examplar {
 public:
  _Examplar() = default;
  explicit _Examplar(int dims);
  _Examplar(const _Examplar& other) = default;
  _Examplar& operator=(const _Examplar& other) = default;

  double& operator[](int dim);
  double operator[](int dim) const;
  int getDomDims() const { return dom_dims; }

 private:
  std::vector<double> _ex;
  int dom_dims = 0;
};

// Euclidean distance; -1.0 when the dimensions differ or are below 1.
double Distance_exm(const _Examplar& a, const _Examplar& b);

class ExamplarCompare {
 public:
  explicit ExamplarCompare(int dim) : _dim(dim) {}
  bool operator()(const _Examplar& a, const _Examplar& b) const;

 private:
  int _dim;
};

struct _HyperRectangle {
  _Examplar min;
  _Examplar max;
  _HyperRectangle() = default;
  _HyperRectangle(const _Examplar& mx, const _Examplar& mn);
};

class ExamplarSet {
 public:
  ExamplarSet() = default;
  ExamplarSet(const std::vector<_Examplar>& examplars, int size, int dims);
  ExamplarSet(int size, int dims);

  void create(int size, int dims);
  int readData(const int* pData, int count);
  int readData(const char* file);
  int readData(std::ifstream& fin);

  _HyperRectangle calculateRange() const;
  void sortByDim(int dim);
  bool remove(int idx);
  void push_back(const _Examplar& ex);

  _Examplar& operator[](int idx);
  const _Examplar& operator[](int idx) const;
  int size() const { return _size; }
  int getDims() const { return _dims; }

 private:
  std::vector<_Examplar> _ex_set;
  int _size = 0;
  int _dims = 0;
};

struct KDTreeNode {
  int dim = 0;
  _Examplar dom_elt;
  _HyperRectangle range_hr;
  KDTreeNode* left = nullptr;
  KDTreeNode* right = nullptr;
  KDTreeNode* parent = nullptr;
  KDTreeNode(int splitDim, const _Examplar& point, const _HyperRectangle& range)
      : dim(splitDim), dom_elt(point), range_hr(range) {}
};

class KDTree2 {
 public:
  // stopped, when given, is asked before each node is made; once it answers true the nodes not yet made are left
  // out, so that a build over many points gives way to a stop at once. The caller drops such a tree.
  KDTreeNode* create(const ExamplarSet& exm_set, const std::function<bool()>& stopped = nullptr);
  KDTreeNode* createKDTree(const ExamplarSet& exm_set, const std::function<bool()>& stopped = nullptr);
  void destroyKDTree(KDTreeNode*& root);
  void destroy();

  // The nearest stored point and its distance; (an empty point, +infinity) for an empty tree.
  std::pair<_Examplar, double> findNearest(const _Examplar& target) const;
  std::pair<_Examplar, double> findNearest_i(KDTreeNode* node, const _Examplar& target) const;

  // Appends every stored point within range of target (node before children, near side first); returns how many.
  int findNearest(const _Examplar& target, double range, std::vector<std::pair<_Examplar, double>>& results) const;
  int findNearest_range(KDTreeNode* node, const _Examplar& target, double range,
                        std::vector<std::pair<_Examplar, double>>& results) const;

  KDTreeNode* root() const { return m_pRoot; }

 private:
  KDTreeNode* m_pRoot = nullptr;
};

}  // namespace KDTree2

/*
 * Checks the k-d tree by building small sets of 2-D points and comparing its answers with
 * hand-worked or brute-force results. Each test fills an ExamplarSet from a flat array of ints,
 * two per point, and creates a tree from it. The tests then inspect the nodes or run nearest and
 * radius searches, and the tests that build a tree destroy it at the end.
 */
#include "matting/KDTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace KDTree2;

_Examplar point(double x, double y) {
  _Examplar p(2);
  p[0] = x;
  p[1] = y;
  return p;
}

TEST(KDTree, RootSplitsOnTheDimensionOfLargestVariance) {
  const int data[] = {1, 5, 2, 1, 3, 9, 4, 3};
  ExamplarSet set;
  set.create(4, 2);
  set.readData(data, 8);
  KDTree2::KDTree2 tree;
  // The x values 1, 2, 3, 4 have variance 1.25 and the y values 5, 1, 9, 3 have 8.75, so the split
  // is on dimension 1. Sorted by y, the upper of the two middle points is (1, 5).
  KDTreeNode* root = tree.create(set);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->dim, 1);
  EXPECT_EQ(root->dom_elt[0], 1.0);
  EXPECT_EQ(root->dom_elt[1], 5.0);
  tree.destroyKDTree(root);
  // A search after the destroy must find an empty tree, reported as an infinite distance.
  EXPECT_EQ(tree.findNearest(point(0, 0)).second, std::numeric_limits<double>::infinity());
}

int nodesBelow(const KDTreeNode* node) {
  return node ? 1 + nodesBelow(node->left) + nodesBelow(node->right) : 0;
}

// A build over many points gives way to a stop: the nodes not made when it came are left out.
TEST(KDTree, ABuildAskedToStopMakesNoFurtherNodes) {
  std::vector<int> data;
  for (int k = 0; k < 200; ++k) data.insert(data.end(), {k * 37 % 101, k * 53 % 89});
  ExamplarSet set;
  set.create(200, 2);
  set.readData(data.data(), static_cast<int>(data.size()));
  for (int allowed : {0, 19, 1000}) {
    int asks = 0;
    KDTree2::KDTree2 tree;
    // The first `allowed` asks answer no, so the count matches only if the build asks once per
    // node: 0 gives an empty tree, 19 gives 19 nodes, and 1000 never stops the 200.
    tree.create(set, [&] { return asks++ >= allowed; });
    EXPECT_EQ(nodesBelow(tree.root()), std::min(allowed, 200)) << allowed;
    tree.destroy();
  }
}

TEST(KDTree, ReadDataFillsOnlyWholePoints) {
  const int data[] = {7, 8, 9};
  ExamplarSet set;
  set.create(3, 2);
  // Three ints make one whole point; the leftover 9 must not reach set[1].
  set.readData(data, 3);
  EXPECT_EQ(set[0][0], 7.0);
  EXPECT_EQ(set[0][1], 8.0);
  EXPECT_EQ(set[1][0], 0.0);
  set.create(0, 2);
  EXPECT_EQ(set.size(), 0);
  EXPECT_EQ(set.getDims(), 2);
}

TEST(KDTree, NearestEqualsBruteForceOnRandomSets) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 40; ++round) {
    int n = 1 + round * 7;
    // Integer grid points as the blur-level map gives them, with many equal coordinates.
    std::uniform_int_distribution<int> coord(0, round % 2 ? 40 : 400);
    std::vector<int> data;
    for (int k = 0; k < 2 * n; ++k) data.push_back(coord(rng));
    ExamplarSet set;
    set.create(n, 2);
    set.readData(data.data(), 2 * n);
    KDTree2::KDTree2 tree;
    KDTreeNode* root = tree.create(set);
    std::uniform_real_distribution<double> query(-20.0, 420.0);
    for (int q = 0; q < 50; ++q) {
      _Examplar target = point(query(rng), query(rng));
      double best = std::numeric_limits<double>::infinity();
      for (int k = 0; k < n; ++k) best = std::min(best, Distance_exm(set[k], target));
      auto found = tree.findNearest(target);
      // Distances are compared rather than points, because equally near points may be returned in
      // either order.
      ASSERT_DOUBLE_EQ(found.second, best) << "round " << round << " query " << q;
      EXPECT_DOUBLE_EQ(Distance_exm(found.first, target), best);

      std::vector<std::pair<_Examplar, double>> within;
      // The added 3 keeps the range positive when the query hits a point exactly, and the nearest
      // point is always inside it.
      double range = best * 2 + 3;
      int expected = 0;
      for (int k = 0; k < n; ++k) expected += Distance_exm(set[k], target) <= range;
      EXPECT_EQ(tree.findNearest(target, range, within), expected);
      EXPECT_EQ(static_cast<int>(within.size()), expected);
    }
    tree.destroyKDTree(root);
  }
}

TEST(KDTree, RadiusSearchIncludesAFarSidePointExactlyAtTheRange) {
  ExamplarSet set;
  set.create(3, 2);
  const int data[] = {0, 0, 10, 0, 20, 0};
  set.readData(data, 6);
  KDTree2::KDTree2 tree;
  KDTreeNode* root = tree.create(set);
  std::vector<std::pair<_Examplar, double>> within;
  // (0, 0) and (10, 0) both lie exactly 5 away, so the bound is inclusive and the range is a plain
  // distance, not a squared one.
  EXPECT_EQ(tree.findNearest(point(5, 0), 5.0, within), 2);
  tree.destroyKDTree(root);
}

}  // namespace

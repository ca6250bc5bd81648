#include "matting/MaxFlowGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <queue>
#include <random>
#include <vector>

namespace {

using IntGraph = matting::Graph<int, int, int>;

TEST(MaxFlowGraph, SinglePairEdgeIsTheBottleneck) {
  IntGraph g(2, 1);
  g.add_node(2);
  g.add_edge(0, 1, 5, 0);
  g.add_tweights(0, 10, 0);
  g.add_tweights(1, 0, 10);
  EXPECT_EQ(g.maxflow(), 5);
  EXPECT_EQ(g.what_segment(0), IntGraph::SOURCE);
  EXPECT_EQ(g.what_segment(1), IntGraph::SINK);
  g.test_consistency();
}

TEST(MaxFlowGraph, TerminalWeightsCombineAndFreeNodesTakeTheDefault) {
  IntGraph g(3, 0);
  g.add_node(3);
  g.add_tweights(0, 10, 0);
  g.add_tweights(0, 0, 4);
  EXPECT_EQ(g.get_trcap(0), 6);
  EXPECT_EQ(g.maxflow(), 4);
  EXPECT_EQ(g.what_segment(2, IntGraph::SOURCE), IntGraph::SOURCE);
  EXPECT_EQ(g.what_segment(2, IntGraph::SINK), IntGraph::SINK);
}

TEST(MaxFlowGraph, NodeArrayGrowsByHalf) {
  IntGraph g(16, 4);
  g.add_node(14);
  g.add_node(5);
  EXPECT_EQ(g.get_node_capacity(), 24);
  g.add_node(20);
  EXPECT_EQ(g.get_node_capacity(), 39);
  EXPECT_EQ(g.get_node_num(), 39);
}

TEST(MaxFlowGraph, StopBeforeStartLeavesTheInitialTrees) {
  std::atomic<bool> stop{true};
  IntGraph g(3, 2, nullptr, &stop);
  g.add_node(3);
  g.add_edge(0, 1, 7, 7);
  g.add_edge(1, 2, 7, 7);
  g.add_tweights(0, 9, 2);
  g.add_tweights(2, 0, 9);
  EXPECT_EQ(g.maxflow(), 2);  // only what the terminal capacities of node 0 carry directly
  EXPECT_EQ(g.what_segment(0), IntGraph::SOURCE);
  EXPECT_EQ(g.what_segment(2), IntGraph::SINK);
  EXPECT_EQ(g.what_segment(1, IntGraph::SINK), IntGraph::SINK);  // in no tree
}

// Independent reference: Edmonds–Karp on a dense capacity matrix, source n, sink n + 1.
long edmondsKarp(std::vector<std::vector<long>> cap, int s, int t) {
  const int n = static_cast<int>(cap.size());
  long flow = 0;
  for (;;) {
    std::vector<int> prev(n, -1);
    prev[s] = s;
    std::queue<int> q;
    q.push(s);
    while (!q.empty() && prev[t] < 0) {
      int u = q.front();
      q.pop();
      for (int v = 0; v < n; ++v)
        if (prev[v] < 0 && cap[u][v] > 0) {
          prev[v] = u;
          q.push(v);
        }
    }
    if (prev[t] < 0) return flow;
    long b = LONG_MAX;
    for (int v = t; v != s; v = prev[v]) b = std::min(b, cap[prev[v]][v]);
    for (int v = t; v != s; v = prev[v]) {
      cap[prev[v]][v] -= b;
      cap[v][prev[v]] += b;
    }
    flow += b;
  }
}

struct RandomNetwork {
  int n;
  std::vector<std::vector<long>> cap;  // n + 2 square, source n, sink n + 1
};

RandomNetwork buildRandom(std::mt19937& rng, IntGraph& g, int n, int edges) {
  RandomNetwork net{n, std::vector<std::vector<long>>(n + 2, std::vector<long>(n + 2, 0))};
  std::uniform_int_distribution<int> node(0, n - 1), capacity(0, 20), coin(0, 2);
  g.add_node(n);
  for (int e = 0; e < edges; ++e) {
    int i = node(rng), j = node(rng);
    if (i == j) continue;
    int c = capacity(rng), r = coin(rng) ? capacity(rng) : 0;
    g.add_edge(i, j, c, r);
    net.cap[i][j] += c;
    net.cap[j][i] += r;
  }
  for (int i = 0; i < n; ++i) {
    int s = coin(rng) == 0 ? capacity(rng) : 0;
    int t = coin(rng) == 0 ? capacity(rng) : 0;
    g.add_tweights(i, s, t);
    net.cap[n][i] += s;
    net.cap[i][n + 1] += t;
  }
  return net;
}

long cutCapacity(const RandomNetwork& net, const IntGraph& g) {
  auto sourceSide = [&](int v) {
    if (v == net.n) return true;
    if (v == net.n + 1) return false;
    return g.what_segment(v) == IntGraph::SOURCE;
  };
  long total = 0;
  for (int u = 0; u < net.n + 2; ++u)
    for (int v = 0; v < net.n + 2; ++v)
      if (sourceSide(u) && !sourceSide(v)) total += net.cap[u][v];
  return total;
}

TEST(MaxFlowGraph, RandomGraphsMatchEdmondsKarpAndTheCut) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 60; ++round) {
    int n = 2 + round % 30;
    IntGraph g(n, 3 * n);
    RandomNetwork net = buildRandom(rng, g, n, 3 * n);
    long expected = edmondsKarp(net.cap, n, n + 1);
    EXPECT_EQ(g.maxflow(), expected) << "round " << round;
    EXPECT_EQ(cutCapacity(net, g), expected) << "round " << round;
    g.test_consistency();
  }
}

TEST(MaxFlowGraph, ReusedTreesGiveTheFlowOfTheChangedGraph) {
  std::mt19937 rng(777);
  for (int round = 0; round < 20; ++round) {
    int n = 10 + round;
    IntGraph g(n, 4 * n);
    RandomNetwork net = buildRandom(rng, g, n, 4 * n);
    g.maxflow();
    matting::Block<int> changed(16);
    std::uniform_int_distribution<int> node(0, n - 1), capacity(0, 20);
    for (int k = 0; k < 3; ++k) {
      int i = node(rng), s = capacity(rng), t = capacity(rng);
      g.add_tweights(i, s, t);
      net.cap[n][i] += s;
      net.cap[i][n + 1] += t;
      g.mark_node(i);
    }
    long expected = edmondsKarp(net.cap, n, n + 1);
    EXPECT_EQ(g.maxflow(true, &changed), expected) << "round " << round;
    EXPECT_EQ(cutCapacity(net, g), expected) << "round " << round;
    g.test_consistency();
    for (int* id = changed.ScanFirst(); id; id = changed.ScanNext()) g.remove_from_changed_list(*id);
  }
}

}  // namespace

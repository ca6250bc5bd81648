#include "matting/MaxFlowGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// Independent reference: Edmonds–Karp on a dense capacity matrix, source n, sink n + 1; cap is left as the
// residual capacities.
long edmondsKarpResidual(std::vector<std::vector<long>>& cap, int s, int t) {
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

long edmondsKarp(std::vector<std::vector<long>> cap, int s, int t) { return edmondsKarpResidual(cap, s, t); }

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

// The nodes that reach the sink over arcs with residual capacity left. Every maximum flow leaves the same set,
// and it is exactly the sink tree the flow ends with: the sink side of the cut, whatever order the search took.
std::vector<bool> reachSink(const std::vector<std::vector<long>>& residual, int t) {
  const int n = static_cast<int>(residual.size());
  std::vector<bool> reach(n, false);
  std::queue<int> q;
  reach[t] = true;
  q.push(t);
  while (!q.empty()) {
    int v = q.front();
    q.pop();
    for (int u = 0; u < n; ++u)
      if (!reach[u] && residual[u][v] > 0) {
        reach[u] = true;
        q.push(u);
      }
  }
  return reach;
}

// A segmentation's graph in small: a grid of pixels tied to the pixel above and to the right, each pixel also
// tied to one of a few shared colour nodes of high degree, firm and weak terminal ties.
struct HubNetwork : RandomNetwork {
  std::vector<std::array<int, 4>> edges;  // i, j, capacity, reverse capacity, in the order they were added
};

void addEdge(IntGraph& g, HubNetwork& net, int i, int j, int c, int r) {
  g.add_edge(i, j, c, r);
  net.cap[i][j] += c;
  net.cap[j][i] += r;
  net.edges.push_back({i, j, c, r});
}

HubNetwork buildHubGrid(std::mt19937& rng, IntGraph& g, int cols, int rows, int hubs) {
  const int pixels = cols * rows, n = pixels + hubs;
  HubNetwork net;
  net.n = n;
  net.cap.assign(n + 2, std::vector<long>(n + 2, 0));
  std::uniform_int_distribution<int> weight(0, 20), hub(0, hubs - 1), label(0, 9);
  g.add_node(n);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const int p = r * cols + c, w = weight(rng);
      if (r > 0) addEdge(g, net, p, p - cols, w, w);
      if (c + 1 < cols) addEdge(g, net, p, p + 1, w / 2, w / 2);
      addEdge(g, net, p, pixels + hub(rng), 3, 3);
    }
  for (int p = 0; p < pixels; ++p) {
    const int l = label(rng);  // a few firm marks each way, the rest weakly on the source side
    const int s = l == 0 ? 1000 : l == 1 ? 0 : 1, t = l == 1 ? 1000 : 0;
    g.add_tweights(p, s, t);
    net.cap[n][p] += s;
    net.cap[p][n + 1] += t;
  }
  return net;
}

void expectSameCut(IntGraph& g, const HubNetwork& net, long flow, const char* what) {
  std::vector<std::vector<long>> residual = net.cap;
  EXPECT_EQ(flow, edmondsKarpResidual(residual, net.n, net.n + 1)) << what;
  const std::vector<bool> sinkSide = reachSink(residual, net.n + 1);
  for (int v = 0; v < net.n; ++v)
    ASSERT_EQ(g.what_segment(v) == IntGraph::SINK, sinkSide[v]) << what << ", node " << v;
  // Arc ids keep the order of add_edge however the flow arranged the arcs: each edge's two residual
  // capacities still add up to what it was given.
  ASSERT_EQ(g.get_arc_num(), 2 * static_cast<int>(net.edges.size()));
  for (size_t e = 0; e < net.edges.size(); ++e) {
    int from = -1, to = -1;
    g.get_arc_ends(static_cast<int>(2 * e), from, to);
    ASSERT_EQ(from, net.edges[e][0]) << what << ", edge " << e;
    ASSERT_EQ(to, net.edges[e][1]) << what << ", edge " << e;
    EXPECT_EQ(g.get_rcap(static_cast<int>(2 * e)) + g.get_rcap(static_cast<int>(2 * e + 1)),
              net.edges[e][2] + net.edges[e][3])
        << what << ", edge " << e;
  }
  g.test_consistency();
}

TEST(MaxFlowGraph, HubGridsCutExactlyWhereTheSinkIsStillReachable) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 6; ++round) {
    const int cols = 8 + round * 3, rows = 6 + round, hubs = 3 + round;
    IntGraph g(cols * rows + hubs, cols * rows * 3);
    HubNetwork net = buildHubGrid(rng, g, cols, rows, hubs);
    expectSameCut(g, net, g.maxflow(), "first flow");
    // New edges and terminal ties after a flow, then a flow that reuses the trees.
    std::uniform_int_distribution<int> node(0, net.n - 1), weight(1, 30);
    for (int k = 0; k < 5; ++k) {
      int i = node(rng), j = node(rng);
      if (i == j) continue;
      addEdge(g, net, i, j, weight(rng), weight(rng));
      g.mark_node(i);
      g.mark_node(j);
    }
    for (int k = 0; k < 4; ++k) {
      int i = node(rng), s = k % 2 ? weight(rng) : 0, t = k % 2 ? 0 : weight(rng);
      g.add_tweights(i, s, t);
      net.cap[net.n][i] += s;
      net.cap[i][net.n + 1] += t;
      g.mark_node(i);
    }
    expectSameCut(g, net, g.maxflow(true), "flow with reused trees");
  }
}

}  // namespace

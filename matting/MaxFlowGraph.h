#pragma once
// Directed graph with a source and a sink and its maximum flow / minimum cut by two search trees grown from the
// terminals (Boykov–Kolmogorov), with reuse of the trees between calls and an optional list of nodes whose
// segment changed. Nodes and arcs live in two flat arrays addressed by index. The main loop polls a stop flag
// (the segmentation's by default) and ends early when it is raised.
//
// Arc ids as the caller sees them follow the order of add_edge: arcs 2k and 2k + 1 are the two directions of
// the k-th edge. The flow itself walks each node's arcs newest first (the order of a list that every new arc
// joins at its front); before it runs, the arcs are regrouped so that each node's arcs lie next to each other
// in that order, and each arc carries its sister's residual capacity beside its own. A node's arcs are then
// read in one sweep and the tree tests need not visit the sister; the search visits nodes and arcs in the same
// order as over the lists, so flows, trees and cuts are the same.

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "matting/GraphBlocks.h"
#include "matting/MattingAssert.h"

// Raised from another thread to cut a running segmentation short; cleared by the segmentation at its start.
extern std::atomic<bool> g_bStopOneCut;

namespace matting {

template <typename captype, typename tcaptype, typename flowtype>
class Graph {
 public:
  enum termtype { SOURCE = 0, SINK = 1 };
  typedef int node_id;
  typedef int arc_id;  // the caller's arc ids: the order of add_edge (see above)

  Graph(int node_num_max, int edge_num_max, void (*err_function)(char*) = nullptr,
        const std::atomic<bool>* stop = &g_bStopOneCut)
      : m_fnError(err_function), m_pStop(stop) {
    m_nNodeCapacity = std::max(16, node_num_max);
    m_nArcCapacity = 2 * std::max(16, edge_num_max);
    reserveOrDie(m_nodes, m_nNodeCapacity);
    reserveOrDie(m_links, m_nNodeCapacity);
    reserveOrDie(m_arcs, m_nArcCapacity);
  }
  ~Graph() { delete m_pOrphanBlock; }
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  node_id add_node(int num = 1) {
    MATTING_ASSERT(num > 0);
    int count = static_cast<int>(m_nodes.size());
    if (count + num > m_nNodeCapacity) {
      m_nNodeCapacity = std::max(m_nNodeCapacity + m_nNodeCapacity / 2, count + num);
      reserveOrDie(m_nodes, m_nNodeCapacity);
      reserveOrDie(m_links, m_nNodeCapacity);
    }
    m_nodes.resize(count + num);
    m_links.resize(count + num);
    m_bGrouped = false;
    return count;
  }

  void add_edge(node_id _i, node_id _j, captype cap, captype rev_cap) {
    MATTING_ASSERT(_i >= 0 && _i < node_num());
    MATTING_ASSERT(_j >= 0 && _j < node_num());
    MATTING_ASSERT(_i != _j);
    MATTING_ASSERT(cap >= 0);
    MATTING_ASSERT(rev_cap >= 0);
    int a = static_cast<int>(m_arcs.size());
    if (a + 2 > m_nArcCapacity) {
      int grown = m_nArcCapacity + m_nArcCapacity / 2;
      m_nArcCapacity = grown + (grown & 1);
      reserveOrDie(m_arcs, m_nArcCapacity);
    }
    m_arcs.push_back(Arc{_j, a + 1, cap, rev_cap});
    m_arcs.push_back(Arc{_i, a, rev_cap, cap});
    if (!m_arcSlot.empty()) {
      m_arcSlot.push_back(a);
      m_arcSlot.push_back(a + 1);
    }
    m_bGrouped = false;
  }

  void add_tweights(node_id i, tcaptype cap_source, tcaptype cap_sink) {
    MATTING_ASSERT(i >= 0 && i < node_num());
    tcaptype delta = m_links[i].tr_cap;
    if (delta > 0)
      cap_source += delta;
    else
      cap_sink -= delta;
    m_flow += (cap_source < cap_sink) ? cap_source : cap_sink;
    m_links[i].tr_cap = cap_source - cap_sink;
  }

  flowtype maxflow(bool reuse_trees = false, Block<node_id>* changed_list = nullptr);

  termtype what_segment(node_id i, termtype default_segm = SOURCE) const {
    const Node& n = m_nodes[i];
    if (n.parent != kNone) return n.is_sink ? SINK : SOURCE;
    return default_segm;
  }

  void reset() {
    m_nodes.clear();
    m_links.clear();
    m_arcs.clear();
    m_arcSlot.clear();
    m_arcBegin.clear();
    m_bGrouped = false;
    delete m_pOrphanBlock;
    m_pOrphanBlock = nullptr;
    m_nMaxflowIteration = 0;
    m_flow = 0;
  }

  arc_id get_first_arc() const { return 0; }
  arc_id get_next_arc(arc_id a) const { return a + 1; }
  int get_node_num() const { return node_num(); }
  int get_arc_num() const { return static_cast<int>(m_arcs.size()); }
  int get_node_capacity() const { return m_nNodeCapacity; }

  void get_arc_ends(arc_id a, node_id& i, node_id& j) const {
    MATTING_ASSERT(a >= 0 && a < get_arc_num());
    const Arc& arc = m_arcs[slot(a)];
    i = m_arcs[arc.sister].head;
    j = arc.head;
  }
  tcaptype get_trcap(node_id i) const {
    MATTING_ASSERT(i >= 0 && i < node_num());
    return m_links[i].tr_cap;
  }
  void set_trcap(node_id i, tcaptype trcap) {
    MATTING_ASSERT(i >= 0 && i < node_num());
    m_links[i].tr_cap = trcap;
  }
  captype get_rcap(arc_id a) const {
    MATTING_ASSERT(a >= 0 && a < get_arc_num());
    return m_arcs[slot(a)].r_cap;
  }
  void set_rcap(arc_id a, captype rcap) {
    MATTING_ASSERT(a >= 0 && a < get_arc_num());
    Arc& arc = m_arcs[slot(a)];
    arc.r_cap = rcap;
    m_arcs[arc.sister].rev_cap = rcap;
  }

  // Marks a node whose terminal capacity the caller changed, for the next maxflow with tree reuse.
  void mark_node(node_id i) {
    NodeLink& n = m_links[i];
    if (n.next == kNone) {
      if (m_queueLast[1] != kNone)
        m_links[m_queueLast[1]].next = i;
      else
        m_queueFirst[1] = i;
      m_queueLast[1] = i;
      n.next = i;
    }
    m_nodes[i].is_marked = true;
  }
  void remove_from_changed_list(node_id i) {
    MATTING_ASSERT(i >= 0 && i < node_num() && m_nodes[i].is_in_changed_list);
    m_nodes[i].is_in_changed_list = false;
  }

  // Not const: arcs added since the last flow are grouped first.
  void test_consistency(node_id current_node = kNone);

 private:
  // Parent markers besides a real arc index.
  static constexpr int kNone = -1;
  static constexpr int kTerminal = -2;
  static constexpr int kOrphan = -3;
  static constexpr int kInfiniteDistance = INT_MAX;

  // What the tree searches read of a node, kept small (16 bytes with int types): they hop from node to node
  // all over the graph.
  struct Node {
    node_id parent = kNone;  // the parent node, or a marker (kNone, kTerminal, kOrphan)
    int TS = 0;
    int DIST = 0;
    bool is_sink = false;
    bool is_marked = false;
    bool is_in_changed_list = false;
  };
  // The rest of a node, beside it in a second array.
  struct NodeLink {
    arc_id parentArc = kNone;  // index into m_arcs of the arc to the parent while Node::parent is a node
    node_id next = kNone;      // active list; the last active node points to itself
    tcaptype tr_cap = 0;
  };
  struct Arc {
    node_id head;
    arc_id sister;     // index into m_arcs of the reverse arc
    captype r_cap;
    captype rev_cap;   // the sister's r_cap
  };
  struct NodePtr {
    node_id node;
    NodePtr* next;
  };

  template <typename V>
  void reserveOrDie(V& v, int capacity) {
    try {
      v.reserve(static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
      outOfMemory();
    }
  }
  [[noreturn]] void outOfMemory() {
    if (m_fnError) {
      char message[] = "Not enough memory!";
      m_fnError(message);
    }
    std::exit(1);
  }
  [[noreturn]] void fail(const char* text) {
    if (m_fnError) {
      std::vector<char> message(text, text + std::char_traits<char>::length(text) + 1);
      m_fnError(message.data());
    }
    std::exit(1);
  }

  int node_num() const { return static_cast<int>(m_nodes.size()); }
  // Index into m_arcs of the caller's arc a.
  arc_id slot(arc_id a) const { return m_arcSlot.empty() ? a : m_arcSlot[static_cast<size_t>(a)]; }
  arc_id arcsBegin(node_id i) const { return m_arcBegin[static_cast<size_t>(i)]; }
  arc_id arcsEnd(node_id i) const { return m_arcBegin[static_cast<size_t>(i) + 1]; }
  // b more units along arc a (and b fewer along its sister).
  void sendFlow(arc_id a, captype b) {
    Arc& forward = m_arcs[a];
    Arc& reverse = m_arcs[forward.sister];
    forward.r_cap -= b;
    forward.rev_cap += b;
    reverse.r_cap += b;
    reverse.rev_cap -= b;
  }
  bool stopRequested() const { return m_pStop && m_pStop->load(std::memory_order_relaxed); }

  void set_active(node_id i) {
    NodeLink& n = m_links[i];
    if (n.next != kNone) return;
    if (m_queueLast[1] != kNone)
      m_links[m_queueLast[1]].next = i;
    else
      m_queueFirst[1] = i;
    m_queueLast[1] = i;
    n.next = i;
  }
  node_id next_active() {
    for (;;) {
      node_id i = m_queueFirst[0];
      if (i == kNone) {
        m_queueFirst[0] = i = m_queueFirst[1];
        m_queueLast[0] = m_queueLast[1];
        m_queueFirst[1] = m_queueLast[1] = kNone;
        if (i == kNone) return kNone;
      }
      NodeLink& n = m_links[i];
      if (n.next == i)
        m_queueFirst[0] = m_queueLast[0] = kNone;
      else
        m_queueFirst[0] = n.next;
      n.next = kNone;
      if (m_nodes[i].parent != kNone) return i;
    }
  }
  void set_orphan_front(node_id i) {
    m_nodes[i].parent = kOrphan;
    NodePtr* np = m_pOrphanBlock->New();
    np->node = i;
    np->next = m_pOrphanFirst;
    m_pOrphanFirst = np;
    if (!m_pOrphanLast) m_pOrphanLast = np;
  }
  void set_orphan_rear(node_id i) {
    m_nodes[i].parent = kOrphan;
    NodePtr* np = m_pOrphanBlock->New();
    np->node = i;
    np->next = nullptr;
    if (m_pOrphanLast)
      m_pOrphanLast->next = np;
    else
      m_pOrphanFirst = np;
    m_pOrphanLast = np;
  }
  void add_to_changed_list(node_id i) {
    if (m_pChangedList && !m_nodes[i].is_in_changed_list) {
      *m_pChangedList->New(1) = i;
      m_nodes[i].is_in_changed_list = true;
    }
  }
  NodePtr* takeOrphan() {
    NodePtr* np = m_pOrphanFirst;
    m_pOrphanFirst = np->next;
    if (!m_pOrphanFirst) m_pOrphanLast = nullptr;
    return np;
  }

  // Puts each node's arcs next to each other, newest first, and moves the parent links with them.
  void groupArcs();
  void maxflow_init();
  void maxflow_reuse_trees_init();
  void augment(arc_id middle);
  // Finds an orphan a new parent in its own tree, or frees it and orphans its children.
  void process_orphan(node_id i);
  template <bool kSinkTree>
  void process_tree_orphan(node_id i);
  void adoptOrphans();

  std::vector<Node> m_nodes;
  std::vector<NodeLink> m_links;
  std::vector<Arc> m_arcs;          // in the order of add_edge until grouped, then by origin
  std::vector<arc_id> m_arcSlot;    // the caller's arc id -> index into m_arcs; empty while they are equal
  std::vector<arc_id> m_arcBegin;   // node i's arcs are m_arcs[m_arcBegin[i] .. m_arcBegin[i + 1])
  // groupArcs's work arrays, kept (with their contents, which mean nothing) for the next grouping.
  std::vector<Arc> m_spareArcs;
  std::vector<arc_id> m_spareSlot;
  std::vector<arc_id> m_spareBegin;
  std::vector<arc_id> m_fill;
  bool m_bGrouped = false;          // m_arcs and m_arcBegin are grouped for the current nodes and arcs
  int m_nNodeCapacity = 0;
  int m_nArcCapacity = 0;
  DBlock<NodePtr>* m_pOrphanBlock = nullptr;
  void (*m_fnError)(char*) = nullptr;
  const std::atomic<bool>* m_pStop = nullptr;
  flowtype m_flow = 0;
  int m_nMaxflowIteration = 0;
  Block<node_id>* m_pChangedList = nullptr;
  node_id m_queueFirst[2] = {kNone, kNone};
  node_id m_queueLast[2] = {kNone, kNone};
  NodePtr* m_pOrphanFirst = nullptr;
  NodePtr* m_pOrphanLast = nullptr;
  int m_nTime = 0;
};

}  // namespace matting

#include "matting/MaxFlowGraphImpl.h"

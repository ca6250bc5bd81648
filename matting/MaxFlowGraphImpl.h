/*
 * Computes the flow in rounds: maxflow groups the arcs, seeds or repairs the two trees, then lets
 * one active node at a time grow its tree. When an open arc joins a source-tree node to a
 * sink-tree node, augment pushes flow along that path and turns each node whose parent link ran
 * full into an orphan. adoptOrphans then finds those nodes new parents or frees them before growth
 * goes on. The steps share the node stamps (TS, DIST), the active queues and the orphan list.
 * Grouping has to come first, because tree links are stored as indices into the grouped arcs.
 */
#pragma once
// Member definitions of Graph (included by MaxFlowGraph.h only).

namespace matting {

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::groupArcs() {
  const int n = node_num();
  const int m = get_arc_num();
  // The work arrays are the graph's own and keep their memory: a graph that is reset and built again (one
  // segmentation after another) groups without fresh pages to fault in.
  // Counting sort by origin (the head of the sister). Within a node, the newest arc (highest caller id) first.
  std::vector<arc_id>& begin = m_spareBegin;
  // Counts go in one place to the right, so the running sum turns them into start positions: two
  // arcs at node 0 and one at node 1 give 0, 2, 1 and then 0, 2, 3.
  begin.assign(static_cast<size_t>(n) + 1, 0);
  for (const Arc& arc : m_arcs) ++begin[static_cast<size_t>(m_arcs[arc.sister].head) + 1];
  for (int i = 0; i < n; ++i) begin[i + 1] += begin[i];
  // The next free position of each node's range. The end mark is left out because it belongs to no
  // node.
  m_fill.assign(begin.begin(), begin.end() - 1);
  // Every entry of moved and grouped is written below (moved is a permutation), so neither needs clearing.
  std::vector<arc_id>& moved = m_spareSlot;
  moved.resize(static_cast<size_t>(m));
  // Walking the caller ids downwards puts the newest arc first. With edges 0-1 and 0-2 added in
  // that order, arc 3 goes to position 3, arc 2 to 0, arc 1 to 2 and arc 0 to 1. slot() is needed
  // because m_arcs may already be grouped from an earlier flow, with newer arcs appended.
  for (arc_id a = m - 1; a >= 0; --a) {
    const arc_id x = slot(a);
    moved[x] = m_fill[m_arcs[m_arcs[x].sister].head]++;
  }
  std::vector<Arc>& grouped = m_spareArcs;
  // This array becomes m_arcs in the swap below, so it needs the capacity that add_edge believes
  // m_arcs to have.
  reserveOrDie(grouped, std::max(m_nArcCapacity, m));
  grouped.resize(static_cast<size_t>(m));
  for (arc_id x = 0; x < m; ++x) {
    Arc arc = m_arcs[x];
    // Sisters are indices too, so they move with the arcs they name.
    arc.sister = moved[arc.sister];
    grouped[moved[x]] = arc;
  }
  m_arcs.swap(grouped);
  // parentArc means something only while the parent is a node. For the markers it may be kNone,
  // which would index before the start of moved.
  for (node_id i = 0; i < n; ++i)
    if (m_nodes[i].parent >= 0) m_links[i].parentArc = moved[m_links[i].parentArc];
  // On the first grouping caller ids equal old indices, so moved is already the wanted map. Later
  // the old map has to be chained with the new move.
  if (m_arcSlot.empty()) {
    m_arcSlot.swap(moved);
  } else {
    for (arc_id& x : m_arcSlot) x = moved[x];
  }
  m_arcBegin.swap(begin);
  m_bGrouped = true;
}

// Starts both trees from nothing: the sign of tr_cap puts a node in the source tree, in the sink
// tree or in neither. Residual capacities and m_flow are left as they are, so the search continues
// from the flow already sent.
template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::maxflow_init() {
  m_queueFirst[0] = m_queueLast[0] = kNone;
  m_queueFirst[1] = m_queueLast[1] = kNone;
  m_pOrphanFirst = m_pOrphanLast = nullptr;
  m_nTime = 0;
  for (node_id i = 0; i < node_num(); ++i) {
    Node& n = m_nodes[i];
    m_links[i].next = kNone;
    n.is_marked = false;
    n.is_in_changed_list = false;
    n.TS = m_nTime;
    // The net terminal capacity: add_tweights(i, 5, 3) on a fresh node has already counted 3 units
    // in m_flow and leaves 2 here, a source root.
    const tcaptype tr_cap = m_links[i].tr_cap;
    if (tr_cap > 0) {
      n.is_sink = false;
      n.parent = kTerminal;
      set_active(i);
      n.DIST = 1;
    } else if (tr_cap < 0) {
      n.is_sink = true;
      n.parent = kTerminal;
      set_active(i);
      n.DIST = 1;
    } else {
      n.parent = kNone;
    }
  }
}

// Repairs the trees of the previous call around the nodes given to mark_node, instead of
// rebuilding them. The marked nodes are waiting in queue 1, so its head is saved before the queues
// are cleared.
template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::maxflow_reuse_trees_init() {
  node_id marked = m_queueFirst[1];
  m_queueFirst[0] = m_queueLast[0] = kNone;
  m_queueFirst[1] = m_queueLast[1] = kNone;
  m_pOrphanFirst = m_pOrphanLast = nullptr;
  ++m_nTime;

  while (marked != kNone) {
    node_id i = marked;
    Node& n = m_nodes[i];
    // The successor must be read before set_active relinks the node. A link to itself marks the
    // end of the list.
    marked = (m_links[i].next == i) ? kNone : m_links[i].next;
    m_links[i].next = kNone;
    n.is_marked = false;
    set_active(i);

    const tcaptype tr_cap = m_links[i].tr_cap;
    // Without terminal capacity the node can't be a root. If it was in a tree, it has to look for
    // a parent like any other orphan.
    if (tr_cap == 0) {
      if (n.parent != kNone) set_orphan_rear(i);
      continue;
    }
    if (tr_cap > 0) {
      // The node changes sides or joins a tree: its children would hang in the wrong tree and are
      // orphaned, and sink-tree neighbours it can now reach are woken, since a path may run
      // between them. Marked neighbours are skipped because their own turn in this loop settles
      // them.
      if (n.parent == kNone || n.is_sink) {
        n.is_sink = false;
        for (arc_id a = arcsBegin(i), end = arcsEnd(i); a != end; ++a) {
          Node& j = m_nodes[m_arcs[a].head];
          if (j.is_marked) continue;
          if (j.parent == i && m_links[m_arcs[a].head].parentArc == m_arcs[a].sister)
            set_orphan_rear(m_arcs[a].head);
          if (j.parent != kNone && j.is_sink && m_arcs[a].r_cap > 0) set_active(m_arcs[a].head);
        }
        add_to_changed_list(i);
      }
    } else {
      if (n.parent == kNone || !n.is_sink) {
        n.is_sink = true;
        for (arc_id a = arcsBegin(i), end = arcsEnd(i); a != end; ++a) {
          Node& j = m_nodes[m_arcs[a].head];
          if (j.is_marked) continue;
          if (j.parent == i && m_links[m_arcs[a].head].parentArc == m_arcs[a].sister)
            set_orphan_rear(m_arcs[a].head);
          // Mirror of the source case: a source-tree neighbour matters when the arc from it to i
          // is open, which is this arc's rev_cap.
          if (j.parent != kNone && !j.is_sink && m_arcs[a].rev_cap > 0) set_active(m_arcs[a].head);
        }
        add_to_changed_list(i);
      }
    }
    n.parent = kTerminal;
    n.TS = m_nTime;
    n.DIST = 1;
  }

  // Adoption waits until every marked node has its final root status, because the search for a
  // parent walks up to the roots. Orphans created on the way join the rear and are handled here
  // too.
  while (m_pOrphanFirst) {
    NodePtr* np = takeOrphan();
    node_id i = np->node;
    m_pOrphanBlock->Delete(np);
    process_orphan(i);
  }
}

// Sends as much flow as fits along the path through middle, which must lead from a source-tree
// node to a sink-tree node. If middle has 4 left and joins two roots with tr_cap 3 and -5, 3 units
// pass: the source root drops to 0 and becomes an orphan, the sink root goes to -2.
template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::augment(arc_id middle) {
  // The bottleneck along the whole path: the middle arc, the source side up to its root, the sink side.
  captype bottleneck = m_arcs[middle].r_cap;
  for (node_id i = m_arcs[m_arcs[middle].sister].head;;) {
    if (m_nodes[i].parent == kTerminal) {
      if (bottleneck > m_links[i].tr_cap) bottleneck = m_links[i].tr_cap;
      break;
    }
    const arc_id a = m_links[i].parentArc;
    // parentArc points from child to parent, while flow on the source side runs from parent to
    // child, hence the reverse capacity.
    if (bottleneck > m_arcs[a].rev_cap) bottleneck = m_arcs[a].rev_cap;
    i = m_nodes[i].parent;
  }
  for (node_id i = m_arcs[middle].head;;) {
    if (m_nodes[i].parent == kTerminal) {
      if (bottleneck > -m_links[i].tr_cap) bottleneck = -m_links[i].tr_cap;
      break;
    }
    const arc_id a = m_links[i].parentArc;
    if (bottleneck > m_arcs[a].r_cap) bottleneck = m_arcs[a].r_cap;
    i = m_nodes[i].parent;
  }

  sendFlow(middle, bottleneck);
  for (node_id i = m_arcs[m_arcs[middle].sister].head;;) {
    if (m_nodes[i].parent == kTerminal) {
      m_links[i].tr_cap -= bottleneck;
      if (!m_links[i].tr_cap) set_orphan_front(i);
      break;
    }
    const arc_id a = m_links[i].parentArc;
    sendFlow(m_arcs[a].sister, bottleneck);  // from the parent down to i
    // Read first: set_orphan_front overwrites the parent with kOrphan.
    node_id up = m_nodes[i].parent;
    if (!m_arcs[a].rev_cap) set_orphan_front(i);
    i = up;
  }
  for (node_id i = m_arcs[middle].head;;) {
    if (m_nodes[i].parent == kTerminal) {
      m_links[i].tr_cap += bottleneck;
      if (!m_links[i].tr_cap) set_orphan_front(i);
      break;
    }
    const arc_id a = m_links[i].parentArc;
    sendFlow(a, bottleneck);  // from i down to its parent, towards the sink
    node_id down = m_nodes[i].parent;
    if (!m_arcs[a].r_cap) set_orphan_front(i);
    i = down;
  }
  m_flow += bottleneck;
}

// Looks among i's neighbours for the parent with the shortest distance to a root; on a tie the
// first arc in order wins. An orphan's former descendants are no use, since their walk up ends at
// a kOrphan marker.
template <typename captype, typename tcaptype, typename flowtype>
template <bool kSinkTree>
void Graph<captype, tcaptype, flowtype>::process_tree_orphan(node_id i) {
  // A neighbour j can adopt i when the arc of the tree's flow direction between them has residual capacity:
  // j -> i in the source tree (the reverse of a0), i -> j in the sink tree (a0 itself).
  auto treeArcOpen = [this](arc_id a0) { return (kSinkTree ? m_arcs[a0].r_cap : m_arcs[a0].rev_cap) != 0; };
  arc_id bestArc = kNone;
  int bestDistance = kInfiniteDistance;
  const arc_id first = arcsBegin(i), end = arcsEnd(i);
  for (arc_id a0 = first; a0 != end; ++a0) {
    if (!treeArcOpen(a0)) continue;
    node_id j = m_arcs[a0].head;
    if (m_nodes[j].is_sink != kSinkTree || m_nodes[j].parent == kNone) continue;
    // Distance of j's origin: walk up to a node stamped in this round or to the terminal.
    int d = 0;
    for (;;) {
      Node& nj = m_nodes[j];
      // A stamp of this round means that the way to the root was already checked, so DIST can be
      // used without walking further.
      if (nj.TS == m_nTime) {
        d += nj.DIST;
        break;
      }
      const node_id up = nj.parent;
      ++d;
      if (up == kTerminal) {
        nj.TS = m_nTime;
        nj.DIST = 1;
        break;
      }
      if (up == kOrphan) {
        d = kInfiniteDistance;
        break;
      }
      j = up;
    }
    if (d < kInfiniteDistance) {
      if (d < bestDistance) {
        bestArc = a0;
        bestDistance = d;
      }
      // Stores the result along the walked path so that later walks stop early. For a j two links
      // below its root d is 3: j gets 3, its parent 2, and the root, already stamped with 1, ends
      // the loop.
      for (j = m_arcs[a0].head; m_nodes[j].TS != m_nTime; j = m_nodes[j].parent) {
        m_nodes[j].TS = m_nTime;
        m_nodes[j].DIST = d--;
      }
    }
  }

  if (bestArc != kNone) {
    m_nodes[i].parent = m_arcs[bestArc].head;
    m_links[i].parentArc = bestArc;
    m_nodes[i].TS = m_nTime;
    m_nodes[i].DIST = bestDistance + 1;
    return;
  }
  // No parent was found, so i leaves the tree. Neighbours that could take it in again are made
  // active, and its children become orphans in turn.
  m_nodes[i].parent = kNone;
  add_to_changed_list(i);
  for (arc_id a0 = first; a0 != end; ++a0) {
    node_id j = m_arcs[a0].head;
    Node& nj = m_nodes[j];
    if (nj.is_sink != kSinkTree || nj.parent == kNone) continue;
    if (treeArcOpen(a0)) set_active(j);
    if (nj.parent == i) set_orphan_rear(j);
  }
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::process_orphan(node_id i) {
  // Orphaning changes only the parent field, so is_sink still names the tree that i belonged to.
  if (m_nodes[i].is_sink)
    process_tree_orphan<true>(i);
  else
    process_tree_orphan<false>(i);
}

// With orphans A and B, where A creates C and D, the order is A, C, D, B.
template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::adoptOrphans() {
  // Take the first orphan and detach the rest; the orphans its processing creates are handled before the rest.
  while (NodePtr* np = m_pOrphanFirst) {
    NodePtr* rest = np->next;
    np->next = nullptr;
    while (m_pOrphanFirst) {
      NodePtr* taken = takeOrphan();
      node_id i = taken->node;
      m_pOrphanBlock->Delete(taken);
      process_orphan(i);
    }
    // m_pOrphanLast is null at this point even if rest is not empty. That does no harm, because
    // the next pass takes the first node off alone before anything is appended.
    m_pOrphanFirst = rest;
  }
}

// Returns the total in m_flow, which also holds what add_tweights counted and what earlier calls
// found since the last reset. If the stop flag ends the loop, the total is only what was sent so
// far and the trees need not describe a minimum cut.
template <typename captype, typename tcaptype, typename flowtype>
flowtype Graph<captype, tcaptype, flowtype>::maxflow(bool reuse_trees, Block<node_id>* changed_list) {
  if (!m_pOrphanBlock) m_pOrphanBlock = new DBlock<NodePtr>(128, m_fnError);
  m_pChangedList = changed_list;
  if (m_nMaxflowIteration == 0 && reuse_trees) fail("reuse_trees cannot be used in the first call to maxflow()!");
  if (changed_list && !reuse_trees) fail("changed_list cannot be used without reuse_trees!");

  if (!m_bGrouped) groupArcs();
  if (reuse_trees)
    maxflow_reuse_trees_init();
  else
    maxflow_init();

  node_id current = kNone;
  while (!stopRequested()) {
    node_id i = current;
    if (i != kNone) {
      // Clears the self-link set after the last augmentation. If adoption freed the node
      // meanwhile, another one is taken from the queues.
      m_links[i].next = kNone;
      if (m_nodes[i].parent == kNone) i = kNone;
    }
    if (i == kNone) {
      i = next_active();
      if (i == kNone) break;
    }

    arc_id path = kNone;
    Node& ni = m_nodes[i];
    if (!ni.is_sink) {
      for (arc_id a = arcsBegin(i), end = arcsEnd(i); a != end; ++a) {
        if (!m_arcs[a].r_cap) continue;
        node_id j = m_arcs[a].head;
        Node& nj = m_nodes[j];
        if (nj.parent == kNone) {
          nj.is_sink = false;
          nj.parent = i;
          // The arc in hand leads from i to j, and a parent link has to lead from child to parent,
          // so the sister is stored.
          m_links[j].parentArc = m_arcs[a].sister;
          nj.TS = ni.TS;
          nj.DIST = ni.DIST + 1;
          set_active(j);
          add_to_changed_list(j);
        } else if (nj.is_sink) {
          path = a;
          break;
        } else if (nj.TS <= ni.TS && nj.DIST > ni.DIST) {
          nj.parent = i;
          m_links[j].parentArc = m_arcs[a].sister;
          nj.TS = ni.TS;
          nj.DIST = ni.DIST + 1;
        }
      }
    } else {
      for (arc_id a = arcsBegin(i), end = arcsEnd(i); a != end; ++a) {
        if (!m_arcs[a].rev_cap) continue;
        node_id j = m_arcs[a].head;
        Node& nj = m_nodes[j];
        if (nj.parent == kNone) {
          nj.is_sink = true;
          nj.parent = i;
          m_links[j].parentArc = m_arcs[a].sister;
          nj.TS = ni.TS;
          nj.DIST = ni.DIST + 1;
          set_active(j);
          add_to_changed_list(j);
        } else if (!nj.is_sink) {
          // Growth from the sink side sees the arc backwards; augment expects the direction from
          // source to sink.
          path = m_arcs[a].sister;
          break;
        } else if (nj.TS <= ni.TS && nj.DIST > ni.DIST) {
          nj.parent = i;
          m_links[j].parentArc = m_arcs[a].sister;
          nj.TS = ni.TS;
          nj.DIST = ni.DIST + 1;
        }
      }
    }

    // Makes the stamps of earlier rounds stale before adoption, since augmenting may cut the paths
    // they vouched for.
    ++m_nTime;
    if (path != kNone) {
      // The self-link also keeps set_active from queueing the node a second time.
      m_links[i].next = i;  // stays active, outside the queues, as the next round's node
      current = i;
      augment(path);
      adoptOrphans();
    } else {
      current = kNone;
    }
  }

  // The orphan list is empty here, so its block can go; the next call makes a new one. Calls that
  // reuse trees keep it, except when the number of earlier calls is a multiple of 64.
  if (!reuse_trees || (m_nMaxflowIteration % 64) == 0) {
    delete m_pOrphanBlock;
    m_pOrphanBlock = nullptr;
  }
  ++m_nMaxflowIteration;
  return m_flow;
}

// Aborts through MATTING_ASSERT when the queues or trees break a rule the search relies on.
// current_node is the node held active outside the queues, linked to itself as maxflow leaves it.
template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::test_consistency(node_id current_node) {
  if (!m_bGrouped) groupArcs();
  int num1 = 0;
  for (node_id i = 0; i < node_num(); ++i)
    if (m_links[i].next != kNone || i == current_node) ++num1;

  int num2 = 0;
  for (int r = 0; r < 3; ++r) {
    node_id i = (r == 2) ? current_node : m_queueFirst[r];
    if (i == kNone) continue;
    for (;; i = m_links[i].next) {
      ++num2;
      if (m_links[i].next == i) {
        if (r < 2)
          MATTING_ASSERT(i == m_queueLast[r]);
        else
          MATTING_ASSERT(i == current_node);
        break;
      }
    }
  }
  // Each active node must be reachable from a queue or be current_node, so counting by flag and
  // counting by walking the lists have to agree.
  MATTING_ASSERT(num1 == num2);

  for (node_id k = 0; k < node_num(); ++k) {
    const Node* i = &m_nodes[k];
    const NodeLink& link = m_links[k];
    if (i->parent == kNone) continue;
    if (i->parent == kOrphan) continue;
    if (i->parent == kTerminal) {
      if (!i->is_sink)
        MATTING_ASSERT(link.tr_cap > 0);
      else
        MATTING_ASSERT(link.tr_cap < 0);
    } else {
      if (!i->is_sink)
        MATTING_ASSERT(m_arcs[link.parentArc].rev_cap > 0);
      else
        MATTING_ASSERT(m_arcs[link.parentArc].r_cap > 0);
    }
    // An inactive node has finished growing, so each open arc in its tree's direction must lead to
    // a node of the same tree. Active nodes are exempt because they may still have neighbours to
    // take in.
    if (link.next == kNone) {
      if (!i->is_sink) {
        MATTING_ASSERT(link.tr_cap >= 0);
        for (arc_id a = arcsBegin(k), end = arcsEnd(k); a != end; ++a) {
          if (m_arcs[a].r_cap > 0) {
            const Node& head = m_nodes[m_arcs[a].head];
            MATTING_ASSERT(head.parent != kNone && !head.is_sink);
          }
        }
      } else {
        MATTING_ASSERT(link.tr_cap <= 0);
        for (arc_id a = arcsBegin(k), end = arcsEnd(k); a != end; ++a) {
          if (m_arcs[a].rev_cap > 0) {
            const Node& head = m_nodes[m_arcs[a].head];
            MATTING_ASSERT(head.parent != kNone && head.is_sink);
          }
        }
      }
    }
    if (i->parent >= 0) {
      MATTING_ASSERT(m_arcs[link.parentArc].head == i->parent);
      const Node& up = m_nodes[i->parent];
      // A child's stamp may not be newer than its parent's, and under equal stamps the child must
      // lie farther from the root. The distance comparisons in growth and adoption build on this.
      MATTING_ASSERT(i->TS <= up.TS);
      if (i->TS == up.TS) MATTING_ASSERT(i->DIST > up.DIST);
    }
  }
}

}  // namespace matting

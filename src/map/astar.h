// A* path search over the current map's 4-connected tile grid, for NPC and
// hero pathing. A pathfinder is made for one start and destination, searched
// once, and hands back the tiles from the start to the end of its path; an
// unreachable destination gives the path to the reachable tile nearest it.
#pragma once

#include "map/harm.h"
#include "util/util.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct NpcInstance;

inline constexpr int32_t kAStarUnvisited = 0, kAStarOpen = 1, kAStarClosed = 2;
// The node budget NPC and hero pathing search with.
inline constexpr int32_t kPathingMaxSearch = 1000;

// One tile of the search.
struct AStarNode {
  int32_t status = kAStarUnvisited;  // kAStarUnvisited, kAStarOpen, kAStarClosed
  XYPair pos{0, 0};                  // this node's tile
  XYPair parent{0, 0};               // the tile it was reached from
  int32_t has_parent = 0;            // boolean; 0 for the start node
  int32_t cost_before = 0;           // steps from the start
  int32_t cost_after = 0;            // wrap-aware Manhattan distance to the destination
  int32_t dist_sq = 0;               // squared wrap-aware straight-line distance (tie-breaker)
};

// -1 when a comes first: lower cost_before + cost_after, then lower dist_sq;
// 0 when equal on both, else 1.
int32_t OPEN_NODE_COMPARE(const AStarNode& a, const AStarNode& b);
// The same on dist_sq alone.
int32_t CLOSED_NODE_COMPARE(const AStarNode& a, const AStarNode& b);

// Tile distance |dx| + |dy|, each axis measured round the map when it wraps
// (gmap(5)) and that is shorter; squared gets dx² + dy².
int32_t XYPAIR_WRAPPED_DISTANCE(XYPair p1, XYPair p2, int32_t& squared);

// Marks in cache (sized size, all else zero) the tile each live, obstructing
// NPC stands on or is stepping into, npc itself excepted; for_hero leaves out
// step-on NPCs. A tile index outside the map on either side becomes 0.
void POPULATE(NpcCollisionCache& cache, XYPair size, const NpcInstance* npc, bool for_hero);

// The node grid every search reuses: a new search makes every node read as
// all zero without touching them (a generation stamp per node, the stamps in
// an array of their own: a search looks at far more neighbours' stamps than
// it opens nodes). A node the search opens gets a stamp of its own, so that
// whether a neighbour is still unvisited is one look at its stamp.
class AStarNodeGrid {
 public:
  // size tiles, every node unvisited and zero.
  void rebuild(XYPair size);
  XYPair size() const { return size_; }
  // Where pos's node is kept (pos inside the grid): by rows as the wall map
  // keeps its tiles, (x, y) at y * width + x.
  size_t index(XYPair pos) const { return static_cast<size_t>(pos.y) * size_.x + pos.x; }
  // pos must lie inside the grid.
  AStarNode& at(XYPair pos) { return at(index(pos)); }
  AStarNode& at(size_t index) {
    if (stamps_[index] < fresh_) {  // from an earlier search
      nodes_[index] = AStarNode{};
      stamps_[index] = fresh_;
    }
    return nodes_[index];
  }

  // The grid as a search works on it: plain pointers and the opened stamp,
  // which its stores to nodes can't be taken to change.
  struct View {
    AStarNode* nodes;
    uint32_t* stamps;
    uint32_t opened;
    // No open() has opened the node at index since the rebuild.
    bool unvisited(size_t index) const { return stamps[index] != opened; }
    // Opens the node at index, every field to be set.
    AStarNode& open(size_t index) {
      stamps[index] = opened;
      return nodes[index];
    }
  };
  View view() { return {nodes_.data(), stamps_.data(), opened_stamp()}; }

 private:
  uint32_t opened_stamp() const { return fresh_ + 1; }

  XYPair size_{0, 0};
  uint32_t fresh_ = 0;            // even; stamps below it are an earlier search's
  std::vector<AStarNode> nodes_;  // by index()
  std::vector<uint32_t> stamps_;  // fresh_: zeroed in this search; fresh_ + 1: opened in it
};

class AStarPathfinder {
 public:
  XYPair startpos;
  XYPair destpos;
  int32_t maxsearch;          // node budget; 0 unlimited
  std::vector<XYPair> path;   // start to the end of the path, both included; empty before a search
  bool partial = false;       // the path ends somewhere other than destpos
  AStarNodeGrid& nodes;       // the shared grid: valid until the next search

  AStarPathfinder(XYPair start, XYPair dest, int32_t maxsearch);

  // Runs the search. npc is the walker (or null); hero_obstructs makes the
  // leader (block kind 5) an obstacle for it; for_hero: the walker is the
  // leader. Without consider_obstruction npc and for_hero are ignored and only
  // walls and the map's edges count. NPC pathing passes (npc, leader blocks,
  // false, rule != 2), hero pathing (null, false, true, true).
  void CALCULATE(NpcInstance* npc, bool hero_obstructs, bool for_hero, bool consider_obstruction);

  AStarNode& GETNODE(XYPair pos);
  // node's parent; without one, logged and the stored value returned anyway.
  XYPair PARENT(const AStarNode& node) const;
  void PARENT(AStarNode& node, XYPair tile);
  // 0 for the start, 2147483647 without a parent (logged for an unvisited
  // node that has one), else the parent's cost_before + 1.
  int32_t COST_BEFORE_NODE(const AStarNode& node);
  // cost_after and dist_sq toward destpos.
  void GUESS_COST_AFTER_NODE(AStarNode& node) const;
  // path from the start to tile through the parents; partial = tile != destpos.
  void SET_RESULT_PATH(XYPair tile);
};


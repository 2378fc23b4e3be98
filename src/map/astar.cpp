#include "map/astar.h"

#include "map/mapgeometry.h"
#include "map/npcobstruction.h"
#include "map/wallmap.h"
#include "os/debug.h"
#include "state/currentmap.h"
#include "util/report.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>

namespace {

std::string tile_str(XYPair p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

AStarNodeGrid& shared_grid() {
  static AStarNodeGrid grid;
  return grid;
}

// An open-list entry: what OPEN_NODE_COMPARE orders a node by, and its tile.
struct OpenEntry {
  int64_t total;  // cost_before + cost_after
  int32_t dist_sq;
  XYPair pos;
};
// The heap order: std::push_heap keeps the largest on top, so "less" is
// "comes later" (OPEN_NODE_COMPARE > 0).
struct OpenAfter {
  bool operator()(const OpenEntry& a, const OpenEntry& b) const {
    return a.total != b.total ? a.total > b.total : a.dist_sq > b.dist_sq;
  }
};

// Reused between searches so that a search allocates nothing once warm.
std::vector<OpenEntry>& open_list() {
  static std::vector<OpenEntry> list;
  return list;
}
NpcCollisionCache& collision_cache() {
  static NpcCollisionCache cache;
  return cache;
}

}  // namespace

int32_t OPEN_NODE_COMPARE(const AStarNode& a, const AStarNode& b) {
  const int64_t ta = int64_t{a.cost_before} + a.cost_after, tb = int64_t{b.cost_before} + b.cost_after;
  if (ta != tb) return ta < tb ? -1 : 1;
  if (a.dist_sq != b.dist_sq) return a.dist_sq < b.dist_sq ? -1 : 1;
  return 0;
}

int32_t CLOSED_NODE_COMPARE(const AStarNode& a, const AStarNode& b) {
  if (a.dist_sq != b.dist_sq) return a.dist_sq < b.dist_sq ? -1 : 1;
  return 0;
}

int32_t XYPAIR_WRAPPED_DISTANCE(XYPair p1, XYPair p2, int32_t& squared) {
  int32_t dx = std::abs(p2.x - p1.x), dy = std::abs(p2.y - p1.y);
  if (map_wraps()) {
    if (dx > mapsize.x / 2) dx = mapsize.x - dx;
    if (dy > mapsize.y / 2) dy = mapsize.y - dy;
  }
  squared = dx * dx + dy * dy;
  return dx + dy;
}

void POPULATE(NpcCollisionCache& cache, XYPair size, const NpcInstance* walker, bool for_hero) {
  cache.wide = std::max(size.x, 0);
  cache.high = std::max(size.y, 0);
  cache.obstruct.assign(static_cast<size_t>(cache.wide) * cache.high, 0);
  if (cache.obstruct.empty()) return;
  for (const NpcInstance& inst : npc) {
    if (inst.id <= 0 || &inst == walker || inst.not_obstruction) continue;
    if (for_hero) {
      const NpcDefinition* def = live_npc_definition(inst);
      if (def && def->activation == 2) continue;  // step-on NPCs never block heroes
    }
    const int32_t gx = std::clamp(inst.xgo, -20, 20), gy = std::clamp(inst.ygo, -20, 20);
    int32_t tx = (inst.x - gx + 10) / 20, ty = (inst.y - gy + 10) / 20;
    // A script can put an NPC off the map on either side.
    if (tx < 0 || tx >= cache.wide) tx = 0;
    if (ty < 0 || ty >= cache.high) ty = 0;
    cache.obstruct[static_cast<size_t>(tx) * cache.high + ty] = 1;
  }
}

void AStarNodeGrid::rebuild(XYPair size) {
  size.x = std::max(size.x, 0);
  size.y = std::max(size.y, 0);
  const size_t count = static_cast<size_t>(size.x) * size.y;
  if (cells_.size() < count) cells_.resize(count);
  size_ = size;
  if (++generation_ == 0) {  // stamps would repeat: clear them once
    for (Cell& c : cells_) c.stamp = 0;
    generation_ = 1;
  }
}

AStarNode& AStarNodeGrid::at(XYPair pos) {
  Cell& c = cells_[static_cast<size_t>(pos.x) * size_.y + pos.y];
  if (c.stamp != generation_) {
    c.node = AStarNode{};
    c.stamp = generation_;
  }
  return c.node;
}

AStarPathfinder::AStarPathfinder(XYPair start, XYPair dest, int32_t maxsearch_)
    : startpos(start), destpos(dest), maxsearch(maxsearch_), nodes(shared_grid()) {}

AStarNode& AStarPathfinder::GETNODE(XYPair pos) { return nodes.at(pos); }

XYPair AStarPathfinder::PARENT(const AStarNode& node) const {
  if (!node.has_parent)
    DEBUG("AStarNode.parent: Attempted to access non-existant parent for node " + tile_str(node.pos));
  return node.parent;
}

void AStarPathfinder::PARENT(AStarNode& node, XYPair tile) {
  node.parent = tile;
  node.has_parent = 1;
}

int32_t AStarPathfinder::COST_BEFORE_NODE(const AStarNode& node) {
  constexpr int32_t kNoCost = std::numeric_limits<int32_t>::max();
  if (node.pos == startpos) return 0;
  if (!node.has_parent) return kNoCost;
  if (node.status == kAStarUnvisited) {
    DEBUG("ERROR empty node in cost_before_node at " + tile_str(node.pos));
    return kNoCost;
  }
  return GETNODE(node.parent).cost_before + 1;
}

void AStarPathfinder::GUESS_COST_AFTER_NODE(AStarNode& node) const {
  node.cost_after = XYPAIR_WRAPPED_DISTANCE(node.pos, destpos, node.dist_sq);
}

void AStarPathfinder::SET_RESULT_PATH(XYPair tile) {
  path.assign(1, tile);
  const int64_t tiles = int64_t{mapsize.x} * mapsize.y;
  const AStarNode* n = &GETNODE(tile);
  int64_t count = 0;
  while (n->has_parent) {
    const XYPair up = n->parent;
    path.push_back(up);
    if (up == startpos) break;
    n = &GETNODE(up);
    ++count;
    if (tiles < count) {
      showbug("AStar result path safety check: " + std::to_string(count) + " iterations is bigger than mapsize");
      break;
    }
  }
  std::reverse(path.begin(), path.end());
  partial = !(tile == destpos);
}

void AStarPathfinder::CALCULATE(NpcInstance* walker, bool hero_obstructs, bool for_hero, bool consider_obstruction) {
  if (!consider_obstruction) {
    walker = nullptr;
    for_hero = false;
  }
  nodes.rebuild(mapsize);
  std::vector<OpenEntry>& open = open_list();
  open.clear();
  path.clear();
  partial = false;
  const XYPair size = nodes.size();
  auto inside = [&](XYPair p) { return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y; };
  if (!inside(startpos)) {  // nothing to search from: the path is the start alone
    path.assign(1, startpos);
    partial = !(startpos == destpos);
    return;
  }

  NpcCollisionCache* cache = nullptr;
  if (walker) {
    cache = &collision_cache();
    POPULATE(*cache, mapsize, walker, false);
  } else if (for_hero) {
    cache = &collision_cache();
    POPULATE(*cache, mapsize, nullptr, true);
  }

  XYPair cursor = startpos;
  {
    AStarNode& start = GETNODE(cursor);
    start.pos = cursor;
    start.status = kAStarOpen;
    GUESS_COST_AFTER_NODE(start);
  }
  AStarNode best = GETNODE(cursor);
  const int64_t tiles = int64_t{size.x} * size.y;
  int64_t iterations = 0;

  while (true) {
    AStarNode& current = GETNODE(cursor);
    if (cursor == destpos) {
      SET_RESULT_PATH(destpos);
      break;
    }
    for (int32_t d = 0; d < 4; ++d) {
      XYPair next = cursor;
      WRAPAHEADXY(next, d, 1, 1);
      if (!inside(next)) continue;
      AStarNode& nn = GETNODE(next);
      if (nn.status != kAStarUnvisited) continue;
      if (maxsearch > 0 && static_cast<int64_t>(open.size()) + iterations >= maxsearch) continue;
      int32_t kind = kCollideNone;
      bool blocked;
      if (walker) {
        blocked = NPC_COLLISION_CHECK_AT(*walker, cursor, d, kind, cache);
      } else if (for_hero) {
        blocked = HERO_COLLISION_CHECK_AT(0, cursor, d, kind, cache);
      } else {
        blocked = CHECK_WALL_EDGES(cursor.x, cursor.y, d, false, true, false);
      }
      if (blocked && (walker || for_hero) && kind == kCollideLeader && !hero_obstructs) blocked = false;
      if (blocked) continue;
      nn.pos = next;
      PARENT(nn, cursor);
      nn.status = kAStarOpen;
      nn.cost_before = COST_BEFORE_NODE(nn);
      GUESS_COST_AFTER_NODE(nn);
      open.push_back({int64_t{nn.cost_before} + nn.cost_after, nn.dist_sq, next});
      std::push_heap(open.begin(), open.end(), OpenAfter{});
    }
    if (current.status != kAStarOpen) showbug("A*: open list corrupted");
    ++iterations;
    current.status = kAStarClosed;
    if (CLOSED_NODE_COMPARE(current, best) < 0) best = current;
    if (open.empty()) {
      SET_RESULT_PATH(best.pos);
      break;
    }
    cursor = open.front().pos;
    std::pop_heap(open.begin(), open.end(), OpenAfter{});
    open.pop_back();
    if (tiles < iterations) {
      showbug("A* infinite loop: " + std::to_string(iterations) + " iterations is bigger than mapsize");
      break;
    }
  }
  open.clear();
}

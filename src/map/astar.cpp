#include "map/astar.h"

#include "map/npcobstruction.h"
#include "map/wallmap.h"
#include "os/debug.h"
#include "sprites/tilemapdraw.h"
#include "state/currentmap.h"
#include "util/report.h"

#include <algorithm>
#include <cstddef>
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

// An open-list key, from cost_before + cost_after and dist_sq.
template <class Key>
Key open_key(int64_t total, int32_t dist_sq);

// The key as it stands: the total, then dist_sq.
struct WideKey {
  int64_t total;
  int32_t dist_sq;
};
bool comes_later(WideKey a, WideKey b) {
  return (a.total > b.total) | ((a.total == b.total) & (a.dist_sq > b.dist_sq));
}
template <>
WideKey open_key<WideKey>(int64_t total, int32_t dist_sq) {
  return {total, dist_sq};
}
int64_t key_total(WideKey k) { return k.total; }
int32_t key_dist_sq(WideKey k) { return k.dist_sq; }

// The same order in one word for totals 0 .. 2^31 - 1: total * 2^32 +
// (dist_sq + 2^31).
using PackedKey = int64_t;
bool comes_later(PackedKey a, PackedKey b) { return a > b; }
template <>
PackedKey open_key<PackedKey>(int64_t total, int32_t dist_sq) {
  return static_cast<PackedKey>(static_cast<uint64_t>(total) << 32 | (static_cast<uint32_t>(dist_sq) ^ 0x80000000u));
}
int64_t key_total(PackedKey k) { return k >> 32; }
int32_t key_dist_sq(PackedKey k) { return static_cast<int32_t>(static_cast<uint32_t>(k) ^ 0x80000000u); }

// An open-list entry: what OPEN_NODE_COMPARE orders a node by (the key) and
// its tile.
template <class Key>
struct OpenEntry {
  Key key;
  XYPair pos;
};

// The open list: a binary heap with the entry that comes first on top, kept
// as the project's typed-vector heap keeps it (util/array.cpp's heappush and
// heappop with OPEN_NODE_COMPARE), so entries of equal keys leave in that
// heap's order. The entries live in storage kept between searches (a warm
// search allocates nothing), the list itself on the search's stack, where its
// pointer and length can stay in registers.
template <class Key>
class OpenList {
 public:
  using Entry = OpenEntry<Key>;

  explicit OpenList(std::vector<Entry>& storage)
      : storage_(storage), first_(storage.data()), capacity_(storage.size()) {}

  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  const Entry& front() const { return first_[0]; }
  const Entry& operator[](size_t i) const { return first_[i]; }

  void push(const Entry& entry) {
    if (count_ == capacity_) grow();
    rise(first_, count_++, entry);
  }
  // Removes the top: the last entry sinks from the top past the children
  // that come before it, the right child taken when the two tie.
  void pop() {
    const size_t len = --count_;  // the entries left
    if (len == 0) return;
    Entry* const first = first_;
    const Entry last = first[len];
    size_t hole = 0;
    for (size_t child = 1; child < len; child = 2 * hole + 1) {
      if (child + 1 < len && !comes_later(first[child + 1].key, first[child].key)) ++child;
      if (!comes_later(last.key, first[child].key)) break;
      first[hole] = first[child];
      hole = child;
    }
    first[hole] = last;
  }

 private:
  // entry placed at hole, then moved up past the parents that come later.
  static void rise(Entry* first, size_t hole, const Entry entry) {
    while (hole > 0) {
      const size_t parent = (hole - 1) / 2;
      if (!comes_later(first[parent].key, entry.key)) break;
      first[hole] = first[parent];
      hole = parent;
    }
    first[hole] = entry;
  }
  void grow() {
    storage_.resize(std::max<size_t>(256, 2 * capacity_));
    first_ = storage_.data();
    capacity_ = storage_.size();
  }

  std::vector<Entry>& storage_;
  Entry* first_;
  size_t capacity_;
  size_t count_ = 0;
};

template <class Key>
std::vector<OpenEntry<Key>>& open_storage() {
  static std::vector<OpenEntry<Key>> storage;
  return storage;
}
NpcCollisionCache& collision_cache() {
  static NpcCollisionCache cache;
  return cache;
}

// XYPAIR_WRAPPED_DISTANCE, told whether the map wraps and its size.
int32_t wrapped_distance(XYPair p1, XYPair p2, bool wraps, XYPair size, int32_t& squared) {
  int32_t dx = std::abs(p2.x - p1.x), dy = std::abs(p2.y - p1.y);
  if (wraps) {
    if (dx > size.x / 2) dx = size.x - dx;
    if (dy > size.y / 2) dy = size.y - dy;
  }
  squared = dx * dx + dy * dy;
  return dx + dy;
}

// What a search tests its steps against.
struct Obstacles {
  NpcInstance* walker;  // an NPC's search, else null
  bool hero_obstructs;
  bool for_hero;  // the leader's search
  const NpcCollisionCache* cache;
  bool wraps;
  WallBytes walls;  // the map's edge counts as a wall
  // The wall byte of each node of the grid, by the grid's index (a search
  // without a walker).
  const uint8_t* wall_bytes;
};

// The wall bytes by node index: the wall map's own when it has the grid's
// size, else read into scratch as WallBytes reads them.
const uint8_t* wall_bytes_for(const AStarNodeGrid& nodes, const WallBytes& walls) {
  const XYPair size = nodes.size();
  const TileMap& wallmap = state_game.wallmap;
  if (tilemap_has_tiles(wallmap) && wallmap.wide == size.x && wallmap.high == size.y) return wallmap.data.data();
  static std::vector<uint8_t> scratch;
  scratch.resize(static_cast<size_t>(size.x) * size.y);
  for (int32_t y = 0; y < size.y; ++y)
    for (int32_t x = 0; x < size.x; ++x) scratch[nodes.index({x, y})] = static_cast<uint8_t>(walls.at(x, y));
  return scratch.data();
}

// Where a search whose budget is spent ends, when the destination isn't
// open: no node opens any more, so the search would close every open node in
// heap order and end at the first closed node of least dist_sq (best when no
// open node is nearer). That is the open entry of least dist_sq, and of
// least total among those. When other entries have that key too, the heap
// pops all entries of smaller keys first and then the one of them that it
// would close first: the pops are made up to it. Every open node is left
// closed, as the whole search would leave it.
template <class Key>
XYPair settle(OpenList<Key>& open, AStarNodeGrid& nodes, XYPair best, int32_t best_dist_sq) {
  int32_t nearest = best_dist_sq;
  int64_t total = 0;
  size_t found = open.size();  // open.size(): best
  bool tied = false;
  for (size_t i = 0; i < open.size(); ++i) {
    nodes.at(open[i].pos).status = kAStarClosed;
    const int32_t d = key_dist_sq(open[i].key);
    const int64_t t = key_total(open[i].key);
    if (d < nearest || (d == nearest && found < open.size() && t <= total)) {
      tied = d == nearest && t == total;
      nearest = d;
      total = t;
      found = i;
    }
  }
  if (found == open.size()) return best;
  if (!tied) return open[found].pos;
  const Key first = open_key<Key>(total, nearest);
  while (comes_later(first, open.front().key)) open.pop();
  return open.front().pos;
}

// The search of CALCULATE from a start inside the grid, its open list
// ordered by Key; kWallsOnly: no walker, only the wall test counts.
template <class Key, bool kWallsOnly>
void search(AStarPathfinder& finder, const Obstacles& map) {
  AStarNodeGrid& nodes = finder.nodes;
  AStarNodeGrid::View grid = nodes.view();
  OpenList<Key> open(open_storage<Key>());
  const XYPair size = nodes.size();  // mapsize
  const XYPair dest = finder.destpos;
  // A neighbour's tile and node, direction by direction (up, right, down,
  // left): a step within the grid, or round the map from its edge. mapsize
  // is the grid's size, so a step leaves the grid by one row or column.
  constexpr int32_t kStepX[4] = {0, 1, 0, -1}, kStepY[4] = {-1, 0, 1, 0};
  const ptrdiff_t wide = size.x, down = ptrdiff_t{size.y - 1} * wide;
  const ptrdiff_t step[4] = {-wide, 1, wide, -1};
  const ptrdiff_t wrap_step[4] = {down, 1 - wide, -down, wide - 1};
  const XYPair lap[4] = {{0, size.y}, {-size.x, 0}, {0, -size.y}, {size.x, 0}};
  const uint8_t* const walls = map.wall_bytes;
  // Tiles with x in 1 .. inner.x and y in 1 .. inner.y lie off every edge.
  const struct {
    uint32_t x, y;
  } inner{static_cast<uint32_t>(size.x - 2), static_cast<uint32_t>(size.y - 2)};

  XYPair cursor = finder.startpos;
  size_t here = nodes.index(cursor);
  {
    AStarNode start;
    start.pos = cursor;
    start.status = kAStarOpen;
    start.cost_after = wrapped_distance(cursor, dest, map.wraps, size, start.dist_sq);
    grid.open(here) = start;
  }
  // The closed node nearest the destination, the first of equals.
  XYPair best = cursor;
  int32_t best_dist_sq = grid.nodes[here].dist_sq;
  const int64_t tiles = int64_t{size.x} * size.y;
  const int64_t budget = finder.maxsearch > 0 ? finder.maxsearch : std::numeric_limits<int64_t>::max();
  // On a wrapping map two tiles wide (or high) one tile lies on two sides.
  const bool doubled = map.wraps && (size.x == 2 || size.y == 2);
  int64_t iterations = 0;
  const bool dest_inside = dest.x >= 0 && dest.y >= 0 && dest.x < size.x && dest.y < size.y;
  const size_t dest_index = dest_inside ? nodes.index(dest) : 0;
  auto dest_open = [&] { return dest_inside && !grid.unvisited(dest_index); };

  while (true) {
    AStarNode& current = grid.nodes[here];
    if (cursor == dest) {
      finder.SET_RESULT_PATH(dest);
      break;
    }
    // Opening nodes spends the budget: once it is spent, no neighbour opens.
    const bool spent = static_cast<int64_t>(open.size()) + iterations >= budget;
    if (!spent) {
      size_t there[4];
      // Bit d: the neighbour lies round the map's edge (here: off a map
      // that doesn't wrap, and visited).
      uint32_t edge = 0;
      for (int32_t d = 0; d < 4; ++d) there[d] = here + step[d];
      if (static_cast<uint32_t>(cursor.x - 1) >= inner.x || static_cast<uint32_t>(cursor.y - 1) >= inner.y) {
        edge = static_cast<uint32_t>(cursor.y == 0) | static_cast<uint32_t>(cursor.x == size.x - 1) << 1 |
               static_cast<uint32_t>(cursor.y == size.y - 1) << 2 | static_cast<uint32_t>(cursor.x == 0) << 3;
        for (int32_t d = 0; d < 4; ++d)
          if (edge >> d & 1) there[d] = map.wraps ? here + wrap_step[d] : here;
      }
      uint32_t fresh = 0;  // bit d: neighbour d is on the map and unvisited
      for (int32_t d = 0; d < 4; ++d) fresh |= static_cast<uint32_t>(grid.unvisited(there[d])) << d;
      if (kWallsOnly && fresh) {
        // CHECK_WALL_EDGES(cursor, d, no vehicle, edge walls, every wall)
        // for each d: a wall on the cursor's side d or on the far side of
        // the tile ahead (off a map that doesn't wrap the tile ahead is
        // here, which isn't fresh).
        uint32_t blocked = walls[here] & 15 ? static_cast<uint32_t>(map.walls.leaving(cursor.x, cursor.y)) : 0;
        for (int32_t d = 0; d < 4; ++d) blocked |= static_cast<uint32_t>(walls[there[d]] >> ((d + 2) & 3) & 1) << d;
        fresh &= ~blocked;
      }
      for (; fresh; fresh &= fresh - 1) {
        const int32_t d = __builtin_ctz(fresh);
        if (doubled && !grid.unvisited(there[d])) continue;
        if (static_cast<int64_t>(open.size()) + iterations >= budget) break;
        if (!kWallsOnly) {
          int32_t kind = kCollideNone;
          const bool blocked = map.walker ? NPC_COLLISION_CHECK_AT(*map.walker, cursor, d, kind, map.cache)
                                          : HERO_COLLISION_CHECK_AT(0, cursor, d, kind, map.cache);
          if (blocked && !(kind == kCollideLeader && !map.hero_obstructs)) continue;
        }
        AStarNode& nn = grid.open(there[d]);
        nn.status = kAStarOpen;
        nn.pos = {cursor.x + kStepX[d], cursor.y + kStepY[d]};
        if (edge >> d & 1) nn.pos = {nn.pos.x + lap[d].x, nn.pos.y + lap[d].y};
        nn.parent = cursor;
        nn.has_parent = 1;
        nn.cost_before = current.cost_before + 1;  // COST_BEFORE_NODE: the start is never opened again
        nn.cost_after = wrapped_distance(nn.pos, dest, map.wraps, size, nn.dist_sq);
        open.push({open_key<Key>(int64_t{nn.cost_before} + nn.cost_after, nn.dist_sq), nn.pos});
      }
    }
    if (current.status != kAStarOpen) showbug("A*: open list corrupted");
    ++iterations;
    current.status = kAStarClosed;
    if (current.dist_sq < best_dist_sq) {  // CLOSED_NODE_COMPARE < 0
      best = cursor;
      best_dist_sq = current.dist_sq;
    }
    if (spent && !dest_open()) {
      finder.SET_RESULT_PATH(settle(open, nodes, best, best_dist_sq));
      break;
    }
    if (open.empty()) {
      finder.SET_RESULT_PATH(best);
      break;
    }
    cursor = open.front().pos;
    here = nodes.index(cursor);
    open.pop();
    if (tiles < iterations) {
      showbug("A* infinite loop: " + std::to_string(iterations) + " iterations is bigger than mapsize");
      break;
    }
  }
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
  return wrapped_distance(p1, p2, map_wraps(), state_game.mapsize, squared);
}

void POPULATE(NpcCollisionCache& cache, XYPair size, const NpcInstance* walker, bool for_hero) {
  cache.wide = std::max(size.x, 0);
  cache.high = std::max(size.y, 0);
  cache.obstruct.assign(static_cast<size_t>(cache.wide) * cache.high, 0);
  if (cache.obstruct.empty()) return;
  for (const NpcInstance& inst : state_play.npc) {
    if (inst.id <= 0 || &inst == walker || inst.not_obstruction) continue;
    if (for_hero) {
      const NpcDefinition* def = live_npc_definition(inst);
      if (def && def->activation == 2) continue;  // step-on NPCs never block heroes
    }
    const int32_t gx = std::clamp(inst.xgo, -kTileSize, +kTileSize), gy = std::clamp(inst.ygo, -kTileSize, +kTileSize);
    int32_t tx = (inst.x - gx + kTileSize / 2) / kTileSize, ty = (inst.y - gy + kTileSize / 2) / kTileSize;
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
  if (nodes_.size() < count) {
    nodes_.resize(count);
    stamps_.resize(count);
  }
  size_ = size;
  fresh_ += 2;
  if (fresh_ == 0) {  // stamps would repeat: clear them once
    std::fill(stamps_.begin(), stamps_.end(), 0);
    fresh_ = 2;
  }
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
  const AStarNode* n = &GETNODE(tile);
  // A searched path has cost_before + 1 tiles.
  path.reserve(static_cast<size_t>(std::max(n->cost_before, 0)) + 1);
  path.assign(1, tile);
  const int64_t tiles = int64_t{state_game.mapsize.x} * state_game.mapsize.y;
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
  nodes.rebuild(state_game.mapsize);
  path.clear();
  partial = false;
  const XYPair size = nodes.size();
  if (startpos.x < 0 || startpos.y < 0 || startpos.x >= size.x || startpos.y >= size.y) {
    path.assign(1, startpos);  // nothing to search from: the path is the start alone
    partial = !(startpos == destpos);
    return;
  }

  NpcCollisionCache* cache = nullptr;
  if (walker) {
    cache = &collision_cache();
    POPULATE(*cache, state_game.mapsize, walker, false);
  } else if (for_hero) {
    cache = &collision_cache();
    POPULATE(*cache, state_game.mapsize, nullptr, true);
  }
  const bool walls_only = !walker && !for_hero;
  const WallBytes walls(15);
  const Obstacles map{walker, hero_obstructs, for_hero, cache, map_wraps(), walls,
                      walls_only ? wall_bytes_for(nodes, walls) : nullptr};
  // Each total fits a packed key when the estimate (at most the farthest the
  // destination lies from the grid) plus a cost before (under the tile
  // count) stays below 2^31.
  const int64_t farthest =
      std::abs(int64_t{destpos.x}) + size.x + std::abs(int64_t{destpos.y}) + size.y + int64_t{size.x} * size.y;
  if (farthest < (int64_t{1} << 31)) {
    if (walls_only) {
      search<PackedKey, true>(*this, map);
    } else {
      search<PackedKey, false>(*this, map);
    }
  } else if (walls_only) {
    search<WideKey, true>(*this, map);
  } else {
    search<WideKey, false>(*this, map);
  }
}

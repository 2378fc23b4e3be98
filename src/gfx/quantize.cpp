// Colour matching, the median-cut colour tree, dithering and quantizing.
#include "gfx/quantize.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/debug.h"
#include "util/startup.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

// dither_with_tree stores its clamped maxerror here for the length of a run and puts 50 back at
// the end, so a value set beforehand does not influence that run.
int32_t dither_max_error = 50;

namespace {

// Owned here and built on first use by get_master_tree. It holds copies of the colours, so
// changing the master palette has no effect on lookups until masterpal_tree_rebuild runs.
PaletteTree* master_tree = nullptr;

// Channel 0 blue, 1 green, 2 red.
inline int chan(RGBcolor col, int c) { return (int)((col.col >> (8 * c)) & 0xFF); }

// At most 9 * 255^2 = 585225, which stays under the 1000000 that tree_lookup starts from.
inline int32_t tree_distance(int qb, int qg, int qr, RGBcolor col) {
  const int db = qb - col.b, dg = qg - col.g, dr = qr - col.r;
  return 3 * db * db + 4 * dg * dg + 2 * dr * dr;
}

// Split channel and priority of a node over entries [first, end).
void node_stats(const RGBcolor* entries, PaletteTreeNode& node) {
  // Starting inverted lets the first entry set both bounds. An empty range leaves them inverted,
  // which is why the range below is forced to 0 there instead of becoming -255.
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (int32_t i = node.first; i < node.end; i++)
    for (int c = 0; c < 3; c++) {
      const int v = chan(entries[i], c);
      lo[c] = std::min(lo[c], v);
      hi[c] = std::max(hi[c], v);
    }
  int range[3];
  for (int c = 0; c < 3; c++) range[c] = node.end > node.first ? hi[c] - lo[c] : 0;
  // Ties matter because they decide the tree's shape: green wins a tie with either channel, blue
  // wins a tie with red alone, and red must be strictly largest. Equal ranges of 10, 10, 10 split
  // on green.
  int channel;
  if (range[2] > range[0] && range[2] > range[1])
    channel = 2;
  else if (range[1] >= range[0])
    channel = 1;
  else
    channel = 0;
  node.flags = PALTREE_LEAF | (uint8_t)channel;
  // 64-bit, then bounded: an image of more than 8 million pixels would wrap.
  const int64_t prio = (int64_t)(node.end - node.first) * range[channel];
  // Priority 0 means the entries all share one colour (or there are none), so median_cut treats
  // such a leaf as unsplittable.
  node.priority = (int32_t)std::min<int64_t>(prio, INT32_MAX);
}

// The leaf queue: a max-heap at positions 1 to queuelen (tree->leafcount).
void queue_push(PaletteTree* tree, int32_t& len, PaletteTreeQueueItem item) {
  // Sifts up from the new last position, the parent of pos being pos / 2. An item does not pass a
  // parent of equal priority, so push order affects heap positions and through them the leaf
  // numbers.
  int32_t pos = ++len;
  while (pos > 1 && tree->queue[pos / 2].priority < item.priority) {
    tree->queue[pos] = tree->queue[pos / 2];
    pos /= 2;
  }
  tree->queue[pos] = item;
}

// Needs len >= 1. The last item is taken out and sifted down from the root; len shrinks first so
// that the vacated slot is not compared as a child.
PaletteTreeQueueItem queue_pop(PaletteTree* tree, int32_t& len) {
  const PaletteTreeQueueItem top = tree->queue[1];
  const PaletteTreeQueueItem last = tree->queue[len--];
  int32_t pos = 1;
  for (int32_t child; (child = pos * 2) <= len; pos = child) {
    if (child + 1 <= len && tree->queue[child + 1].priority > tree->queue[child].priority) child++;
    if (tree->queue[child].priority <= last.priority) break;
    tree->queue[pos] = tree->queue[child];
  }
  tree->queue[pos] = last;
  return top;
}

// Splits a leaf at the median of its split channel (three-way quickselect).
void split_node(PaletteTree* tree, RGBcolor* entries, int32_t nodenum) {
  // The references stay valid while children are added because nodes is a fixed array inside the
  // tree block. Callers pass a leaf of priority above 0, so it has at least two entries and two
  // different values in channel c.
  PaletteTreeNode& node = tree->nodes[nodenum];
  const int c = node.flags & 0x7F;
  const int32_t first = node.first, end = node.end;
  const int32_t m = first + (end - first) / 2;
  // [f, g) is the part still unsorted and always contains m. Entries before f are strictly smaller
  // in channel c than those inside, entries from g on strictly larger.
  int32_t f = first, g = end;
  int32_t splitpoint;
  int splitval;
  while (true) {
    if (g - f <= 1) {
      // With one entry left, everything before m is strictly smaller and everything after it
      // larger, so cutting at m sends the value itself to the upper child.
      splitval = chan(entries[m], c);
      splitpoint = m;
      break;
    }
    std::swap(entries[f + (g - f) / 2], entries[f]);
    const int v = chan(entries[f], c);
    // During the pass [f, lo) is below v, [lo, i) equals v, [i, hi) is not yet examined and [hi,
    // g) is above v.
    int32_t lo = f, i = f + 1, hi = g;
    while (i < hi) {
      const int x = chan(entries[i], c);
      if (x < v)
        std::swap(entries[lo++], entries[i++]);
      else if (x > v)
        std::swap(entries[i], entries[--hi]);
      else
        i++;
    }
    if (m < lo) {
      g = lo;
    } else if (m >= hi) {
      f = hi;
    } else {
      // The median lies in a run of equal values, which must not be cut: a search compares values
      // only. The cut goes to the nearer end of the run, unless that would leave a child empty.
      // For values 5, 5, 5, 9, m is 2 and the run is [0, 3), so the cut is at 3 with splitval 6. v
      // + 1 fits a byte because a larger value exists.
      splitpoint = lo;
      splitval = v;
      if ((lo == first || hi - m < m - lo) && hi != end) {
        splitpoint = hi;
        splitval = v + 1;
      }
      break;
    }
  }
  // Up to 255 leaves need 2 * 255 - 1 = 509 nodes, within the 512 available.
  const int32_t lower = tree->nodecount++;
  const int32_t upper = tree->nodecount++;
  // Storing the channel without PALTREE_LEAF is what turns the leaf into an inner node.
  node.flags = (uint8_t)c;
  node.splitval = (uint8_t)splitval;
  node.lower = (uint16_t)lower;
  node.upper = (uint16_t)upper;
  PaletteTreeNode& ln = tree->nodes[lower];
  PaletteTreeNode& un = tree->nodes[upper];
  ln = PaletteTreeNode{};
  un = PaletteTreeNode{};
  // The children share the parent's range of the reordered entries, so no colours are copied.
  ln.first = first;
  ln.end = splitpoint;
  un.first = splitpoint;
  un.end = end;
  node_stats(entries, ln);
  node_stats(entries, un);
}

// Median cut over entries[0, n) into at most 2^bits - 1 leaves. Leaves are
// numbered 1, 2, ... in queue order (their colorindex), each colour the rounded
// mean of its entries (tree->colors[k]); tags[k] is the alpha byte of its first
// entry.
void median_cut(PaletteTree* tree, RGBcolor* entries, int32_t n, int bits, uint8_t* tags) {
  tree->bits = bits;
  tree->nodecount = 1;
  tree->nodes[0] = PaletteTreeNode{};
  tree->nodes[0].first = 0;
  tree->nodes[0].end = n;
  node_stats(entries, tree->nodes[0]);
  int32_t qlen = 0;
  queue_push(tree, qlen, {tree->nodes[0].priority, 0});
  tree->leafcount = 1;
  const int32_t maxleaves = (1 << bits) - 1;
  // Once the top priority is 0, every leaf holds a single colour and further cuts gain nothing, so
  // a picture of few colours ends with few leaves.
  while (tree->leafcount < maxleaves && qlen > 0 && tree->queue[1].priority > 0) {
    const PaletteTreeQueueItem item = queue_pop(tree, qlen);
    split_node(tree, entries, item.node);
    const PaletteTreeNode& node = tree->nodes[item.node];
    // One item popped and two pushed keep qlen equal to leafcount, so the loop below visits every
    // leaf.
    queue_push(tree, qlen, {tree->nodes[node.lower].priority, node.lower});
    queue_push(tree, qlen, {tree->nodes[node.upper].priority, node.upper});
    tree->leafcount++;
  }
  for (int32_t k = 1; k <= qlen; k++) {
    PaletteTreeNode& leaf = tree->nodes[tree->queue[k].node];
    leaf.colorindex = (uint8_t)k;
    int64_t sum[3] = {0, 0, 0};
    const int64_t count = leaf.end - leaf.first;
    for (int32_t i = leaf.first; i < leaf.end; i++)
      for (int c = 0; c < 3; c++) sum[c] += chan(entries[i], c);
    RGBcolor mean;
    mean.col = 0;
    if (count > 0) {
      // Adding count / 2 rounds to nearest: a sum of 7 over 2 entries gives (7 + 1) / 2 = 4.
      mean.b = (uint8_t)((sum[0] + count / 2) / count);
      mean.g = (uint8_t)((sum[1] + count / 2) / count);
      mean.r = (uint8_t)((sum[2] + count / 2) / count);
    }
    tree->colors[k] = mean;
    tags[k] = count > 0 ? entries[leaf.first].a : 0;
  }
}

// Visits the side of the plane holding q first, so bestdist is small before the other side is
// considered. The comparison is strict, so among equally distant leaves the first visited wins.
void search_tree(const PaletteTree* tree, int32_t nodenum, const int q[3], int32_t& bestdist,
                 int& bestidx) {
  const PaletteTreeNode& node = tree->nodes[nodenum];
  if (node.flags & PALTREE_LEAF) {
    const int32_t d = tree_distance(q[0], q[1], q[2], tree->colors[node.colorindex]);
    if (d < bestdist) {
      bestdist = d;
      bestidx = node.colorindex;
    }
    return;
  }
  const int qv = q[node.flags & 0x7F];
  const int s = node.splitval;
  // The plane test weighs every channel by 3, whatever its real weight.
  if (qv >= s) {
    search_tree(tree, node.upper, q, bestdist, bestidx);
    // Values in the lower child are at most s - 1, hence the extra 1 in the gap. With qv 10 and s
    // 8 the gap is 3, and the lower side is searched only if 27 is less than bestdist.
    if (3 * (qv - s + 1) * (qv - s + 1) < bestdist) search_tree(tree, node.lower, q, bestdist, bestidx);
  } else {
    search_tree(tree, node.lower, q, bestdist, bestidx);
    if (3 * (qv - s) * (qv - s) < bestdist) search_tree(tree, node.upper, q, bestdist, bestidx);
  }
}

// Index of the nearest leaf and that leaf's colour.
inline int tree_lookup(const PaletteTree* tree, int b, int g, int r) {
  const int q[3] = {b, g, r};
  // Larger than any possible tree distance, so the first leaf reached always replaces it.
  int32_t bestdist = 1000000;
  int bestidx = 0;
  search_tree(tree, 0, q, bestdist, bestidx);
  return bestidx;
}

const PaletteTree* get_master_tree() {
  if (!master_tree) masterpal_tree_rebuild(masterpal);
  return master_tree;
}

// The weights of red and blue shift with the mean red m, while green's stays 4. Black against
// white gives m = 127 and 162308 + 260100 + 162562 = 584970. Arguments may lie outside 0..255:
// only the mean is clamped, and the 64-bit differences use the raw values.
inline int32_t redmean(int32_t r, int32_t g, int32_t b, RGBcolor e) {
  const int64_t m = (std::clamp(r, 0, 255) + e.r) >> 1;
  const int64_t dr = (int64_t)r - e.r, dg = (int64_t)g - e.g, db = (int64_t)b - e.b;
  const int64_t d = (((512 + m) * dr * dr) >> 8) + 4 * dg * dg + (((767 - m) * db * db) >> 8);
  return (int32_t)std::min<int64_t>(d, INT32_MAX);
}

void check_palette_index(int32_t index, const char* procedure) {
  if (index < 0 || index > 255) raise_runtime_error(rteOutOfBounds, 0, "quantize", procedure);
}

}  // namespace

// ---------------------------------------------------------------------------
// The colour tree

PaletteTree* palette_tree_build(const RGBcolor* palette, int bits, int firstindex) {
  if (!palette || bits < 1 || bits > 8) {
    report_error(errShowBug, nullptr, 0, "palette_tree_build: bad arguments (bits %d)", bits);
    return nullptr;
  }
  const int n = 1 << bits;
  firstindex = std::clamp(firstindex, 0, n - 1);
  PaletteTree* tree = (PaletteTree*)calloc(1, sizeof(PaletteTree));
  if (!tree) return nullptr;
  RGBcolor entries[256];
  for (int i = 0; i < n; i++) {
    entries[i] = palette[i];
    // chan never reads alpha, so the tag follows its colour through the swaps without affecting
    // the cuts.
    entries[i].a = (uint8_t)i;  // the entry's tag
  }
  // The excluded entries become copies of entry firstindex, tag included, so no leaf can carry a
  // lower index. With firstindex 1, entry 0 turns into a second entry 1.
  for (int i = 0; i < firstindex; i++) entries[i] = entries[firstindex];
  uint8_t tags[256] = {};
  median_cut(tree, entries, n, bits, tags);
  // Leaves answer with real palette indices, measured to the real colours.
  for (int32_t k = 1; k <= tree->leafcount; k++) {
    // The queue is unchanged since median_cut, so position k still leads to leaf k and its number
    // can be exchanged for the tag. A leaf holding several entries answers with just one of their
    // indices.
    PaletteTreeNode& leaf = tree->nodes[tree->queue[k].node];
    leaf.colorindex = tags[leaf.colorindex];
  }
  // Replaces the means from median_cut, because colorindex now refers to palette positions.
  for (int i = 0; i < n; i++) tree->colors[i] = palette[i];
  return tree;
}

void palette_tree_free(PaletteTree* tree) { free(tree); }

int nearest_color_in_tree(const PaletteTree* tree, RGBcolor col) {
  if (!tree) return 0;
  return tree_lookup(tree, col.b, col.g, col.r);
}

// ---------------------------------------------------------------------------
// Dithering

PaletteTree* palette_tree_from_colors(const RGBcolor* colors, int64_t n, int bits) {
  // n = 0 is accepted and yields a single black leaf, number 1. The upper bound exists because
  // nodes store their ranges as 32-bit integers.
  if ((!colors && n > 0) || n < 0 || n > INT32_MAX || bits < 1 || bits > 8) {
    report_error(errShowBug, nullptr, 0, "palette_tree_from_colors: bad arguments (bits %d)", bits);
    return nullptr;
  }
  PaletteTree* tree = (PaletteTree*)calloc(1, sizeof(PaletteTree));
  // At least one element is requested, since malloc(0) may return null and would look like a
  // failure.
  RGBcolor* work = (RGBcolor*)malloc(std::max<int64_t>(n, 1) * sizeof(RGBcolor));
  if (!tree || !work) {
    free(tree);
    free(work);
    return nullptr;
  }
  // Median cut reorders its entries, so it works on a copy and the caller's image keeps its pixel
  // order.
  if (n) memcpy(work, colors, n * sizeof(RGBcolor));
  uint8_t tags[256];
  median_cut(tree, work, (int32_t)n, bits, tags);
  free(work);
  // Entry 0 and the entries past the last leaf are black.
  for (int i = 0; i < 256; i++)
    if (i < 1 || i > tree->leafcount) tree->colors[i].col = 0;
  return tree;
}

void dither_with_tree(const RGBcolor* image, int32_t width, int32_t height, uint8_t* result,
                      const PaletteTree* tree, int maxerror, const RGBcolor* prev) {
  const int64_t npix = width > 0 && height > 0 ? (int64_t)width * height : 0;
  // Three accumulators per pixel (blue, green, red) in 1/256 colour steps.
  int32_t* err = npix ? (int32_t*)calloc(npix * 3, sizeof(int32_t)) : nullptr;
  if (!tree || (npix && !err)) {
    report_error(errShowBug, nullptr, 0, "dither_image: out of memory for %d*%d", width, height);
    free(err);
    return;
  }
  // Bounded so the fixed-point accumulators can't overflow.
  dither_max_error = std::clamp(maxerror, 0, 65535);
  const int32_t limit = dither_max_error * 256;
  for (int64_t p = 0; p < npix; p++) {
    int32_t v[3];
    int want[3];
    for (int c = 0; c < 3; c++) {
      // The bound applies when the error is used, not when it is added. With maxerror 0 the limit
      // is 0 and each pixel becomes a plain tree lookup.
      v[c] = std::clamp(err[p * 3 + c], -limit, limit) + chan(image[p], c) * 256;
      // Rounds to the nearest step, an exact half going down: colour 100 with error 200 gives
      // 25800, and (25800 + 127) / 256 = 101.
      want[c] = std::clamp((v[c] + 127) / 256, 0, 255);
    }
    if (prev && want[0] == prev[p].b && want[1] == prev[p].g && want[2] == prev[p].r) {
      result[p] = 0;  // unchanged: spreads no error
      continue;
    }
    const int idx = tree_lookup(tree, want[0], want[1], want[2]);
    result[p] = (uint8_t)idx;
    const RGBcolor chosen = tree->colors[idx];
    for (int c = 0; c < 3; c++) {
      // Measured from v rather than the clamped want, so overshoot beyond 0..255 is carried on as
      // well. The shares are 6, 3, 4 and 1 sixteenths, so 2 sixteenths are dropped: an e of 1600
      // passes on 600, 300, 400 and 100.
      const int32_t e = v[c] - chan(chosen, c) * 256;
      // By linear index: no test for the row's edges.
      if (p + 1 < npix) err[(p + 1) * 3 + c] += 3 * e * 2 / 16;
      if (p + width - 1 < npix) err[(p + width - 1) * 3 + c] += 3 * e / 16;
      if (p + width < npix) err[(p + width) * 3 + c] += e / 4;
      if (p + width + 1 < npix) err[(p + width + 1) * 3 + c] += e / 16;
    }
  }
  dither_max_error = 50;
  free(err);
}

void dither_image(const RGBcolor* image, int32_t width, int32_t height, uint8_t* result,
                  bool make_palette, RGBcolor* palette, int bits, int firstindex, int maxerror) {
  if (!image || !result || !palette || bits < 1 || bits > 8) {
    report_error(errShowBug, nullptr, 0, "dither_image: bad arguments (bits %d)", bits);
    return;
  }
  const int64_t npix = width > 0 && height > 0 ? (int64_t)width * height : 0;
  const int palsize = 1 << bits;
  PaletteTree* tree = nullptr;
  if (make_palette) {
    // Answers here are leaf numbers from 1 up, so firstindex plays no part and no pixel gets index
    // 0.
    tree = palette_tree_from_colors(image, npix, bits);
    if (tree) {
      for (int i = 0; i < palsize; i++) {
        palette[i] = tree->colors[i];
        palette[i].a = 255;
      }
    }
  } else {
    tree = palette_tree_build(palette, bits, firstindex);
  }
  if (!tree) {
    report_error(errShowBug, nullptr, 0, "dither_image: out of memory for %d*%d", width, height);
    return;
  }
  dither_with_tree(image, width, height, result, tree, maxerror, nullptr);
  palette_tree_free(tree);
}

// ---------------------------------------------------------------------------
// Nearest colour

void masterpal_tree_rebuild(const RGBcolor* pal) {
  palette_tree_free(master_tree);
  // The tree copies the 256 colours, so pal need not outlive this call.
  master_tree = palette_tree_build(pal, 8, 1);
}

void masterpal_tree_free() {
  palette_tree_free(master_tree);
  // Nulling lets the next NEARCOLOR_FAST build a new tree from masterpal.
  master_tree = nullptr;
}

int32_t color_distance_rgb(int32_t r, int32_t g, int32_t b, RGBcolor entry) {
  return redmean(r, g, b, entry);
}

int32_t NEARCOLOR(const RGBcolor* pal, int32_t r, int32_t g, int32_t b, int32_t searchstart,
                  int32_t indexhint, int32_t avoid) {
  if (indexhint >= 0 && searchstart <= indexhint && indexhint <= 255) {
    const RGBcolor h = pal[indexhint];
    if (h.b == b && h.g == g && h.r == r) return indexhint;
  }
  if (avoid >= 0) check_palette_index(avoid, "NEARCOLOR");
  if (searchstart < 0) check_palette_index(searchstart, "NEARCOLOR");
  // Colours within 0..255 are always nearer than this. The 0 below is the answer when every entry
  // is skipped, searchstart exceeds 255, or the wanted colour is far out of range.
  int32_t best = 1000000;
  int32_t bestidx = 0;
  for (int32_t i = searchstart; i <= 255; i++) {
    // Compares alpha too, so an entry with the same red, green and blue but another alpha is still
    // a candidate.
    if (avoid >= 0 && pal[i].col == pal[avoid].col) continue;
    const int32_t d = redmean(r, g, b, pal[i]);
    if (d == 0) return i;
    if (d < best) {
      best = d;
      bestidx = i;
    }
  }
  return bestidx;
}

int32_t NEARCOLOR(const RGBcolor* pal, int32_t index, int32_t searchstart) {
  check_palette_index(index, "NEARCOLOR");
  // Without a hint the scan returns the first exact match, which may be an earlier duplicate
  // rather than index itself.
  return NEARCOLOR(pal, pal[index].r, pal[index].g, pal[index].b, searchstart, -1, -1);
}

int32_t NEARCOLOR_MASTER(RGBcolor col, int32_t searchstart) {
  return NEARCOLOR(masterpal, col.r, col.g, col.b, searchstart, -1, -1);
}

int32_t NEARCOLOR_FAST(int32_t r, int32_t g, int32_t b) {
  return tree_lookup(get_master_tree(), std::clamp(b, 0, 255), std::clamp(g, 0, 255),
                     std::clamp(r, 0, 255));
}

int32_t NEARCOLOR_FAST(RGBcolor col) { return tree_lookup(get_master_tree(), col.b, col.g, col.r); }

// The order of the two indices does not matter: redmean depends on the sum of the reds and on
// squared differences.
int32_t COLOR_DISTANCE(const RGBcolor* pal, int32_t index1, int32_t index2) {
  check_palette_index(index1, "COLOR_DISTANCE");
  check_palette_index(index2, "COLOR_DISTANCE");
  const RGBcolor a = pal[index1];
  return redmean(a.r, a.g, a.b, pal[index2]);
}

// ---------------------------------------------------------------------------
// Quantizing and remapping

Frame* QUANTIZE_SURFACE(Surface** surfp, RGBcolor* palette, const QuantizeOptions& options) {
  if (!surfp || !*surfp) return nullptr;
  Surface* surf = *surfp;
  if (surf->format != SF_32bit) {
    showbug("quantize_surface only works on 32 bit Surfaces (bad image_import_as_frame_quantized call?)");
    gfx_surfaceDestroy(surfp);
    return nullptr;
  }
  // Cleared, so pixels that end up untouched are 0 rather than garbage.
  Frame* fr = FRAME_NEW(surf->width, surf->height, 1, true);
  if (fr) {
    if (options.dither || options.make_palette) {
      // dither_image treats both buffers as packed, so any row padding would shift every following
      // row.
      if (fr->pitch == fr->w && surf->pitch == surf->width) {
        dither_image(surf->pixels32, surf->width, surf->height, fr->image, options.make_palette,
                     palette, 8, options.firstindex, options.dither ? options.dither_amount : 0);
        // The ditherer ignores transparency, so this pass only stamps index 0 over transparent
        // pixels and leaves the dithered ones alone.
        QUANTIZE_SURFACE_THRESHOLD(surf, fr, palette, options, false);
      } else {
        showbug("Can't call dither_image due to pitch mismatch");
      }
    } else {
      QUANTIZE_SURFACE_THRESHOLD(surf, fr, palette, options, true);
    }
  }
  gfx_surfaceDestroy(surfp);
  return fr;
}

void QUANTIZE_SURFACE_THRESHOLD(const Surface* surf, Frame* fr, const RGBcolor* palette,
                                const QuantizeOptions& options, bool compute) {
  if (!surf || !fr || !fr->image || surf->format != SF_32bit) return;
  const int32_t w = std::min(surf->width, fr->w), h = std::min(surf->height, fr->h);
  // Runs of one colour are common in imported pictures: remember the last answer.
  bool have_last = false;
  RGBcolor last{};
  uint8_t last_idx = 0;
  for (int32_t y = 0; y < h; y++) {
    const RGBcolor* sp = surf->pixels32 + (int64_t)y * surf->pitch;
    uint8_t* dp = fr->image + (int64_t)y * fr->pitch;
    for (int32_t x = 0; x < w; x++) {
      const RGBcolor col = sp[x];
      // The masked colour is never negative, so -1 matches no pixel.
      if ((int32_t)(col.col & 0xFFFFFF) == options.transparent_color || col.a == 0) {
        dp[x] = 0;
      } else if (compute) {
        if (!have_last || col.col != last.col) {
          last = col;
          have_last = true;
          // The fast path consults neither palette nor firstindex; its answers are master palette
          // indices.
          last_idx = (uint8_t)(options.fast
                                   ? NEARCOLOR_FAST(col)
                                   : NEARCOLOR(palette, col.r, col.g, col.b, options.firstindex, -1, -1));
        }
        dp[x] = last_idx;
      }
    }
  }
}

void REMAP_TO_PALETTE(Frame* fr, const Palette16* pal) {
  if (!fr || !fr->image) {
    debugc(errError, "REMAP_TO_PALETTE:  NULL Frame.image");
    return;
  }
  if (!pal) return;
  const ClipState& clip = GET_CLIPRECT(fr);
  for (int32_t y = clip.top; y <= clip.bottom; y++) {
    uint8_t* row = fr->image + (int64_t)y * fr->pitch;
    // Works in place, so a second call maps the already mapped values again. col has 256 entries,
    // so every pixel value is a valid subscript.
    for (int32_t x = clip.left; x <= clip.right; x++) row[x] = pal->col[row[x]];
  }
}

void REMAP_TO_PALETTE(Frame* fr, const std::vector<int32_t>& indices) {
  Palette16* pal = PALETTE16_NEW_FROM_INDICES(indices);
  // Null covers the refusal of more than 256 indices; the frame is then left unchanged.
  if (!pal) return;
  REMAP_TO_PALETTE(fr, pal);
  PALETTE16_UNLOAD(&pal);
}

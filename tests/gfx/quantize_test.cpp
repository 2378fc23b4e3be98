#include "gfx/quantize.h"

#include "support/enginetest.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t lcg_state = 1;
int rnd(int n) {
  lcg_state = lcg_state * 1103515245u + 12345u;
  return (int)((lcg_state >> 8) % (uint32_t)n);
}

// ---------------------------------------------------------------------------
// A reference of the median-cut tree, written straight from its description:
// recursive splitting (valid while the leaf limit isn't reached) and the pruned
// search.

struct RefNode {
  bool leaf = true;
  int channel = 0, split = 0;
  int lower = -1, upper = -1;
  int first = 0, end = 0;
  int answer = 0;
};

struct RefTree {
  std::vector<RGBcolor> entries;  // alpha holds the tag
  std::vector<RefNode> nodes;
  std::vector<RGBcolor> colours;
};

int ch(RGBcolor c, int channel) { return channel == 0 ? c.b : channel == 1 ? c.g : c.r; }

void ref_stats(const RefTree& t, RefNode& n, long& priority) {
  int range[3] = {0, 0, 0};
  for (int c = 0; c < 3; c++) {
    int lo = 256, hi = -1;
    for (int i = n.first; i < n.end; i++) {
      lo = std::min(lo, ch(t.entries[i], c));
      hi = std::max(hi, ch(t.entries[i], c));
    }
    range[c] = n.end > n.first ? hi - lo : 0;
  }
  n.channel = (range[2] > range[0] && range[2] > range[1]) ? 2 : range[1] >= range[0] ? 1 : 0;
  priority = (long)(n.end - n.first) * range[n.channel];
}

void ref_split(RefTree& t, int idx) {
  long priority;
  ref_stats(t, t.nodes[idx], priority);
  if (priority <= 0) {
    t.nodes[idx].answer = t.entries[t.nodes[idx].first].a;
    return;
  }
  RefNode n = t.nodes[idx];
  std::vector<RGBcolor>& e = t.entries;
  const int c = n.channel, m = n.first + (n.end - n.first) / 2;
  int f = n.first, g = n.end, point = -1, value = -1;
  while (point < 0) {
    if (g - f <= 1) {
      point = m;
      value = ch(e[m], c);
      break;
    }
    std::swap(e[f], e[f + (g - f) / 2]);
    const int v = ch(e[f], c);
    int lo = f, hi = g;
    for (int i = f + 1; i < hi;) {
      if (ch(e[i], c) < v) {
        std::swap(e[i], e[lo]);
        lo++;
        i++;
      } else if (ch(e[i], c) > v) {
        hi--;
        std::swap(e[i], e[hi]);
      } else {
        i++;
      }
    }
    if (m < lo) {
      g = lo;
    } else if (m >= hi) {
      f = hi;
    } else {
      point = lo;
      value = v;
      if ((lo == n.first || hi - m < m - lo) && hi != n.end) {
        point = hi;
        value = v + 1;
      }
    }
  }
  RefNode lower, upper;
  lower.first = n.first;
  lower.end = point;
  upper.first = point;
  upper.end = n.end;
  t.nodes[idx].leaf = false;
  t.nodes[idx].split = value;
  t.nodes[idx].lower = (int)t.nodes.size();
  t.nodes.push_back(lower);
  t.nodes[idx].upper = (int)t.nodes.size();
  t.nodes.push_back(upper);
  ref_split(t, t.nodes[idx].lower);
  ref_split(t, t.nodes[idx].upper);
}

RefTree ref_build(const RGBcolor* palette, int firstindex) {
  RefTree t;
  for (int i = 0; i < 256; i++) {
    RGBcolor c = palette[i < firstindex ? firstindex : i];
    c.a = (uint8_t)(i < firstindex ? firstindex : i);
    t.entries.push_back(c);
  }
  t.colours.assign(palette, palette + 256);
  RefNode root;
  root.end = 256;
  t.nodes.push_back(root);
  ref_split(t, 0);
  return t;
}

void ref_search(const RefTree& t, int idx, const int q[3], int& best, int& bestidx) {
  const RefNode& n = t.nodes[idx];
  if (n.leaf) {
    const RGBcolor c = t.colours[n.answer];
    const int d = 3 * (q[0] - c.b) * (q[0] - c.b) + 4 * (q[1] - c.g) * (q[1] - c.g) +
                  2 * (q[2] - c.r) * (q[2] - c.r);
    if (d < best) {
      best = d;
      bestidx = n.answer;
    }
    return;
  }
  const int qv = q[n.channel];
  if (qv >= n.split) {
    ref_search(t, n.upper, q, best, bestidx);
    if (3 * (qv - n.split + 1) * (qv - n.split + 1) < best) ref_search(t, n.lower, q, best, bestidx);
  } else {
    ref_search(t, n.lower, q, best, bestidx);
    if (3 * (qv - n.split) * (qv - n.split) < best) ref_search(t, n.upper, q, best, bestidx);
  }
}

int ref_nearest(const RefTree& t, RGBcolor col) {
  const int q[3] = {col.b, col.g, col.r};
  int best = 1000000, idx = 0;
  ref_search(t, 0, q, best, idx);
  return idx;
}

// Exhaustive search of entries first..count-1 under the tree's weights.
int brute_nearest(const RGBcolor* pal, int first, int count, RGBcolor q) {
  int best = 1 << 30, idx = 0;
  for (int i = first; i < count; i++) {
    const int d = 3 * (q.b - pal[i].b) * (q.b - pal[i].b) + 4 * (q.g - pal[i].g) * (q.g - pal[i].g) +
                  2 * (q.r - pal[i].r) * (q.r - pal[i].r);
    if (d < best) {
      best = d;
      idx = i;
    }
  }
  return idx;
}

void install_master_palette(const RGBcolor* pal) {
  memcpy(masterpal, pal, sizeof(masterpal));
  masterpal_tree_rebuild(masterpal);
  clear_nearest_color_cache();
}

}  // namespace

// ---------------------------------------------------------------------------
// NEARCOLOR and the redmean distance

TEST(QuantizeTest, RedmeanDistanceHandComputed) {
  const RGBcolor black = rgb(0, 0, 0);
  EXPECT_EQ(color_distance_rgb(0, 0, 10, black), 767 * 100 >> 8);  // 299
  EXPECT_EQ(color_distance_rgb(0, 10, 0, black), 400);
  EXPECT_EQ(color_distance_rgb(10, 0, 0, black), 517 * 100 >> 8);  // mean red 5
  // The mean uses the target's red clamped to 0..255, the difference doesn't.
  EXPECT_EQ(color_distance_rgb(300, 0, 0, rgb(255, 0, 0)), (512 + 255) * 45 * 45 >> 8);
  RGBcolor pal[256] = {};
  pal[1] = rgb(100, 0, 0);
  pal[2] = rgb(0, 0, 100);
  EXPECT_EQ(COLOR_DISTANCE(pal, 1, 2), (562 * 10000 >> 8) + (717 * 10000 >> 8));
  // Blue is cheap: (0,0,12) is nearer black than (0,11,0), unlike Euclid.
  pal[1] = rgb(0, 11, 0);
  pal[2] = rgb(0, 0, 12);
  for (int i = 3; i < 256; i++) pal[i] = rgb(255, 255, 255);
  EXPECT_EQ(NEARCOLOR(pal, 0, 0, 0, 1), 2);
}

TEST(QuantizeTest, NearcolorStartHintAndAvoid) {
  RGBcolor pal[256];
  for (int i = 0; i < 256; i++) pal[i] = rgb(255, 255, 255, 255);
  pal[0] = rgb(10, 20, 30);
  pal[4] = rgb(10, 20, 30);
  pal[7] = rgb(10, 20, 30);
  pal[9] = rgb(12, 20, 30);
  struct Case {
    int start, hint, avoid;
    int expect;
  } cases[] = {
      {0, -1, -1, 0},   // two exact matches: the lower one
      {0, 7, -1, 7},    // unless the hint names another
      {5, 4, -1, 7},    // a hint before the start is ignored
      {1, -1, -1, 4},   // start 1 never answers 0
      {0, -1, 4, 9},    // avoid skips every entry equal to entry 4 (0, 4, 7)
      {0, 4, 4, 4},     // an exact hint wins before the avoid test
      {0, 9, 9, 0},     // a hint that isn't exact is ignored
      {256, -1, -1, 0}, // nothing searched
      {0, 300, -1, 0},  // a hint outside the palette is ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.hint << " " << c.avoid);
    EXPECT_EQ(NEARCOLOR(pal, 10, 20, 30, c.start, c.hint, c.avoid), c.expect);
  }
  // Every entry skipped: 0.
  RGBcolor same[256];
  for (auto& s : same) s = rgb(1, 2, 3);
  EXPECT_EQ(NEARCOLOR(same, 9, 9, 9, 0, -1, 5), 0);
  // The index form searches for that entry's colour.
  EXPECT_EQ(NEARCOLOR(pal, 7, 1), 4);
  memcpy(masterpal, pal, sizeof masterpal);
  EXPECT_EQ(NEARCOLOR_MASTER(rgb(12, 20, 31, 0), 0), 9);
}

TEST(QuantizeDeathTest, NearcolorAvoidOutsideThePaletteIsARunTimeError) {
  RGBcolor pal[256] = {};
  EXPECT_DEATH(NEARCOLOR(pal, 1, 2, 3, 0, -1, 256), "");
}

TEST(QuantizeTest, NearcolorFastNeverAnswersZeroAndClampsItsArguments) {
  RGBcolor pal[256];
  for (int i = 0; i < 256; i++) pal[i] = rgb(i, i, i);
  pal[0] = rgb(255, 0, 0);
  pal[1] = rgb(250, 0, 0);
  install_master_palette(pal);
  EXPECT_EQ(NEARCOLOR_FAST(255, 0, 0), 1);
  EXPECT_EQ(NEARCOLOR_FAST(rgb(255, 0, 0)), 1);
  EXPECT_EQ(NEARCOLOR_FAST(400, -20, -1), 1);
  EXPECT_EQ(NEARCOLOR_FAST(-5, 300, 999), NEARCOLOR_FAST(rgb(0, 255, 255)));
  for (int i = 0; i < 64; i++) {
    const RGBcolor q = rgb(rnd(256), rnd(256), rnd(256));
    EXPECT_NE(NEARCOLOR_FAST(q), 0);
  }
}

// ---------------------------------------------------------------------------
// The colour tree

TEST(QuantizeTest, TreeBuildHandComputedWithTheLeafLimitReached) {
  // Four colours, 2 bits: at most 3 leaves. The root splits red at 1 (black,
  // green, blue below); the lower half splits green at 1; {blue, black} stays
  // one leaf answering with its first entry, blue (3).
  RGBcolor pal[4] = {rgb(0, 0, 0), rgb(200, 0, 0), rgb(0, 100, 0), rgb(0, 0, 50)};
  PaletteTree* tree = palette_tree_build(pal, 2, 0);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->leafcount, 3);
  EXPECT_EQ(tree->nodecount, 5);
  EXPECT_EQ(tree->nodes[0].flags, 2);
  EXPECT_EQ(tree->nodes[0].splitval, 1);
  const PaletteTreeNode& lower = tree->nodes[tree->nodes[0].lower];
  EXPECT_EQ(lower.flags, 1);
  EXPECT_EQ(lower.splitval, 1);
  EXPECT_EQ(tree->nodes[lower.lower].flags & PALTREE_LEAF, PALTREE_LEAF);
  EXPECT_EQ(tree->nodes[lower.lower].colorindex, 3);
  EXPECT_EQ(tree->nodes[lower.upper].colorindex, 2);
  EXPECT_EQ(tree->nodes[tree->nodes[0].upper].colorindex, 1);
  // Black itself answers blue: index 0 can't be returned from that leaf.
  EXPECT_EQ(nearest_color_in_tree(tree, rgb(0, 0, 0)), 3);
  EXPECT_EQ(nearest_color_in_tree(tree, rgb(180, 10, 0)), 1);
  EXPECT_EQ(nearest_color_in_tree(tree, rgb(0, 90, 40)), 2);
  palette_tree_free(tree);
  palette_tree_free(nullptr);
}

TEST(QuantizeTest, TreeSearchPrunesWithOneWeightAndCanMissTheNearest) {
  // Reds 0, 0, 100, 100 split at red 100. A query of red 53 is nearer 100
  // (2 * 47^2 = 4418) than 0 (2 * 53^2 = 5618), but the plane test 3 * 47^2 =
  // 6627 is not below 5618, so the upper half is never visited.
  RGBcolor pal[4] = {rgb(0, 0, 0), rgb(0, 0, 0), rgb(100, 0, 0), rgb(100, 0, 0)};
  PaletteTree* tree = palette_tree_build(pal, 2, 0);
  EXPECT_EQ(tree->leafcount, 2);
  EXPECT_EQ(nearest_color_in_tree(tree, rgb(53, 0, 0)), 1);
  EXPECT_EQ(brute_nearest(pal, 0, 4, rgb(53, 0, 0)), 2);
  // At 56, 3 * 44^2 = 5808 < 2 * 56^2 = 6272: visited and found.
  EXPECT_EQ(nearest_color_in_tree(tree, rgb(56, 0, 0)), 2);
  // On the upper side the test uses (q - s + 1): 100 is the split value.
  EXPECT_EQ(nearest_color_in_tree(tree, rgb(100, 0, 0)), 2);
  palette_tree_free(tree);
}

TEST(QuantizeTest, TreeMatchesTheReferenceOnPalettesWithRepeats) {
  for (int trial = 0; trial < 6; trial++) {
    SCOPED_TRACE(trial);
    lcg_state = 1000 + trial;
    // At most ~120 distinct colours, so the leaf limit is never reached.
    RGBcolor distinct[120];
    const int ndistinct = 20 + trial * 20;
    for (int i = 0; i < ndistinct; i++) distinct[i] = rgb(rnd(256), rnd(256), rnd(256), rnd(256));
    RGBcolor pal[256];
    for (int i = 0; i < 256; i++) pal[i] = distinct[rnd(ndistinct)];
    const int firstindex = trial % 2;
    PaletteTree* tree = palette_tree_build(pal, 8, firstindex);
    const RefTree ref = ref_build(pal, firstindex);
    for (int q = 0; q < 400; q++) {
      const RGBcolor col = rgb(rnd(256), rnd(256), rnd(256), rnd(256));
      const int got = nearest_color_in_tree(tree, col);
      ASSERT_EQ(got, ref_nearest(ref, col)) << "query " << q;
      ASSERT_GE(got, firstindex);
    }
    palette_tree_free(tree);
  }
}

TEST(QuantizeTest, RepeatedColoursAlwaysAnswerTheSameIndex) {
  RGBcolor pal[256];
  for (int i = 0; i < 256; i++) pal[i] = rgb(0, 0, 0);
  for (int i = 200; i < 256; i++) pal[i] = rgb(i, 255 - i, 100);
  PaletteTree* tree = palette_tree_build(pal, 8, 1);
  const int black = nearest_color_in_tree(tree, rgb(0, 0, 0));
  EXPECT_GE(black, 1);
  EXPECT_LT(black, 200);
  for (int i = 0; i < 50; i++) EXPECT_EQ(nearest_color_in_tree(tree, rgb(rnd(20), rnd(20), rnd(20))), black);
  // First index 1: a query equal to colour 0 gets one of 1-255.
  pal[0] = rgb(77, 77, 77);
  PaletteTree* t2 = palette_tree_build(pal, 8, 1);
  EXPECT_NE(nearest_color_in_tree(t2, rgb(77, 77, 77)), 0);
  palette_tree_free(t2);
  palette_tree_free(tree);
  ReportCapture cap;
  EXPECT_EQ(palette_tree_build(pal, 9, 0), nullptr);
  EXPECT_EQ(cap.reports().size(), 1u);
}

// ---------------------------------------------------------------------------
// Dithering

TEST(QuantizeTest, DitherTinyImageHandComputed) {
  // Black at 0, 2, 3 and white at 1; the tree answers black with 2. Six grey
  // pixels of 100 in a 3x2 image; errors (x256) flow to p+1 (6/16), p+w-1
  // (3/16), p+w (4/16), p+w+1 (1/16) by linear index, bounded at 50 * 256.
  RGBcolor pal[4] = {rgb(0, 0, 0), rgb(255, 255, 255), rgb(0, 0, 0), rgb(0, 0, 0)};
  std::vector<RGBcolor> img(6, rgb(100, 100, 100));
  uint8_t out[6];
  dither_image(img.data(), 3, 2, out, false, pal, 2, 0, 50);
  // p0 100 -> black, e 25600; p1 137 -> white; p2 75 (row end; its p+1 share
  // lands on p3) -> black; p3 131 -> white; p4 -14241 clamped to -12800 -> 50
  // -> black; p5 107 -> black.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{2, 1, 2, 1, 2, 2}));
  EXPECT_EQ(dither_max_error, 50);
  // No carried error: plain nearest colour.
  dither_image(img.data(), 3, 2, out, false, pal, 2, 0, 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>(6, 2)));
  EXPECT_EQ(dither_max_error, 50);
  dither_image(img.data(), 3, 2, out, false, pal, 2, 0, 7);
  EXPECT_EQ(dither_max_error, 50);
  // A height of 0 writes nothing.
  memset(out, 0xAB, 6);
  dither_image(img.data(), 3, 0, out, false, pal, 2, 0, 50);
  EXPECT_EQ(out[0], 0xAB);
}

TEST(QuantizeTest, DitherWithoutErrorEqualsTreeLookups) {
  lcg_state = 77;
  RGBcolor pal[256];
  for (int i = 0; i < 256; i++) pal[i] = rgb(rnd(256), rnd(256), rnd(256));
  std::vector<RGBcolor> img(40);
  for (auto& c : img) c = rgb(rnd(256), rnd(256), rnd(256), rnd(256));
  std::vector<uint8_t> out(40);
  dither_image(img.data(), 8, 5, out.data(), false, pal, 8, 1, 0);
  PaletteTree* tree = palette_tree_build(pal, 8, 1);
  for (int i = 0; i < 40; i++) EXPECT_EQ(out[i], nearest_color_in_tree(tree, img[i])) << i;
  palette_tree_free(tree);
}

TEST(QuantizeTest, DitherSpreadsErrorsByTheFourShares) {
  // A reference of the diffusion rule over the tree's own answers.
  lcg_state = 4242;
  RGBcolor pal[256];
  for (int i = 0; i < 256; i++) pal[i] = rgb(rnd(256), rnd(256), rnd(256));
  const int w = 7, h = 5, n = w * h, maxerr = 40;
  std::vector<RGBcolor> img(n);
  for (auto& c : img) c = rgb(rnd(256), rnd(256), rnd(256));
  std::vector<uint8_t> out(n);
  dither_image(img.data(), w, h, out.data(), false, pal, 8, 1, maxerr);

  PaletteTree* tree = palette_tree_build(pal, 8, 1);
  std::vector<int> err(n * 3, 0);
  for (int p = 0; p < n; p++) {
    int v[3];
    RGBcolor want;
    want.col = 0;
    for (int c = 0; c < 3; c++) {
      v[c] = std::clamp(err[p * 3 + c], -maxerr * 256, maxerr * 256) + ch(img[p], c) * 256;
      const int x = std::clamp((v[c] + 127) / 256, 0, 255);
      (c == 0 ? want.b : c == 1 ? want.g : want.r) = (uint8_t)x;
    }
    const int idx = nearest_color_in_tree(tree, want);
    ASSERT_EQ(out[p], idx) << "pixel " << p;
    for (int c = 0; c < 3; c++) {
      const int e = v[c] - ch(pal[idx], c) * 256;
      const int targets[4] = {p + 1, p + w - 1, p + w, p + w + 1};
      const int shares[4] = {6 * e / 16, 3 * e / 16, e / 4, e / 16};
      for (int k = 0; k < 4; k++)
        if (targets[k] < n) err[targets[k] * 3 + c] += shares[k];
    }
  }
  palette_tree_free(tree);
}

TEST(QuantizeTest, MedianCutPaletteOfASmallImage) {
  // Red and blue pixels split on blue (the ranges tie, so red's isn't strictly
  // largest and green's 0 is below blue's): leaf 1 red, leaf 2 blue.
  const std::vector<RGBcolor> img = {rgb(255, 0, 0), rgb(0, 0, 255), rgb(255, 0, 0), rgb(0, 0, 255)};
  RGBcolor pal[256];
  for (auto& p : pal) p = rgb(9, 9, 9, 9);
  uint8_t out[4];
  dither_image(img.data(), 2, 2, out, true, pal, 8, 1, 50);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{1, 2, 1, 2}));
  EXPECT_EQ(pal[0].col, rgb(0, 0, 0, 255).col);
  EXPECT_EQ(pal[1].col, rgb(255, 0, 0, 255).col);
  EXPECT_EQ(pal[2].col, rgb(0, 0, 255, 255).col);
  EXPECT_EQ(pal[3].col, rgb(0, 0, 0, 255).col);  // past the last leaf: black
  EXPECT_EQ(pal[255].a, 255);

  // Leaf colours are rounded means, (sum + count / 2) / count: with 1 bit there
  // is one leaf.
  const std::vector<RGBcolor> img2 = {rgb(10, 10, 10), rgb(13, 13, 13), rgb(10, 13, 11)};
  dither_image(img2.data(), 3, 1, out, true, pal, 1, 0, 0);
  EXPECT_EQ(pal[1].col, rgb(11, 12, 11, 255).col);  // red (33 + 1) / 3, green 37 / 3, blue 35 / 3
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{1, 1, 1}));
}

// ---------------------------------------------------------------------------
// Quantizing Surfaces and remapping

TEST(QuantizeTest, QuantizeSurfaceThresholdRules) {
  RGBcolor pal[256];
  for (int i = 0; i < 256; i++) pal[i] = rgb(i, i, i);
  install_master_palette(pal);
  Surface* s = nullptr;
  ASSERT_EQ(surfaceCreate_SW(4, 1, SF_32bit, SU_Def, &s), 0);
  s->pixels32[0] = rgb(0x12, 0x34, 0x56, 200);  // the transparent colour, any alpha
  s->pixels32[1] = rgb(90, 90, 90, 0);          // alpha 0
  s->pixels32[2] = rgb(0, 0, 0, 1);             // any other alpha is opaque
  s->pixels32[3] = rgb(77, 77, 77, 255);
  QuantizeOptions opts;
  opts.firstindex = 1;
  opts.transparent_color = 0x123456;
  Surface* var = s;
  Frame* fr = QUANTIZE_SURFACE(&var, pal, opts);
  EXPECT_EQ(var, nullptr);
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(fr->w, 4);
  EXPECT_EQ(fr->surface, nullptr);
  const uint8_t expect[4] = {0, 0, 1, 77};  // black from index 1 on is grey 1
  EXPECT_EQ(memcmp(fr->image, expect, 4), 0);
  FRAME_UNLOAD(&fr);
  EXPECT_EQ(live_surface_count(), 0);

  // fast: the master palette's tree, whatever palette is passed.
  RGBcolor other[256];
  for (auto& o : other) o = rgb(255, 0, 0);
  ASSERT_EQ(surfaceCreate_SW(1, 1, SF_32bit, SU_Def, &s), 0);
  s->pixels32[0] = rgb(40, 40, 40);
  opts.fast = true;
  fr = QUANTIZE_SURFACE(&s, other, opts);
  EXPECT_EQ(fr->image[0], NEARCOLOR_FAST(rgb(40, 40, 40)));
  EXPECT_NEAR(masterpal[fr->image[0]].r, 40, 2);
  FRAME_UNLOAD(&fr);
}

TEST(QuantizeTest, QuantizeSurfaceOfTransparentSurfacesGivesZeros) {
  RGBcolor pal[256];
  for (int i = 0; i < 256; i++) pal[i] = rgb(i, 0, 0);
  for (bool dither : {false, true}) {
    SCOPED_TRACE(dither);
    Surface* s = nullptr;
    ASSERT_EQ(surfaceCreate_SW(3, 2, SF_32bit, SU_Def, &s), 0);  // transparent black
    QuantizeOptions opts;
    opts.dither = dither;
    opts.dither_amount = 30;
    Frame* fr = QUANTIZE_SURFACE(&s, pal, opts);
    for (int i = 0; i < 6; i++) EXPECT_EQ(fr->image[i], 0);
    FRAME_UNLOAD(&fr);

    ASSERT_EQ(surfaceCreate_SW(3, 1, SF_32bit, SU_Def, &s), 0);
    for (int i = 0; i < 3; i++) s->pixels32[i] = rgb(1, 2, 3, i * 100);
    opts.transparent_color = 0x010203;
    fr = QUANTIZE_SURFACE(&s, pal, opts);
    for (int i = 0; i < 3; i++) EXPECT_EQ(fr->image[i], 0);
    FRAME_UNLOAD(&fr);
  }
}

TEST(QuantizeTest, QuantizeSurfaceDithersAndMakesPalettes) {
  Surface* s = nullptr;
  ASSERT_EQ(surfaceCreate_SW(2, 2, SF_32bit, SU_Def, &s), 0);
  s->pixels32[0] = rgb(255, 0, 0);
  s->pixels32[1] = rgb(0, 0, 255);
  s->pixels32[2] = rgb(255, 0, 0);
  s->pixels32[3] = rgb(0, 0, 255, 0);  // transparent after dithering too
  RGBcolor pal[256] = {};
  QuantizeOptions opts;
  opts.make_palette = true;
  opts.firstindex = 1;
  Frame* fr = QUANTIZE_SURFACE(&s, pal, opts);
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(pal[fr->image[0]].col, rgb(255, 0, 0).col);
  EXPECT_EQ(pal[fr->image[1]].col, rgb(0, 0, 255).col);
  EXPECT_EQ(fr->image[3], 0);
  FRAME_UNLOAD(&fr);
}

TEST(QuantizeTest, QuantizeSurfaceRefusals) {
  RGBcolor pal[256] = {};
  Surface* s8 = nullptr;
  ASSERT_EQ(surfaceCreate_SW(2, 2, SF_8bit, SU_Def, &s8), 0);
  LogWatch log;
  EXPECT_EQ(QUANTIZE_SURFACE(&s8, pal, QuantizeOptions{}), nullptr);
  EXPECT_EQ(s8, nullptr);
  EXPECT_TRUE(log.has(
      "quantize_surface only works on 32 bit Surfaces (bad image_import_as_frame_quantized call?)"));
  EXPECT_EQ(live_surface_count(), 0);

  // A view with a wider pitch can't be dithered: the Frame stays blank.
  Surface* base = nullptr;
  ASSERT_EQ(surfaceCreate_SW(4, 2, SF_32bit, SU_Def, &base), 0);
  surfaceFill_SW(0xFFFFFFFF, nullptr, base);
  Surface* view = nullptr;
  ASSERT_EQ(surfaceCreateView_SW(base, 1, 0, 2, 2, &view), 0);
  QuantizeOptions opts;
  opts.dither = true;
  Frame* fr = QUANTIZE_SURFACE(&view, pal, opts);
  ASSERT_NE(fr, nullptr);
  EXPECT_TRUE(log.has("Can't call dither_image due to pitch mismatch"));
  for (int i = 0; i < 4; i++) EXPECT_EQ(fr->image[i], 0);
  EXPECT_EQ(view, nullptr);
  FRAME_UNLOAD(&fr);
  surfaceDestroy_SW(&base);
  EXPECT_EQ(live_surface_count(), 0);
}

TEST(QuantizeTest, RemapToPaletteWorksInsideTheClip) {
  Frame* fr = FRAME_NEW(4, 3, 1, true);
  for (int i = 0; i < 12; i++) fr->image[i] = (uint8_t)(i % 4);
  Palette16* pal = PALETTE16_NEW(4);
  pal->col[0] = 10;
  pal->col[1] = 11;
  pal->col[2] = 12;
  pal->col[3] = 13;
  SETCLIP(1, 1, 2, 5, fr);
  REMAP_TO_PALETTE(fr, pal);
  const uint8_t expect[12] = {0, 1, 2, 3, 0, 11, 12, 3, 0, 11, 12, 3};
  EXPECT_EQ(memcmp(fr->image, expect, 12), 0);

  // A clip set for another Frame means the whole Frame.
  Frame* other = FRAME_NEW(2, 2);
  SETCLIP(0, 0, 0, 0, other);
  REMAP_TO_PALETTE(fr, std::vector<int32_t>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
  const uint8_t expect2[12] = {5, 6, 7, 8, 5, 16, 17, 8, 5, 16, 17, 8};
  EXPECT_EQ(memcmp(fr->image, expect2, 12), 0);

  Frame* fr32 = FRAME_NEW(2, 2, 1, false, false, true);
  LogWatch log;
  REMAP_TO_PALETTE(fr32, pal);
  EXPECT_TRUE(log.has("REMAP_TO_PALETTE:  NULL Frame.image"));
  FRAME_UNLOAD(&fr32);
  FRAME_UNLOAD(&other);
  PALETTE16_UNLOAD(&pal);
  FRAME_UNLOAD(&fr);
}

#include "support/demogame.h"

#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/doors.h"
#include "gamedata/enemy.h"
#include "gamedata/formation.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/binstring.h"
#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "gamedata/menudef.h"
#include "gamedata/npcs.h"
#include "gamedata/textbox.h"
#include "gamedata/tilemaps.h"
#include "gamedata/uicolors.h"
#include "gamedata/vehicle.h"
#include "gamedata/zonemap.h"
#include "gfx/frame.h"
#include "os/fontdata.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/mapbuilder.h"
#include "support/maplumps.h"
#include "support/menulumps.h"
#include "support/recordlumps.h"
#include "support/scriptasm.h"
#include "support/spritefiles.h"
#include "support/tilemaplumps.h"
#include "ui/menus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using Palette = std::array<RGBcolor, 256>;

// ---- The master palette -----------------------------------------------------
// 0-15 plain colours for the UI, then ramps, each dark/far to light/near as
// named: the sky top to horizon, far hills, near hills, grass, water, sun and
// cloud, the title's gold, earth, stone, and a few figure colours.
constexpr int kSky = 16, kSkyShades = 64;
constexpr int kFarHill = 80, kFarHillShades = 32;
constexpr int kNearHill = 112, kNearHillShades = 32;
constexpr int kGrass = 144, kWater = 160, kSun = 176, kGold = 192, kEarth = 208, kStone = 224;
constexpr int kSkin = 240, kHair = 241, kTunicBlue = 242, kTunicRed = 243, kBoot = 244, kLeaf = 245;
constexpr int kOutline = 5;  // deep navy

RGBcolor colour(int r, int g, int b) {
  RGBcolor c{};
  c.r = static_cast<uint8_t>(std::clamp(r, 0, 255));
  c.g = static_cast<uint8_t>(std::clamp(g, 0, 255));
  c.b = static_cast<uint8_t>(std::clamp(b, 0, 255));
  c.a = 255;
  return c;
}

// count colours from a to b (both included).
void ramp(Palette& pal, int first, int count, RGBcolor a, RGBcolor b) {
  for (int i = 0; i < count; i++) {
    const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0;
    pal[first + i] = colour(static_cast<int>(std::lround(a.r + (b.r - a.r) * t)),
                            static_cast<int>(std::lround(a.g + (b.g - a.g) * t)),
                            static_cast<int>(std::lround(a.b + (b.b - a.b) * t)));
  }
}

Palette demo_palette() {
  Palette pal{};
  const int plain[16][3] = {{0, 0, 0},       {255, 255, 255}, {200, 200, 205}, {140, 140, 150},
                            {70, 70, 80},    {18, 22, 56},    {44, 64, 150},   {250, 210, 90},
                            {255, 240, 130}, {205, 55, 55},   {70, 185, 90},   {95, 205, 225},
                            {240, 145, 45},  {125, 75, 165},  {125, 85, 45},   {240, 165, 185}};
  for (int i = 0; i < 16; i++) pal[i] = colour(plain[i][0], plain[i][1], plain[i][2]);
  // The sky: deep blue at the top, pale blue, then a warm glow at the horizon.
  ramp(pal, kSky, 40, colour(22, 38, 104), colour(120, 170, 230));
  ramp(pal, kSky + 40, kSkyShades - 40, colour(130, 176, 230), colour(252, 205, 165));
  ramp(pal, kFarHill, kFarHillShades, colour(150, 160, 200), colour(72, 92, 140));
  ramp(pal, kNearHill, kNearHillShades, colour(150, 215, 100), colour(28, 88, 44));
  ramp(pal, kGrass, 16, colour(52, 130, 52), colour(130, 200, 90));
  ramp(pal, kWater, 16, colour(28, 72, 150), colour(130, 200, 245));
  ramp(pal, kSun, 16, colour(255, 255, 250), colour(255, 214, 150));
  ramp(pal, kGold, 16, colour(255, 250, 205), colour(196, 110, 18));
  ramp(pal, kEarth, 16, colour(70, 44, 24), colour(210, 170, 115));
  ramp(pal, kStone, 16, colour(48, 48, 60), colour(195, 195, 205));
  pal[kSkin] = colour(240, 200, 160);
  pal[kHair] = colour(92, 60, 30);
  pal[kTunicBlue] = colour(52, 92, 205);
  pal[kTunicRed] = colour(190, 52, 52);
  pal[kBoot] = colour(62, 40, 20);
  pal[kLeaf] = colour(40, 120, 50);
  ramp(pal, kLeaf + 1, 256 - (kLeaf + 1), colour(30, 30, 30), colour(230, 230, 230));
  return pal;
}

// ---- Drawing on 8-bit pixel buffers -----------------------------------------

struct Canvas {
  int w, h;
  FramePixels px;
  Canvas(int w, int h) : w(w), h(h), px(static_cast<size_t>(w) * h, 0) {}
  void put(int x, int y, int c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(c);
  }
  void rect(int x0, int y0, int rw, int rh, int c) {
    for (int y = y0; y < y0 + rh; y++)
      for (int x = x0; x < x0 + rw; x++) put(x, y, c);
  }
};

// 4x4 ordered-dither thresholds, 0..15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A shade of a ramp for a position t in 0..1, dithered between neighbours.
int dithered(int first, int count, double t, int x, int y) {
  const double v = std::clamp(t, 0.0, 1.0) * (count - 1);
  int base = static_cast<int>(v);
  if (v - base > (kBayer[y & 3][x & 3] + 0.5) / 16.0) base++;
  return first + std::min(base, count - 1);
}

// Pixel (x, y) of glyph ch of the built-in font.
bool glyph_bit(const std::vector<int32_t>& font, unsigned char ch, int x, int y) {
  const size_t word = 4u * ch + x / 2;
  const uint32_t bits = word < font.size() ? static_cast<uint32_t>(font[word]) : 0;
  return ((((x & 1) ? bits >> 8 : bits) & 0xFF) >> y) & 1;
}

// Text at scale, each glyph pixel a scale x scale block, with a dark outline
// and drop shadow; the fill shades down a ramp from the top of the line.
void draw_big_text(Canvas& c, const std::vector<int32_t>& font, const std::string& text, int x0, int y0,
                   int scale, int fill_first, int fill_count) {
  auto each_pixel = [&](auto&& plot) {
    for (size_t i = 0; i < text.size(); i++)
      for (int gy = 0; gy < 8; gy++)
        for (int gx = 0; gx < 8; gx++)
          if (glyph_bit(font, static_cast<unsigned char>(text[i]), gx, gy))
            plot(x0 + static_cast<int>(i) * 8 * scale + gx * scale, y0 + gy * scale);
  };
  const int pad = std::max(1, scale / 2);
  each_pixel([&](int px, int py) { c.rect(px + pad + 1, py + pad + 1, scale, scale, kOutline); });
  each_pixel([&](int px, int py) { c.rect(px - pad, py - pad, scale + 2 * pad, scale + 2 * pad, kOutline); });
  each_pixel([&](int px, int py) {
    for (int y = py; y < py + scale; y++)
      for (int x = px; x < px + scale; x++)
        c.put(x, y, dithered(fill_first, fill_count, static_cast<double>(y - y0) / (8 * scale), x, y));
  });
}

double far_hill_top(int x) { return 116 + 13 * std::sin(x * 0.021 + 0.5) + 6 * std::sin(x * 0.053 + 2.0); }
double near_hill_top(int x) { return 150 + 11 * std::sin(x * 0.016 + 1.3) + 5 * std::sin(x * 0.061); }

// The title backdrop: a sky fading to a warm horizon, a low sun, two clouds,
// far and near hills with a few trees, and the name in gold.
FramePixels title_backdrop(const std::vector<int32_t>& font) {
  Canvas c(320, 200);
  const int sun_x = 246, sun_y = 96;
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      const double d = std::hypot(x - sun_x, y - sun_y);
      int col = dithered(kSky, kSkyShades, y / 150.0, x, y);
      if (d < 15) {
        col = dithered(kSun, 8, d / 15, x, y);
      } else if (d < 48) {
        // The glow: the sky takes the horizon's warmer shades near the sun.
        col = dithered(kSky, kSkyShades, y / 150.0 + (48 - d) / 48 * 0.45, x, y);
      }
      c.put(x, y, col);
    }
  }
  // Clouds: clusters of discs, lit from above.
  const int clouds[][3] = {{60, 44, 12}, {76, 38, 15}, {94, 45, 11}, {48, 49, 8},  {108, 50, 8},
                           {170, 70, 8}, {182, 65, 11}, {196, 71, 8}, {160, 74, 6}};
  for (const auto& [cx, cy, r] : clouds)
    for (int y = cy - r; y <= cy + r; y++)
      for (int x = cx - r; x <= cx + r; x++)
        if (std::hypot(x - cx, y - cy) <= r) c.put(x, y, dithered(kSun, 12, (y - (cy - r)) / (2.0 * r) * 0.8, x, y));
  for (int x = 0; x < 320; x++) {
    const double top = far_hill_top(x);
    for (int y = static_cast<int>(std::ceil(top)); y < 200; y++)
      c.put(x, y, dithered(kFarHill, kFarHillShades, (y - top) / 45.0, x, y));
  }
  // Trees on the near ridge, then the near hills over their trunks.
  for (int tx : {22, 38, 120, 133, 268, 290, 304}) {
    const int base = static_cast<int>(near_hill_top(tx)) + 2;
    for (int k = 0; k < 16; k++)
      for (int dx = -(k / 2 + 1); dx <= k / 2 + 1; dx++) c.put(tx + dx, base - 18 + k, kNearHill + 26 + (dx > 0));
  }
  for (int x = 0; x < 320; x++) {
    const double top = near_hill_top(x);
    for (int y = static_cast<int>(std::ceil(top)); y < 200; y++)
      c.put(x, y, dithered(kNearHill, kNearHillShades, (y - top) / 50.0, x, y));
  }
  // A path winding down the near hill.
  for (int y = 160; y < 200; y++) {
    const double mid = 150 + (y - 160) * 1.6 + 8 * std::sin(y * 0.2);
    const double half = 2 + (y - 160) * 0.35;
    for (int x = static_cast<int>(mid - half); x <= static_cast<int>(mid + half); x++)
      if (y >= near_hill_top(x) + 2) c.put(x, y, dithered(kEarth + 6, 8, (y - 160) / 40.0, x, y));
  }
  draw_big_text(c, font, "TARNWICK", 32, 22, 4, kGold, 16);
  draw_big_text(c, font, "DEMO GAME", 88, 64, 2, kSun, 8);
  return c.px;
}

// ---- The tileset and the walkabouts -------------------------------------------

enum DemoTile : uint8_t { tGrass, tFlowers, tPath, tWater, tTree, tWall, tRoof, tDoor, kDemoTiles };
// The tiles only the demo as played draws: inside the house and the village.
// The gate: a double gate standing open across the road, its posts in the trees.
enum DemoFullTile : uint8_t { tFloor = kDemoTiles, tTable, tBed, tCounter, tGate, kDemoFullTiles };

uint32_t hash(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352d;
  v ^= v >> 15;
  v *= 0x846ca68b;
  return v ^ (v >> 16);
}

// A tileset page: 320x200, tile t of 20x20 at column t % 16, row t / 16;
// tiles past the ones named (the base's, or with full the demo's) stay 0.
FramePixels tileset_page(bool full = false) {
  Canvas c(320, 200);
  const int count = full ? static_cast<int>(kDemoFullTiles) : static_cast<int>(kDemoTiles);
  for (int t = 0; t < count; t++) {
    const int x0 = 20 * (t % 16), y0 = 20 * (t / 16);
    for (int y = 0; y < 20; y++) {
      for (int x = 0; x < 20; x++) {
        const uint32_t n = hash(static_cast<uint32_t>(t * 400 + y * 20 + x));
        int col = kGrass + 5 + static_cast<int>(n % 4);
        switch (t) {
          case tFlowers:
            if ((x % 7 == 3 && y % 6 == 2) || (x % 7 == 6 && y % 6 == 5)) col = (x + y) % 2 ? 8 : 15;
            break;
          case tPath: col = kEarth + 9 + static_cast<int>(n % 3); break;
          case tWater: col = kWater + 5 + static_cast<int>(((x + 2 * y) / 3 + n % 2) % 4) + ((y % 6 == 1 && x % 8 < 3) ? 6 : 0); break;
          case tTree: {
            const double d = std::hypot(x - 9.5, y - 8.0);
            if (d < 8.5) col = d < 5 && x < 10 && y < 8 ? kGrass + 3 : kLeaf;
            if (y >= 15 && x >= 8 && x <= 11) col = kEarth + 2;
            break;
          }
          case tWall: col = (y % 5 == 4 || ((y / 5) % 2 ? x % 10 == 0 : x % 10 == 5)) ? kStone + 4 : kStone + 9 + static_cast<int>(n % 2); break;
          case tRoof: col = y % 4 == 3 ? kTunicRed : 9; break;  // red tiles in rows
          case tDoor: col = (x < 3 || x > 16 || y < 2) ? kStone + 9 : (x == 13 && y == 11 ? 7 : kEarth + 4 + (x % 4 == 0)); break;
          case tFloor: col = y % 5 == 4 ? kEarth + 5 : kEarth + 10 + static_cast<int>(n % 2); break;  // planks
          case tTable: col = (y < 3 || y > 16) ? kEarth + 5 : (x < 2 || x > 17) ? kEarth + 3 : kEarth + 8; break;
          case tBed: col = (x < 2 || x > 17) ? kEarth + 3 : y < 8 ? 1 : kTunicBlue; break;  // pillow over blanket
          case tCounter: col = y < 5 ? kEarth + 12 : (y % 5 == 0 ? kEarth + 4 : kEarth + 7); break;
          case tGate:  // on the road: the posts at the top and bottom, the two leaves swung open along them
            col = kEarth + 9 + static_cast<int>(n % 3);
            if ((y >= 4 && y <= 6) || (y >= 13 && y <= 15))
              if (x >= 8) col = (x % 4 == 0 || y == 4 || y == 15) ? kEarth + 2 : kEarth + 5;
            if ((y < 5 || y > 14) && x >= 4 && x <= 9) col = (x == 4 || x == 9) ? kOutline : kEarth + 2;
            break;
          default: break;
        }
        c.put(x0 + x, y0 + y, col);
      }
    }
  }
  return c.px;
}

// Eight 20x20 walkabout frames (up, right, down, left, two each) of a figure
// in colours of its 16-colour palette: 1 skin, 2 hair, 3 tunic, 4 boots,
// 5 outline.
std::vector<FramePixels> walkabout_frames() {
  std::vector<FramePixels> frames;
  for (int f = 0; f < 8; f++) {
    const int dir = f / 2;
    const int step = f % 2;
    Canvas c(20, 20);
    c.rect(6, 2, 8, 7, 5);
    c.rect(7, 3, 6, 5, 1);                  // face
    c.rect(7, 3, 6, 2, 2);                  // hair
    if (dir == 0) c.rect(7, 3, 6, 5, 2);    // back of the head
    if (dir == 2) {
      c.put(8, 6, 5);
      c.put(11, 6, 5);
    }
    if (dir == 1) c.put(11, 6, 5);
    if (dir == 3) c.put(8, 6, 5);
    c.rect(5, 9, 10, 7, 5);
    c.rect(6, 10, 8, 5, 3);                 // tunic
    c.rect(4 + step, 11, 2, 3, 1);          // arms
    c.rect(14 - step, 11, 2, 3, 1);
    c.rect(7, 16, 2, 3 - step, 4);          // legs, one forward per step
    c.rect(11, 16, 2, 2 + step, 4);
    frames.push_back(c.px);
  }
  return frames;
}

// ---- The battle's pictures -------------------------------------------------------

// The battlefield backdrop: a sky over far hills and a wide meadow, lit from
// the left, for the combatants to stand on.
FramePixels battle_backdrop() {
  Canvas c(320, 200);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) c.put(x, y, dithered(kSky, 40, y / 110.0, x, y));
  for (int x = 0; x < 320; x++) {
    const double top = far_hill_top(x) - 30;
    for (int y = static_cast<int>(std::ceil(top)); y < 200; y++)
      c.put(x, y, dithered(kFarHill, kFarHillShades, (y - top) / 40.0, x, y));
  }
  for (int y = 104; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      const uint32_t n = hash(static_cast<uint32_t>(y * 320 + x));
      int col = dithered(kNearHill, kNearHillShades, 0.25 + (y - 104) / 140.0 - x / 1600.0, x, y);
      if (n % 23 == 0) col = kGrass + 12;  // a blade catching the light
      c.put(x, y, col);
    }
  return c.px;
}

// Wren in battle, 32x40, facing left towards the enemies, in the colours of
// the walkabout palettes (1 skin, 2 hair, 3 tunic, 4 boots, 5 outline):
// standing, stepping, cheering, two strikes, hurt, weak and fallen.
std::vector<FramePixels> hero_battle_frames() {
  std::vector<FramePixels> frames;
  for (int f = 0; f < 8; f++) {
    Canvas c(32, 40);
    if (f == 7) {  // lying on the ground, head to the left
      c.rect(2, 30, 10, 9, 5);
      c.rect(3, 31, 8, 7, 1);
      c.rect(3, 31, 3, 7, 2);
      c.rect(12, 31, 12, 8, 5);
      c.rect(13, 32, 10, 6, 3);
      c.rect(24, 32, 7, 5, 4);
      frames.push_back(c.px);
      continue;
    }
    const int dy = f == 6 ? 5 : f == 5 ? 1 : 0;  // weak: crouching; hurt: reeling
    const int dx = f == 5 ? 2 : f == 3 || f == 4 ? -2 : 0;
    c.rect(10 + dx, 3 + dy, 12, 12, 5);
    c.rect(11 + dx, 4 + dy, 10, 10, 1);  // face
    c.rect(11 + dx, 4 + dy, 10, 3, 2);   // hair
    c.rect(18 + dx, 4 + dy, 3, 8, 2);
    c.put(13 + dx, 9 + dy, 5);           // the eye
    c.rect(9 + dx, 15 + dy, 14, 13 - dy, 5);
    c.rect(10 + dx, 16 + dy, 12, 11 - dy, 3);  // tunic
    const int step = f == 1 ? 2 : 0;
    c.rect(11 + dx - step, 28, 4, 10, 5);
    c.rect(12 + dx - step, 28, 2, 9, 4);  // legs
    c.rect(17 + dx + step, 28, 4, 10, 5);
    c.rect(18 + dx + step, 28, 2, 9, 4);
    switch (f) {
      case 2: c.rect(6 + dx, 3 + dy, 4, 13, 1); break;           // an arm raised
      case 3: c.rect(4 + dx, 10 + dy, 7, 3, 1); break;           // the strike drawn back and up
      case 4: c.rect(1 + dx, 18 + dy, 10, 3, 1); break;          // and forward
      default: c.rect(7 + dx, 17 + dy, 3, 8 - dy, 1); break;     // the arm down
    }
    frames.push_back(c.px);
  }
  return frames;
}

// Palette 2, the Slime and the strike: 1 pale, 2 light, 3 mid and 4 dark
// green, 5 outline, 6 white, 7 gold.
const PalRecord kSlimePal = {0, kGrass + 15, kGrass + 10, kGrass + 4, kLeaf, kOutline, 1, 7, 1, 1, 1, 1, 1, 1, 1, 1};

// The Slime, 34x34: a round, shaded blob with two eyes.
FramePixels slime_picture() {
  Canvas c(34, 34);
  for (int y = 0; y < 34; y++)
    for (int x = 0; x < 34; x++) {
      const double dx = (x - 16.5) / 16.0, dy = (y - 22.0) / 11.5;
      const double d = dx * dx + dy * dy;
      if (y < 22 && std::hypot((x - 16.5) / 13.0, (y - 20.0) / 16.0) > 1.0) continue;
      if (y >= 22 && d > 1.0) continue;
      int col = 3;
      if (x + y < 26) col = 2;
      if (x + y < 18) col = 1;
      if (x - y > 6 || y > 29) col = 4;
      c.put(x, y, col);
    }
  for (int y = 0; y < 34; y++)  // the outline: every blank pixel next to the blob
    for (int x = 0; x < 34; x++) {
      if (c.px[static_cast<size_t>(y) * 34 + x] != 0) continue;
      bool edge = false;
      for (auto [ox, oy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + ox, ny = y + oy;
        if (nx >= 0 && ny >= 0 && nx < 34 && ny < 34 && c.px[static_cast<size_t>(ny) * 34 + nx] > 0 &&
            c.px[static_cast<size_t>(ny) * 34 + nx] != 5)
          edge = true;
      }
      if (edge) c.put(x, y, 5);
    }
  for (int ex : {10, 19}) {
    c.rect(ex, 15, 4, 5, 6);
    c.rect(ex + 1, 17, 2, 3, 5);
  }
  return c.px;
}

// The strike, three 50x50 frames: a white and gold slash that widens.
std::vector<FramePixels> strike_frames() {
  std::vector<FramePixels> frames;
  for (int f = 0; f < 3; f++) {
    Canvas c(50, 50);
    const int half = 2 + 3 * f;
    for (int i = 6; i < 44; i++)
      for (int k = -half; k <= half; k++) c.put(i + k / 2, 49 - i + k / 2 - k, std::abs(k) * 2 < half ? 6 : 7);
    frames.push_back(c.px);
  }
  return frames;
}

// Strike: one foe, picked by the player, hit once; never misses; harms HP by
// the attacker's ATK.
std::vector<int32_t> strike_attack() {
  AttackDefinition a;
  a.name = "Strike";
  a.picture = 0;
  a.pal = 2;
  a.targ_class = 0;
  a.targ_set = 0;
  a.aim_math = 3;
  a.damage_math = 3;
  a.base_atk_stat = 0;
  a.target_stat = 0;
  a.prefer_targ = 1;
  a.hits = 1;
  std::vector<int32_t> buf(attack_buffer_size(), 0);
  pack_attack_data(a, buf);
  return buf;
}

// ---- The start map ----------------------------------------------------------------

struct DemoMap {
  std::vector<std::vector<uint8_t>> tiles;
  std::vector<std::vector<uint8_t>> walls;
};

constexpr int kHouseX = 3, kHouseY = 3;    // top-left of the house, tiles
constexpr int kDoorX = kHouseX + 1, kDoorY = kHouseY + 2;
constexpr int kStartX = 12, kStartY = 9;   // the hero's start, on the path
constexpr int kVillagerX = 15, kVillagerY = 7;

DemoMap demo_map() {
  DemoMap m;
  m.tiles.assign(kDemoMapHigh, std::vector<uint8_t>(kDemoMapWide, tGrass));
  for (int y = 0; y < kDemoMapHigh; y++)
    for (int x = 0; x < kDemoMapWide; x++) {
      uint8_t& t = m.tiles[y][x];
      if (hash(static_cast<uint32_t>(y * 97 + x)) % 9 == 0) t = tFlowers;
      if (x == 0 || y == 0 || x == kDemoMapWide - 1 || y == kDemoMapHigh - 1) t = tTree;
      if (y == kStartY && x > 0 && x < kDemoMapWide - 1) t = tPath;
      if (x == kDoorX && y > kDoorY && y < kStartY) t = tPath;
      if (x >= 17 && x <= 21 && y >= 2 && y <= 5) t = tWater;
    }
  for (int x = kHouseX; x < kHouseX + 3; x++) {
    m.tiles[kHouseY][x] = tRoof;
    m.tiles[kHouseY + 1][x] = tWall;
    m.tiles[kHouseY + 2][x] = tWall;
  }
  m.tiles[kDoorY][kDoorX] = tDoor;
  m.walls.assign(kDemoMapHigh, std::vector<uint8_t>(kDemoMapWide, 0));
  for (int y = 0; y < kDemoMapHigh; y++)
    for (int x = 0; x < kDemoMapWide; x++) {
      const uint8_t t = m.tiles[y][x];
      if (t == tTree || t == tWater || t == tWall || t == tRoof) m.walls[y][x] = 15;  // all four sides
    }
  return m;
}

// A sprite lump: sets 0 up of one type, each with default palette defpal
// (-1 none).
std::string rgfx(const std::string& name, int32_t sprtype, int32_t w, int32_t h,
                 const std::vector<std::vector<FramePixels>>& sets, int32_t defpal = -1) {
  return lump_written_in_scratch(name, [&](const std::string& folder) {
    std::vector<std::pair<int32_t, Frame*>> records;
    for (size_t r = 0; r < sets.size(); r++) {
      records.emplace_back(static_cast<int32_t>(r), frames_from_pixels(w, h, sets[r]));
      records.back().second->defpal = defpal;
    }
    write_rgfx_file(folder + "/" + name, sprtype, records);
    for (auto& record : records) FRAME_UNLOAD(&record.second);
  });
}

// Map 0: tiles, walls, no foes, the villager, the house's doors, a zone on
// the pond; its settings all 0 (tileset 0, no music, crop at the edges).
MapBuilder meadow_map() {
  const DemoMap m = demo_map();
  std::vector<std::string> wall_art;
  for (const auto& row : m.walls) {
    std::string line;
    for (uint8_t bits : row) line += bits ? '#' : '.';
    wall_art.push_back(line);
  }
  NpcDefinition villager;
  villager.picture = 1;
  villager.textbox = 2;
  villager.facing = 0;
  std::vector<std::vector<uint8_t>> foes(kDemoMapHigh, std::vector<uint8_t>(kDemoMapWide, 0));
  for (int y = kDemoFoeY; y < kDemoFoeY + 2; y++)
    for (int x = kDemoFoeX; x < kDemoFoeX + 2; x++) foes[y][x] = 1;
  MapBuilder meadow(wall_art);
  meadow.foes(foes);
  // Door 0 is the house's; door 1 is on the path: each leads to the other.
  meadow.layer(m.tiles)
      .npc_def(villager)
      .npc(0, {kVillagerX, kVillagerY}, 2)
      .door(kDoorX, kDoorY + 1)
      .door(kDemoMapWide - 3, kStartY)
      .door_link({0, 1, 0, 0, 0})
      .door_link({1, 0, 0, 0, 0})
      .zone(1, 17, 2, 5, 4, "Pond")
      .name("Meadow");
  return meadow;
}

std::string prefixed(const char* ext) { return std::string(kDemoArchinym) + "." + ext; }

// A text box of up to eight lines.
TextBoxDefinition text_box(std::vector<std::string> lines) {
  TextBoxDefinition box;
  lines.resize(8);
  box.lines = std::move(lines);
  return box;
}

}  // namespace

GameBuilder demo_game() { return demo_game(DemoVariant{}); }

GameBuilder demo_game(const DemoVariant& variant) {
  const auto saved_gen = gamedata_game.gen;
  const Palette pal = demo_palette();
  std::vector<int32_t> font;
  GETDEFAULTFONT(font);

  std::vector<std::pair<int32_t, int32_t>> settings = {
      {genHighestMap, 0},        {genTitleBackdrop, 0},     {genHighestTileset, 0},
      {genHighestHero, 0},       {genHighestPalette, 1},    {genHighestWalkabout, 1},
      {genHighestTextbox, 2},    {genMasterPalette, 0},     {genHighestMasterPalette, 0},
      {genHighestMenu, 0},       {genHighestMenuItem, 3},   {genVersion, 21},
      {genNumBackdrops, 1},      {genStartX, kStartX},      {genStartY, kStartY},
      {genStartMap, 0},          {genMaxLevel, 99},         {genScreenWidth, 320},
      {genScreenHeight, 200},    {genTickMilliseconds, 55}, {genStartHero, 0},
      {genStartTextbox, 1},      {genWindowSize, 8},        {genPreviewWindowSize, 6},
      {genRungameFullscreenIndependent, 1},
      {genHighestItem, kDemoItems - 1},
      {genNumElements, 64},      {genPassword0, 257},  // no edit lock, in the current storage form
  };
  const int32_t hero_count = std::max<int32_t>(1, static_cast<int32_t>(variant.heroes.size()));
  const int32_t map_count = std::max<int32_t>(1, static_cast<int32_t>(variant.maps.size()));
  auto set_entry = [&settings](int32_t index, int32_t value) {
    for (auto& entry : settings)
      if (entry.first == index) return void(entry.second = value);
    settings.emplace_back(index, value);
  };
  set_entry(genHighestHero, hero_count - 1);
  set_entry(genHighestMap, map_count - 1);
  // The opening box greets the player on the meadow; other maps start without it.
  if (!variant.maps.empty()) set_entry(genStartTextbox, 0);
  const bool battle = variant.maps.empty() || variant.battle;
  if (battle) {
    for (const auto& [index, value] : std::initializer_list<std::pair<int32_t, int32_t>>{
             {genHighestHeroSprite, 0}, {genHighestSmallEnemySprite, 0}, {genHighestAttackSprite, 0},
             {genHighestAttack, 0},     {genHighestEnemy, 0},            {genHighestFormation, 0},
             {genNumBackdrops, 2},      {genHighestPalette, 2},          {genDamageShowTicks, 7},
             {genDamageRise, 14},       {genLevelCap, 99}})
      set_entry(index, value);
  }
  for (const auto& [index, value] : variant.gen) set_entry(index, value);
  for (const auto& [index, value] : settings) gamedata_game.gen[index] = value;

  GameBuilder game;
  game.add_lump("archinym.lmp", archinym_lump(kDemoArchinym, "TARNWICK demo game builder"))
      .add_lump("browse.txt", browse_lump("Tarnwick Demo", "A meadow, a villager, a title screen"))
      .add_lump(prefixed("gen"), gen_lump(settings));

  std::vector<int32_t> sizes;
  for (int32_t e = 0; e < kBinsizeEntries; e++) sizes.push_back(CURBINSIZE(e));
  std::vector<int32_t> fixes;
  for (int32_t bit = 0; bit <= sizefixbits; bit++) fixes.push_back(bit);
  game.add_lump("binsize.bin", binsize_lump(sizes))
      .add_lump("fixbits.bin", fixbits_lump(fixes))
      .add_lump("general.reld",
                general_reld_lump({Tree{"title_options", {Tree{"titletext", kDemoTitleText}}}}));

  // Graphics resources.
  UiColorTable colors{};
  BoxStyleTable boxes{};
  DEFAULTUICOLORS(pal.data(), colors, boxes);
  std::vector<int16_t> font_words(font.begin(), font.end());
  game.add_lump("palettes.bin", palettes_bin_lump({pal}))
      .add_lump(prefixed("mas"), mas_lump(pal))
      .add_lump("uicolors.bin", uicolors_bin_lump({uicolors_record(colors, boxes)}))
      .add_lump(prefixed("fnt"), bsave_lump(font_words, 2048));

  // Sprite sets 0 up of one type, each with default palette defpal (-1 none).
  const std::vector<FramePixels> walk = walkabout_frames();
  std::vector<std::vector<FramePixels>> backdrops = {{title_backdrop(font)}};
  if (battle) backdrops.push_back({battle_backdrop()});
  game.add_lump("backdrops.rgfx", rgfx("backdrops.rgfx", 9, 320, 200, backdrops))
      .add_lump(prefixed("til"), mxs_lump({tileset_page()}))
      .add_lump("walkabouts.rgfx", rgfx("walkabouts.rgfx", 4, 20, 20, {walk, walk}));
  // Walkabout palettes: the hero in blue, the villager in red; in battle the
  // Slime's and the strike's greens.
  const PalRecord hero_pal = {0, kSkin, kHair, kTunicBlue, kBoot, kOutline, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const PalRecord villager_pal = {0, kSkin, 14, kTunicRed, kBoot, kOutline, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::vector<PalRecord> palettes = {hero_pal, villager_pal};
  if (battle) palettes.push_back(kSlimePal);
  game.add_lump(prefixed("pal"), pal_lump(palettes)).add_lump("defpal4.bin", defpal_lump({0, 1}));
  if (battle) {
    // Default palettes: Wren in blue, the Slime and the strike in green.
    game.add_lump("heroes.rgfx", rgfx("heroes.rgfx", 0, 32, 40, {hero_battle_frames()}, 0))
        .add_lump("enemies.rgfx", rgfx("enemies.rgfx", 1, 34, 34, {{slime_picture()}}, 2))
        .add_lump("attacks.rgfx", rgfx("attacks.rgfx", 6, 50, 50, {strike_frames()}, 2));
    const AttackLumps attacks = attack_lumps({strike_attack()});
    EnemyDefinition slime;
    slime.name = "Slime";
    slime.picture = 0;
    slime.pal = 2;
    slime.stat[0] = kDemoSlimeHp;
    slime.stat[2] = kDemoSlimeAtk;
    slime.stat[8] = 30;  // speed
    slime.ai_regular.fill(1);  // Strike
    slime.gold_reward = kDemoSlimeGold;
    slime.exp_reward = kDemoSlimeExp;
    slime.dissolve_time = 10;
    BattleFormation meadow_fight;
    meadow_fight.music = -2;  // the map's music goes on
    meadow_fight.background = 1;
    meadow_fight.slots[0] = {0, 60, 96};
    FormationSet corner;
    corner.frequency = 200;  // more than any countdown: a battle on every step
    corner.formations.fill(-1);
    corner.formations[0] = 0;
    game.add_lump(prefixed("dt6"), attacks.dt6)
        .add_lump("attack.bin", attacks.attack_bin)
        .add_lump(prefixed("dt1"), dt1_lump({slime}))
        .add_lump(prefixed("for"), formation_lump({meadow_fight}))
        .add_lump(prefixed("efs"), formation_set_lump({corner}));
  }

  // The start hero, or the variant's heroes: blue, red, blue... with 50 HP;
  // with the battle data also their battle pictures and stats.
  std::vector<std::pair<int32_t, HeroDefinition>> heroes;
  for (int32_t id = 0; id < hero_count; ++id) {
    HeroDefinition hero;
    CLEARHERODATA(hero);
    hero.name = variant.heroes.empty() ? "Wren" : variant.heroes[id];
    hero.walkabout_sprite = 0;
    hero.default_level = 1;
    if (!variant.heroes.empty()) {
      hero.walkabout_palette = id % 2;
      hero.stats_at_zero[0] = hero.stats_at_max[0] = 50;
    }
    if (battle) {
      hero.battle_sprite = 0;
      hero.battle_palette = id % 2;
      const std::pair<int32_t, int32_t> stats[] = {{0, 50}, {2, kDemoWrenAtk}, {3, 10}, {8, 40}};  // HP ATK AIM SPEED
      for (const auto& [stat, value] : stats) hero.stats_at_zero[stat] = hero.stats_at_max[stat] = value;
    }
    heroes.emplace_back(id, hero);
  }
  game.add_lump("heroes.reld", heroes_reld_lump(heroes));

  const std::vector<MapBuilder> maps = variant.maps.empty() ? std::vector<MapBuilder>{meadow_map()} : variant.maps;
  add_maps(game, kDemoArchinym, maps);

  // Text boxes: 0 unused, 1 the opening box, 2 the villager's.
  game.add_lump(prefixed("say"),
                say_lump({text_box({}),
                          text_box({"Welcome to the meadow, Wren!", "", "Walk with the arrow keys and",
                                    "talk with Space or Enter.", "Esc opens the menu."}),
                          text_box({"Lovely weather for a walk.", "The pond is just up north."})},
                         CURBINSIZE(binSAY)));

  // Items: a name and a description each (the item words past them stay 0).
  std::vector<std::vector<int32_t>> items;
  for (const auto& [name, description] : kDemoItemTexts) {
    std::vector<int32_t> buf(item_buffer_size(), 0);
    WRITEBADBINSTRING(name, buf, 0, 8, 0);
    WRITEBADBINSTRING(description, buf, 9, 36, 0);
    items.push_back(std::move(buf));
  }
  game.add_lump(prefixed("itm"), item_lump(items, CURBINSIZE(binITM)));

  // A raft, so the game has the vehicle lump every current game has.
  VehicleDefinition raft;
  raft.name = "Raft";
  raft.speed = 2;
  raft.use_button = 0;
  raft.menu_button = -1;
  game.add_lump(prefixed("veh"), vehicle_lump({raft}));

  // The main menu.
  const MenuLumps menus = menu_lumps(
      {[](MenuDef& menu) {
        menu.name = "Main Menu";
        APPEND_MENU_ITEM(menu, "", 1, 0);   // Items
        APPEND_MENU_ITEM(menu, "", 1, 2);   // Status
        APPEND_MENU_ITEM(menu, "", 1, 8);   // Save
        APPEND_MENU_ITEM(menu, "", 1, 10);  // Quit
      }},
      CURBINSIZE(binMENUS), CURBINSIZE(binMENUITEM));
  game.add_lump("menus.bin", menus.menus).add_lump("menuitem.bin", menus.items);

  gamedata_game.gen = saved_gen;
  return game;
}

// ---- The demo as played -----------------------------------------------------------

namespace {

using namespace scriptasm;

// Script command ids.
constexpr int32_t kWait = 1, kWaitfornpc = 4, kSuspendplayer = 6, kResumeplayer = 8, kShowtextbox = 11,
                  kChecktag = 12, kSettag = 13, kFightformation = 16, kGetitem = 17, kWalknpc = 52,
                  kSetnpcdirection = 54, kWaitfortextbox = 59, kAddhero = 66, kFadescreenout = 75,
                  kFadescreenin = 76;
constexpr int32_t kDirDown = 2;
// Map settings.
constexpr int32_t kMapSaveAnywhere = 3;  // the menu's Save works
constexpr int32_t kMapAutorun = 7;       // script run on entering the map
constexpr int32_t kStatFocus = 10;       // unused by the demo, hidden on the status screen

// Scripts.
constexpr int32_t kScriptNewGame = 1, kScriptHouseScene = 2, kScriptSlimeFight = 3;
// Attacks 1 up after Strike: the Herb's cure and Wren's spell.
constexpr int32_t kAttackHerb = 1, kAttackMend = 2;
constexpr int32_t kItemWordValue = 46, kItemWordBattleUse = 47, kItemWordFieldUse = 51, kItemWordConsumed = 73;
// Walkabout sets: 0 and 1 the figure, 2 the Slime, 3 the chest. Palettes:
// 0 Wren's blue, 1 the villager's red, 2 the Slime's green, 3 Ash's green,
// 4 the trader's purple, 5 the innkeeper's orange.
constexpr int32_t kWalkFigure = 1, kWalkSlime = 2, kWalkChest = 3;
constexpr int32_t kPalAsh = 3, kPalTrader = 4, kPalInnkeeper = 5;
// Text boxes.
enum DemoBox : int32_t {
  boxNone, boxOpening, boxVillager, boxTrader, boxInnkeeper, boxChest, boxAshAsks, boxAshJoins, boxAshWaits,
  boxCount
};
// The meadow's door column and row, and the village's.
constexpr int kMeadowGateX = kDemoMapWide - 2;

// A cure of (100 + extra) percent of an ally's maximum HP, in battle and out:
// one of the party, the cursor first on the most hurt.
std::vector<int32_t> cure_attack(const std::string& name, const std::string& description, int32_t mp_cost,
                                 int32_t extra) {
  AttackDefinition atk;
  atk.name = name;
  atk.description = description;
  atk.picture = 0;
  atk.pal = 2;
  atk.targ_class = 1;   // the attacker's own side
  atk.targ_set = 0;     // one target
  atk.prefer_targ = 7;  // the weakest by ratio (the target stat is HP)
  atk.damage_math = 5;
  atk.percent_as_damage = true;
  atk.cure_instead = true;
  atk.extra_damage = extra;
  atk.aim_math = 3;  // never misses
  atk.hits = 1;      // none would do nothing in battle
  atk.mp_cost = mp_cost;
  atk.useable_outside_battle = true;
  atk.useable_in_battle = true;
  std::vector<int32_t> buf(attack_buffer_size(), 0);
  INITATTACKDATA(buf);
  pack_attack_data(atk, buf);
  return buf;
}

std::vector<int32_t> herb_item() {
  std::vector<int32_t> buf(item_buffer_size(), 0);
  WRITEBADBINSTRING(kDemoItemTexts[kDemoHerb].first, buf, 0, 8, 0);
  WRITEBADBINSTRING(kDemoItemTexts[kDemoHerb].second, buf, 9, 36, 0);
  buf[kItemWordValue] = kDemoHerbPrice;
  buf[kItemWordBattleUse] = kAttackHerb + 1;
  buf[kItemWordFieldUse] = kAttackHerb + 1;
  buf[kItemWordConsumed] = 1;
  return buf;
}

// A weapon either hero may hold, adding atk to ATK, sold for value.
std::vector<int32_t> weapon_item(const char* name, const char* description, int32_t atk, int32_t value) {
  std::array<int32_t, 12> bonus{};
  bonus[2] = atk;
  std::vector<int32_t> buf = equip_item_buffer({name, description, 1 << 0, {0, 1}, bonus});
  buf[kItemWordValue] = value;
  return buf;
}

// A hero of the demo: hp HP, 12 MP, ATK atk; the Stick is the weapon.
HeroDefinition demo_hero(const std::string& name, int32_t palette, int32_t hp, int32_t atk) {
  HeroDefinition hero;
  CLEARHERODATA(hero);
  hero.name = name;
  hero.walkabout_sprite = 0;
  hero.walkabout_palette = palette;
  hero.battle_sprite = 0;
  hero.battle_palette = palette;
  hero.portrait_sprite = -1;  // none: the status screen shows the hero instead
  hero.default_level = 1;
  hero.default_weapon = kDemoStick;
  const std::pair<int32_t, int32_t> stats[] = {{0, hp}, {1, 12}, {2, atk}, {3, 10}, {4, 4}, {8, 40}};
  for (const auto& [stat, value] : stats) hero.stats_at_zero[stat] = hero.stats_at_max[stat] = value;
  return hero;
}

// The Slime on the map, eight 20x20 frames: a blob that squashes on every
// second frame, in palette 2's greens.
std::vector<FramePixels> slime_walkabout() {
  std::vector<FramePixels> frames;
  for (int f = 0; f < 8; f++) {
    Canvas c(20, 20);
    const int top = f % 2 ? 8 : 6;
    for (int y = top; y < 19; y++)
      for (int x = 2; x < 18; x++) {
        const double dx = (x - 9.5) / 8.0, dy = (y - 19.0) / (19.0 - top);
        if (dx * dx + dy * dy > 1.0) continue;
        c.put(x, y, x + y < 16 + top / 2 ? 2 : (x - y > 2 ? 4 : 3));
      }
    c.rect(6, top + 5, 2, 3, 5);
    c.rect(12, top + 5, 2, 3, 5);
    frames.push_back(c.px);
  }
  return frames;
}

// The chest, eight alike frames: a brown box with a gold clasp, in the
// villager's palette (2 brown, 4 dark, 5 outline) and master gold.
std::vector<FramePixels> chest_walkabout() {
  Canvas c(20, 20);
  c.rect(2, 6, 16, 12, 5);
  c.rect(3, 7, 14, 10, 2);
  c.rect(3, 11, 14, 1, 4);
  c.rect(9, 10, 2, 3, 1);
  return std::vector<FramePixels>(8, c.px);
}

// Walls from tiles: trees, water, walls, roofs, tables, beds and counters block.
std::vector<std::string> wall_art_of(const std::vector<std::vector<uint8_t>>& tiles) {
  std::vector<std::string> art;
  for (const auto& row : tiles) {
    std::string line;
    for (uint8_t t : row)
      line += (t == tTree || t == tWater || t == tWall || t == tRoof || t == tTable || t == tBed || t == tCounter)
                  ? '#' : '.';
    art.push_back(line);
  }
  return art;
}

// Map 0 as played: the base meadow's tiles with the road running on to a
// gate in the east trees, the villager, a Slime by the road and the foes'
// corner; door 0 is the house's, on the doorstep (where the party comes out),
// door 1 the gate to the village, and door 2 the house's doorway itself,
// which the party can step into from the doorstep. Saving is allowed.
MapBuilder full_meadow() {
  DemoMap m = demo_map();
  m.tiles[kStartY][kMeadowGateX] = tPath;
  m.tiles[kStartY][kMeadowGateX + 1] = tGate;
  NpcDefinition villager;
  villager.picture = kWalkFigure;
  villager.textbox = boxVillager;
  NpcDefinition slime;
  slime.picture = kWalkSlime;
  slime.palette = 2;
  slime.activation = 1;  // touch
  slime.script = kScriptSlimeFight;
  slime.onetime = 1;
  std::vector<std::vector<uint8_t>> foes(kDemoMapHigh, std::vector<uint8_t>(kDemoMapWide, 0));
  for (int y = kDemoFoeY; y < kDemoFoeY + 2; y++)
    for (int x = kDemoFoeX; x < kDemoFoeX + 2; x++) foes[y][x] = 1;
  MapBuilder meadow(wall_art_of(m.tiles));
  meadow.foes(foes)
      .layer(m.tiles)
      .npc_def(villager)
      .npc_def(slime)
      .npc(0, {kVillagerX, kVillagerY}, 2)
      .npc(1, {kDemoSlimeNpcX, kDemoSlimeNpcY}, 2)
      .door(kDoorX, kDoorY + 1)
      .door(kMeadowGateX + 1, kStartY)
      .door(kDoorX, kDoorY)
      .door_link({0, 0, kDemoHouseMap, 0, 0})
      .door_link({1, 0, kDemoVillageMap, 0, 0})
      .door_link({2, 0, kDemoHouseMap, 0, 0})
      .zone(1, 17, 2, 5, 4, "Pond")
      .gmap(kMapSaveAnywhere, 1)
      .name("Meadow");
  return meadow;
}

// Map 1, inside the house (16x10): plank floor in stone walls, a bed, a
// table, the chest and Ash; the door in the bottom wall leads back out.
// Entering runs the house scene.
MapBuilder house_map() {
  std::vector<std::vector<uint8_t>> tiles(10, std::vector<uint8_t>(16, tFloor));
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 16; x++)
      if (x == 0 || y == 0 || x == 15 || y == 9) tiles[y][x] = tWall;
  tiles[kDemoHouseDoorY][kDemoHouseDoorX] = tDoor;
  tiles[1][13] = tBed;
  tiles[2][13] = tBed;
  for (int x = 3; x <= 5; x++) tiles[5][x] = tTable;
  NpcDefinition chest;
  chest.picture = kWalkChest;
  chest.textbox = boxChest;
  chest.item = kDemoSword + 1;
  chest.onetime = 2;
  chest.facing = 2;
  NpcDefinition ash;
  ash.picture = 0;
  ash.palette = kPalAsh;
  ash.tag1 = -kDemoTagAshJoined;  // there until Ash joins
  MapBuilder house(wall_art_of(tiles));
  house.layer(tiles)
      .npc_def(chest)
      .npc_def(ash)
      .npc(0, {kDemoChestX, kDemoChestY}, 2)
      .npc(1, {kDemoAshX, kDemoAshY}, 2)
      .door(kDemoHouseDoorX, kDemoHouseDoorY)
      .door_link({0, 0, 0, 0, 0})
      .gmap(kMapSaveAnywhere, 1)
      .gmap(kMapAutorun, kScriptHouseScene)
      .name("House");
  return house;
}

// Map 2, the village (16x10): the road from the meadow's gate (door 0, in
// the west) past the trader's stall and the inn, in trees.
MapBuilder village_map() {
  std::vector<std::vector<uint8_t>> tiles(10, std::vector<uint8_t>(16, tGrass));
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 16; x++) {
      if (hash(static_cast<uint32_t>(y * 31 + x * 7)) % 7 == 0) tiles[y][x] = tFlowers;
      if (x == 15 || y == 0 || y == 9 || (x == 0 && y != kDemoVillageRoadY)) tiles[y][x] = tTree;
      if (y == kDemoVillageRoadY && x < 15) tiles[y][x] = tPath;
    }
  for (int x = 3; x <= 6; x++) tiles[2][x] = tCounter;  // the stall
  for (int x = 10; x <= 13; x++) {                       // the inn
    tiles[1][x] = tRoof;
    tiles[2][x] = tWall;
    tiles[3][x] = tWall;
  }
  tiles[3][11] = tDoor;
  for (int y = 4; y < kDemoVillageRoadY; y++) tiles[y][11] = tPath;
  NpcDefinition trader;
  trader.picture = kWalkFigure;
  trader.palette = kPalTrader;
  trader.textbox = boxTrader;
  NpcDefinition innkeeper;
  innkeeper.picture = kWalkFigure;
  innkeeper.palette = kPalInnkeeper;
  innkeeper.textbox = boxInnkeeper;
  MapBuilder village(wall_art_of(tiles));
  village.layer(tiles)
      .npc_def(trader)
      .npc_def(innkeeper)
      .npc(0, {kDemoTraderX, kDemoTraderY}, 2)
      .npc(1, {kDemoInnkeeperX, kDemoInnkeeperY}, 2)
      .door(0, kDemoVillageRoadY)
      .door_link({0, 1, 0, 0, 0})
      .gmap(kMapSaveAnywhere, 1)
      .name("Village");
  return village;
}

// The house scene, each time the party comes in until Ash has joined: Ash
// asks to come along (a choice); on yes Ash walks up to Wren, the screen
// fades out and in, the tag is set and Ash joins the party.
Script house_scene() {
  Script scene;
  scene.id = kScriptHouseScene;
  scene.name = "housescene";
  scene.args = 1;
  scene.vars = 1;
  scene.root = do_(
      if_(cmd(kChecktag, kDemoTagAshJoined), then_(exit_())), cmd(kSuspendplayer), cmd(kWait, 2),
      cmd(kShowtextbox, boxAshAsks), cmd(kWaitfortextbox),
      if_(cmd(kChecktag, kDemoTagAshAgreed),
 then_(cmd(kWalknpc, 1, kDirDown, kDemoHouseDoorY - 1 - kDemoAshY), cmd(kWaitfornpc, 1),
                cmd(kSetnpcdirection, 1, kDirDown), cmd(kShowtextbox, boxAshJoins), cmd(kWaitfortextbox),
                cmd(kFadescreenout, 0, 0, 0), cmd(kSettag, kDemoTagAshJoined, 1), cmd(kAddhero, kDemoAsh),
                cmd(kWait, 4), cmd(kFadescreenin)),
          else_(cmd(kShowtextbox, boxAshWaits), cmd(kWaitfortextbox))),
      cmd(kResumeplayer));
  return scene;
}

}  // namespace

GameBuilder full_demo_game() {
  DemoVariant variant;
  variant.maps = {full_meadow(), house_map(), village_map()};
  variant.battle = true;
  variant.gen = {{genStartTextbox, boxOpening},
                 {genHighestTextbox, boxCount - 1},
                 {genNewGameScript, kScriptNewGame},
                 {genStartMoney, kDemoStartGold},
                 {genHighestItem, kDemoFullItems - 1},
                 {genHighestAttack, kAttackMend},
                 {genHighestFormation, 1},
                 {genHighestShop, 0},
                 {genHighestPalette, kPalInnkeeper},
                 {genHighestWalkabout, kWalkChest},
                 {genHighestMenuItem, 6},
                 {genHighestHero, kDemoAsh},
                 // The caterpillar party; battles wait while a hero's menu
                 // or target cursor is open.
                 {genPrefBits1, 1 << 1 | 1 << 13}};
  GameBuilder game = demo_game(variant);
  game.add_lump("browse.txt", browse_lump("Tarnwick Demo", kDemoAboutLine));
  // demo_game puts gen back; the writers below size records by it.
  const auto saved_gen = gamedata_game.gen;
  for (const auto& [index, value] : variant.gen) gamedata_game.gen[index] = value;

  // The mouse walks the hero, advances boxes and picks menu rows.
  game.add_lump("general.reld",
                general_reld_lump({Tree{"title_options", {Tree{"titletext", kDemoTitleText}}},
                                   Tree{"mouse",
                                        {Tree{"move_hero", 1, {Tree{"display_dest", 1}}}, Tree{"menu_right_click", 1},
                                         Tree{"mouse_menus", 1}, Tree{"mouse_battles", 1},
                                         Tree{"click_textboxes", 1}, Tree{"click_keys", 1}}}}));

  // UI colours matched to the demo's palette: light text on dark boxes.
  const Palette pal = demo_palette();
  UiColorTable colors{};
  BoxStyleTable boxes{};
  GUESSDEFAULTUICOLORS(pal.data(), colors);
  GUESSDEFAULTBOXSTYLES(pal.data(), boxes, false);
  game.add_lump("uicolors.bin", uicolors_bin_lump({uicolors_record(colors, boxes)}));

  // The tiles, the walkabouts and their palettes.
  const std::vector<FramePixels> walk = walkabout_frames();
  game.add_lump(prefixed("til"), mxs_lump({tileset_page(true)}))
      .add_lump("walkabouts.rgfx",
                rgfx("walkabouts.rgfx", 4, 20, 20, {walk, walk, slime_walkabout(), chest_walkabout()}));
  const PalRecord hero_pal = {0, kSkin, kHair, kTunicBlue, kBoot, kOutline, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const PalRecord villager_pal = {0, kSkin, 14, kTunicRed, kBoot, kOutline, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const PalRecord ash_pal = {0, kSkin, 7, kGrass + 2, kBoot, kOutline, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const PalRecord trader_pal = {0, kSkin, kHair, 13, kBoot, kOutline, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const PalRecord innkeeper_pal = {0, kSkin, 3, 12, kBoot, kOutline, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  game.add_lump(prefixed("pal"), pal_lump({hero_pal, villager_pal, kSlimePal, ash_pal, trader_pal, innkeeper_pal}))
      .add_lump("defpal4.bin", defpal_lump({0, 1, 2, 1}));

  // Wren knows Mend from the start; Ash joins in the house.
  HeroDefinition wren = demo_hero("Wren", 0, 50, kDemoWrenAtk);
  wren.list_names[0] = "Magic";
  wren.spells[0][0] = {kAttackMend + 1, 1};  // known from level 0
  const HeroDefinition ash = demo_hero("Ash", kPalAsh, 44, kDemoWrenAtk - 1);
  game.add_lump("heroes.reld",
                heroes_reld_lump({{0, wren}, {kDemoAsh, ash}}, {{0, {kStatFocus}}, {kDemoAsh, {kStatFocus}}}));

  const AttackLumps attacks =
      attack_lumps({strike_attack(), cure_attack("Herb", "Eases small hurts", 0, -60),
                    cure_attack("Mend", "Heals half of an ally's HP", kDemoMendCost, -50)});
  game.add_lump(prefixed("dt6"), attacks.dt6).add_lump("attack.bin", attacks.attack_bin);
  game.add_lump(prefixed("itm"),
                item_lump({herb_item(),
                           weapon_item(kDemoItemTexts[kDemoStick].first, kDemoItemTexts[kDemoStick].second, 2, 6),
                           weapon_item("Sword", "A short, bright blade", kDemoSwordAtk, kDemoSwordPrice)},
                          CURBINSIZE(binITM)));

  // Formation 0 is the corner's lone Slime, 1 the pair by the road.
  BattleFormation corner_fight, road_fight;
  corner_fight.music = road_fight.music = -2;  // the map's music goes on
  corner_fight.background = road_fight.background = 1;
  corner_fight.slots[0] = {0, 60, 96};
  road_fight.slots[0] = {0, 30, 80};
  road_fight.slots[1] = {0, 100, 112};
  game.add_lump(prefixed("for"), formation_lump({corner_fight, road_fight}));

  // The trader sells Herbs and Swords and buys; the inn costs kDemoInnPrice.
  game.add_lump(prefixed("sho"), shop_lump({{.name = "Trader", .last_stuff = 1, .services = shopBitBuy | shopBitSell}}))
      .add_lump(prefixed("stf"),
                stuff_lump({{{.name = "Herb", .type = 0, .id = kDemoHerb, .stock = -1, .price = kDemoHerbPrice,
                              .sell_price = kDemoHerbSellPrice},
                             {.name = "Sword", .type = 0, .id = kDemoSword, .stock = -1, .price = kDemoSwordPrice,
                              .sell_price = kDemoSwordSellPrice}}},
                           CURBINSIZE(binSTF)));

  std::vector<TextBoxDefinition> says(boxCount);
  says[boxOpening] = text_box({"Welcome to the meadow, Wren!", "", "Walk with the arrow keys or a click,",
                               "talk with Space, Enter or a click.", "Esc opens the menu: Save is there.",
                               "The house is up the path, west."});
  says[boxVillager] = text_box({"Lovely weather for a walk.", "The pond is up to the north-east.",
                                "Mind the Slime down by the road;", "the village is through the east gate."});
  says[boxTrader] = text_box({"Herbs and Swords, fresh today!"});
  says[boxTrader].shop_cond = -1;  // always
  says[boxTrader].shop_or_inn = 1;  // shop 0
  says[boxInnkeeper] = text_box({"A soft bed for tired walkers."});
  says[boxInnkeeper].shop_cond = -1;
  says[boxInnkeeper].shop_or_inn = -kDemoInnPrice;
  // At the screen's foot, clear of the inn's party list and prompt (drawn
  // over the page on screen, this box with it).
  says[boxInnkeeper].box_y = kDemoInnBoxY;
  says[boxChest] = text_box({"The old chest holds a Sword!", "Equip it from the menu."});
  says[boxAshAsks] = text_box({"Ash: Wren! Off on a walk?", "May I come along?"});
  says[boxAshAsks].has_choices = true;
  says[boxAshAsks].choice_caption = {"Of course!", "Not now"};
  says[boxAshAsks].choice_set_tag = {kDemoTagAshAgreed, -kDemoTagAshAgreed};
  says[boxAshJoins] = text_box({"Ash: Splendid! Let me get my", "boots on..."});
  says[boxAshWaits] = text_box({"Ash: Another time, then."});
  game.add_lump(prefixed("say"), say_lump(says, CURBINSIZE(binSAY)));

  const MenuLumps menus = menu_lumps(
      {[](MenuDef& menu) {
        menu.name = "Main Menu";
        for (int32_t screen : {0, 1, 2, 3, 4, 8, 10})  // Items Spells Status Equip Order Save Quit
          APPEND_MENU_ITEM(menu, "", 1, screen);
      }},
      CURBINSIZE(binMENUS), CURBINSIZE(binMENUITEM));
  game.add_lump("menus.bin", menus.menus).add_lump("menuitem.bin", menus.items);

  // The new game: Herbs in the bag (each hero holds a Stick).
  Script start;
  start.id = kScriptNewGame;
  start.name = "newgame";
  start.root = do_(cmd(kGetitem, kDemoHerb, kDemoStartHerbs));
  Script slime_fight;
  slime_fight.id = kScriptSlimeFight;
  slime_fight.name = "slimefight";
  slime_fight.args = 1;
  slime_fight.vars = 1;
  slime_fight.root = do_(cmd(kFightformation, 1));
  ScriptArchive archive;
  archive.scripts = {start, house_scene(), slime_fight};
  add_scripts(game, kDemoArchinym, archive);
  gamedata_game.gen = saved_gen;
  return game;
}

std::string write_demo_game(const std::string& path) {
  const GameBuilder game = full_demo_game();
  // A writer that failed leaves its lump empty; every demo lump but the
  // trigger table (the demo names no triggers) has bytes.
  for (const std::string& name : game.lump_names())
    if (game.lump_bytes(name).empty() && name != "lookup1.bin") return "demo game: lump " + name + " came out empty";
  const bool archive = path.size() >= 4 && path.compare(path.size() - 4, 4, ".rpg") == 0;
  return archive ? game.write_rpg(path) : game.write_rpgdir(path);
}

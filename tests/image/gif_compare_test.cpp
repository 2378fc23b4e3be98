// The writer's LZW coding (its open-addressed dictionary, kept by the thread
// between frames and files) beside a plain coding with the flat table of
// (code, index) pairs, on random pictures of every palette size: the codes a
// decoder reads from the file equal the plain coder's, and giflib gives back
// the pixels.
#include "image/gif.h"

#include "support/enginetest.h"
#include "support/giffiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// The codes of the indices px, coded with the table of 4096 x 256 entries:
// a clear code first; a code for each string not in the table, which then
// gets the next code, the size growing when that code reaches 2^size; a clear
// and a fresh table once code 4095 was given; at the end the pending code, a
// clear and the end code.
std::vector<int32_t> plain_codes(const std::vector<uint8_t>& px, int32_t bits) {
  const int32_t minsize = std::max(bits, 2);  // 1 is no valid code size
  const int32_t clear = 1 << minsize;
  std::vector<uint16_t> table(4096 * 256, 0);
  std::vector<int32_t> codes{clear};
  int32_t next = clear + 2;
  int32_t size = minsize + 1;
  int32_t cur = px[0];
  for (size_t p = 1; p < px.size(); ++p) {
    const int32_t v = px[p];
    if (const uint16_t found = table[size_t(cur) * 256 + v]) {
      cur = found;
      continue;
    }
    codes.push_back(cur);
    const int32_t given = next++;
    table[size_t(cur) * 256 + v] = static_cast<uint16_t>(given);
    if (given == (1 << size)) size++;
    if (given == 4095) {
      codes.push_back(clear);
      std::fill(table.begin(), table.end(), 0);
      next = clear + 2;
      size = minsize + 1;
    }
    cur = v;
  }
  codes.push_back(cur);
  codes.push_back(clear);
  codes.push_back(clear + 1);
  return codes;
}

// Where two code lists part, with the codes from there on.
std::string first_difference(const std::vector<int32_t>& got, const std::vector<int32_t>& want) {
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  std::string s = "code " + std::to_string(i) + " of " + std::to_string(got.size()) + " read, " +
                  std::to_string(want.size()) + " coded; read";
  for (size_t k = i; k < got.size() && k < i + 4; ++k) s += " " + std::to_string(got[k]);
  s += ", coded";
  for (size_t k = i; k < want.size() && k < i + 4; ++k) s += " " + std::to_string(want[k]);
  return s;
}

struct Picture {
  int32_t w = 1, h = 1, bits = 8;
  std::vector<uint8_t> px;
};

Picture random_picture(std::mt19937& rng) {
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  Picture p;
  p.bits = pick(1, 8);
  const int32_t colours = 1 << p.bits;
  switch (pick(0, 7)) {
    case 0: p.w = p.h = 1; break;
    case 1: p.w = 65535, p.h = pick(1, 2); break;  // the widest frame
    case 2: p.w = pick(1, 4), p.h = pick(1000, 5000); break;
    default: p.w = pick(1, 320), p.h = pick(1, 200); break;
  }
  p.px.resize(size_t(p.w) * p.h);
  const int32_t kind = pick(0, 4);
  const int32_t used = pick(1, colours);  // colours the picture uses, from 0
  size_t i = 0;
  while (i < p.px.size()) {
    // Runs of one colour: one pixel long (noise) up to the whole picture.
    size_t run = kind == 0 ? p.px.size() : kind == 1 ? 1 : size_t(pick(1, kind == 2 ? 8 : 5000));
    const uint8_t v = static_cast<uint8_t>(kind == 4 ? (i / 7) % used : pick(0, used - 1));
    for (; run > 0 && i < p.px.size(); --run) p.px[i++] = v;
  }
  return p;
}

TEST(GifCompareTest, CodesMatchAPlainCodingAndDecodeToThePixels) {
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  GifPalette pal;
  for (int32_t i = 0; i < 256; ++i) pal.colors[i] = rgb(i, 255 - i, (i * 7) & 255);
  for (int32_t file = 0; file < 150; ++file) {
    // One to three frames of one palette size per file: the dictionary is
    // kept from frame to frame and file to file.
    std::vector<Picture> frames{random_picture(rng)};
    for (int32_t more = pick(0, 2); more > 0; --more) {
      Picture p = random_picture(rng);
      for (uint8_t& v : p.px) v = static_cast<uint8_t>(v & ((1 << frames[0].bits) - 1));
      p.bits = frames[0].bits;
      frames.push_back(p);
    }
    pal.bits = frames[0].bits;
    const std::string path = "cmp" + std::to_string(file % 4) + ".gif";
    GifWriter w;
    ASSERT_TRUE(GifBegin(w, std::fopen(path.c_str(), "wb"), frames[0].w, frames[0].h, 0, true, &pal));
    for (const Picture& p : frames) ASSERT_TRUE(GifWriteFrame8(w, p.px.data(), p.w, p.h, 0, nullptr));
    ASSERT_TRUE(GifEnd(w));
    const DecodedGif gif = decode_gif(path);
    ASSERT_TRUE(gif.ok) << gif.error << " file " << file;
    ASSERT_EQ(gif.frames.size(), frames.size());
    for (size_t n = 0; n < frames.size(); ++n) {
      const Picture& p = frames[n];
      const std::string what = "file " + std::to_string(file) + " frame " + std::to_string(n) + ", " +
                               std::to_string(p.w) + "x" + std::to_string(p.h) + " of " + std::to_string(p.bits) + " bits";
      const std::vector<int32_t> got = gif_lzw_codes(path, n).codes, want = plain_codes(p.px, p.bits);
      ASSERT_TRUE(got == want) << what << ": " << first_difference(got, want);
      ASSERT_TRUE(gif.frames[n].indices == p.px) << what;
    }
  }
}

}  // namespace

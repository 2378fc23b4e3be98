/*
 * Encodes 8-bit pixels as a baseline JFIF file with three components at full resolution. Encoder
 * writes all headers first, then takes the picture in 8x8 blocks, each going through colour
 * conversion, DCT, quantisation and Huffman coding. Codes collect in a bit accumulator, whole
 * bytes go from there to a small buffer, and full buffers go to the caller's write function. The
 * overload taking a path uses the same route with a string as the target and saves that string at
 * the end.
 */
#include "image/jpegencode.h"

#include "os/filehelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Natural (row-major) index of each zig-zag position.
constexpr uint8_t kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Example quantisation tables (natural order): luminance, chrominance.
constexpr uint8_t kLumaQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t kChromaQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Example Huffman tables: code counts per length 1-16, then the symbols.
constexpr uint8_t kDcLumaBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kDcChromaBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
// Both DC tables share these symbols, the magnitude categories 0 to 11.
constexpr uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr uint8_t kAcLumaBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr uint8_t kAcLumaValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr uint8_t kAcChromaBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr uint8_t kAcChromaValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

constexpr int count_codes(const uint8_t (&bits)[16]) {
  int n = 0;
  for (uint8_t b : bits) n += b;
  return n;
}
// make_codes reads as many symbols as the counts add up to, and write_headers uses 12 and 162 in
// its segment length, so a mismatch has to stop the build.
static_assert(count_codes(kDcLumaBits) == 12 && count_codes(kDcChromaBits) == 12);
static_assert(count_codes(kAcLumaBits) == 162 && count_codes(kAcChromaBits) == 162);

// The scaled DCT's output factors per frequency.
constexpr float kAanScale[8] = {2.828427f, 3.9231412f, 3.6955183f, 3.3258781f,
                                2.828427f, 2.222281f,  1.5307337f, 0.7803613f};

// Codes and lengths of one Huffman table, by symbol.
struct HuffmanCodes {
  // Indexed by symbol; size 0 marks a symbol without a code.
  uint16_t code[256] = {};
  uint8_t size[256] = {};
};

// Codes of one length are consecutive, and a 0 bit is appended whenever the length grows. For
// kDcLumaBits, symbol 0 gets 00, symbols 1 to 5 get 010 to 110, and symbol 6 gets 1110. A decoder
// rebuilds the same codes from the counts and symbols in the header, so this order can't be
// changed on its own.
HuffmanCodes make_codes(const uint8_t (&bits)[16], const uint8_t* values) {
  HuffmanCodes t;
  int k = 0;
  uint16_t code = 0;
  for (int len = 1; len <= 16; ++len) {
    for (int i = 0; i < bits[len - 1]; ++i, ++k, ++code) {
      t.code[values[k]] = code;
      t.size[values[k]] = static_cast<uint8_t>(len);
    }
    code = static_cast<uint16_t>(code << 1);
  }
  return t;
}

// Quality mapped to the scale of the example tables, in percent.
int32_t quality_scale(int32_t quality) {
  // 0 stands for a default of 90. Quality 25 gives 200 percent, 50 gives 100, 95 gives 10 and 100
  // gives 0, where the clamp in encode turns every table entry into 1.
  if (quality == 0) quality = 90;
  quality = std::clamp(quality, 1, 100);
  return quality < 50 ? 5000 / quality : 200 - 2 * quality;
}

class Encoder {
 public:
  Encoder(JpegWriteFn write, void* context) : write_(write), context_(context) {}

  void encode(const uint8_t* pixels, int32_t width, int32_t height, int32_t components,
              int32_t quality) {
    const int32_t scale = quality_scale(quality);
    uint8_t quant[2][64];
    for (int i = 0; i < 64; ++i) {
      // Rounded to the nearest: at quality 95 the first luminance entry becomes (10 * 16 + 50) /
      // 100 = 2. The lower bound prevents a division by zero below, the upper one keeps the entry
      // in the single byte the header gives it.
      quant[0][i] = static_cast<uint8_t>(std::clamp((scale * kLumaQuant[i] + 50) / 100, 1, 255));
      quant[1][i] = static_cast<uint8_t>(std::clamp((scale * kChromaQuant[i] + 50) / 100, 1, 255));
    }
    // Reciprocals that also take out the scaling fdct8 leaves in its output, so quantising costs
    // one multiplication. For the DC entry the two factors multiply to 8, so a quantiser of 2
    // gives 1/16; a flat block of 100 sums to 6400 and becomes 400.
    float divisors[2][64];
    for (int t = 0; t < 2; ++t)
      for (int i = 0; i < 64; ++i)
        divisors[t][i] = 1.0f / (quant[t][i] * kAanScale[i / 8] * kAanScale[i % 8]);
    write_headers(quant, width, height);

    // Index 0 is luminance and 1 is chrominance, as with quant and divisors; the table numbers in
    // the headers say the same.
    const HuffmanCodes dc[2] = {make_codes(kDcLumaBits, kDcValues),
                                make_codes(kDcChromaBits, kDcValues)};
    const HuffmanCodes ac[2] = {make_codes(kAcLumaBits, kAcLumaValues),
                                make_codes(kAcChromaBits, kAcChromaValues)};
    // DC values are coded as differences from the previous block of the same component, starting
    // from 0.
    int32_t prev_dc[3] = {0, 0, 0};
    float block[3][64];
    for (int32_t by = 0; by < height; by += 8) {
      for (int32_t bx = 0; bx < width; bx += 8) {
        for (int32_t y = 0; y < 8; ++y) {
          // Blocks that reach past the edge repeat the last row and column: with width 10, the
          // second block reads column 9 for x from 1 to 7. The 64-bit type keeps py * width from
          // overflowing on large pictures.
          const int64_t py = std::min(by + y, height - 1);
          for (int32_t x = 0; x < 8; ++x) {
            const int64_t px = std::min(bx + x, width - 1);
            const uint8_t* p = pixels + (py * width + px) * components;
            // Grey input is used for all three channels, which makes both chrominance blocks
            // practically zero. A fourth component is skipped.
            const float r = p[0], g = components == 1 ? p[0] : p[1], b = components == 1 ? p[0] : p[2];
            // Luminance is shifted to lie around 0, as the DCT expects; the two chrominance sums
            // already do.
            block[0][y * 8 + x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
            block[1][y * 8 + x] = -0.16874f * r - 0.33126f * g + 0.5f * b;
            block[2][y * 8 + x] = 0.5f * r - 0.41869f * g - 0.08131f * b;
          }
        }
        // One block of each component in turn, the interleaving that the 1x1 sampling factors in
        // the frame header promise.
        for (int c = 0; c < 3; ++c) {
          const int t = c == 0 ? 0 : 1;
          code_block(block[c], divisors[t], prev_dc[c], dc[t], ac[t]);
        }
      }
    }
    // The last partial byte is filled with 1 bits, e.g. five of them after three pending bits.
    // This must come before the end marker, which has to start on a whole byte.
    if (bitcount_ > 0) put_bits((1u << (8 - bitcount_)) - 1, 8 - bitcount_);
    marker(0xD9);
    flush();
  }

 private:
  // Flushing as soon as the buffer is full means there is always room for the next byte on entry.
  void byte(uint8_t b) {
    buffer_[used_++] = b;
    if (used_ == sizeof buffer_) flush();
  }
  void flush() {
    if (used_) write_(context_, buffer_, used_);
    used_ = 0;
  }
  // High byte first, as JPEG stores its 16-bit numbers.
  void word(uint32_t v) {
    byte(static_cast<uint8_t>(v >> 8));
    byte(static_cast<uint8_t>(v));
  }
  // Goes around put_bits, since a marker's 0xFF must not be followed by a stuffed 0.
  void marker(uint8_t m) {
    byte(0xFF);
    byte(m);
  }
  template <size_t N>
  void bytes(const uint8_t (&b)[N]) {
    for (uint8_t v : b) byte(v);
  }

  void write_headers(const uint8_t (&quant)[2][64], int32_t width, int32_t height) {
    marker(0xD8);
    marker(0xE0);  // JFIF 1.01, no units, density 1x1, no thumbnail
    // Segment lengths count their own two bytes but not the marker: 2 + 5 + 9 here.
    word(16);
    for (uint8_t b : {'J', 'F', 'I', 'F', '\0'}) byte(b);
    for (uint8_t b : {1, 1, 0, 0, 1, 0, 1, 0, 0}) byte(b);
    marker(0xDB);
    word(2 + 2 * 65);
    for (int t = 0; t < 2; ++t) {
      byte(static_cast<uint8_t>(t));
      // The table is kept in natural order but the file wants zig-zag order.
      for (int k = 0; k < 64; ++k) byte(quant[t][kZigzag[k]]);
    }
    marker(0xC0);
    word(17);
    byte(8);
    word(static_cast<uint32_t>(height));
    word(static_cast<uint32_t>(width));
    byte(3);
    // Per component: its id, sampling 1x1, and its quantisation table, 0 for the first and 1 for
    // the other two.
    for (uint8_t b : {1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1}) byte(b);
    marker(0xC4);
    // Four tables, each with a class and id byte, 16 counts and its symbols: 418 bytes in all.
    word(2 + 4 * 17 + 12 + 162 + 12 + 162);
    // The high digit is the class (0 DC, 1 AC), the low digit the table id that the scan header
    // refers to.
    byte(0x00);
    bytes(kDcLumaBits);
    bytes(kDcValues);
    byte(0x10);
    bytes(kAcLumaBits);
    bytes(kAcLumaValues);
    byte(0x01);
    bytes(kDcChromaBits);
    bytes(kDcValues);
    byte(0x11);
    bytes(kAcChromaBits);
    bytes(kAcChromaValues);
    marker(0xDA);
    word(12);
    // Each component id is followed by its DC and AC table ids. The final 0, 63, 0 put all
    // coefficients in this single scan.
    for (uint8_t b : {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}) byte(b);
  }

  // Appends the low n bits of v (n <= 16), stuffing a 0 after every 0xFF.
  void put_bits(uint32_t v, int n) {
    // At most 7 bits are pending on entry, so with n up to 16 no more than 23 of the 32 bits are
    // in use.
    bits_ = (bits_ << n) | (v & ((1u << n) - 1));
    bitcount_ += n;
    while (bitcount_ >= 8) {
      const uint8_t b = static_cast<uint8_t>(bits_ >> (bitcount_ - 8));
      byte(b);
      if (b == 0xFF) byte(0);
      bitcount_ -= 8;
    }
    bits_ &= (1u << bitcount_) - 1;
  }
  // A value's magnitude category and its extra bits.
  void put_value(int32_t v, const HuffmanCodes& table, int run) {
    // The category is the number of bits in the magnitude. 5 has category 3 and sends 101; -5
    // sends the low three bits of -6, which are 010. The leading bit thus tells the sign. 0 has
    // category 0 and no extra bits.
    const uint32_t mag = static_cast<uint32_t>(std::abs(v));
    int cat = 0;
    while (mag >> cat) ++cat;
    // The run of zeros is in the high four bits, so it must be below 16: a 5 after two zeros is
    // symbol 0x23. DC values pass run 0, leaving just the category.
    const int sym = run << 4 | cat;
    put_bits(table.code[sym], table.size[sym]);
    if (cat) put_bits(static_cast<uint32_t>(v < 0 ? v - 1 : v), cat);
  }

  void code_block(float* d, const float* divisors, int32_t& prev_dc, const HuffmanCodes& dc,
                  const HuffmanCodes& ac) {
    // Rows first, then columns, overwriting the samples with coefficients.
    for (int i = 0; i < 8; ++i) fdct8(d + i * 8, 1);
    for (int i = 0; i < 8; ++i) fdct8(d + i, 8);
    int32_t q[64];
    for (int i = 0; i < 64; ++i) q[i] = static_cast<int32_t>(std::lround(d[i] * divisors[i]));
    put_value(q[0] - prev_dc, dc, 0);
    // The quantised value is kept, not the exact one, because it is what a decoder has to add the
    // next difference to.
    prev_dc = q[0];
    int run = 0;
    for (int k = 1; k < 64; ++k) {
      // Baseline AC values have at most 10 bits.
      const int32_t v = std::clamp(q[kZigzag[k]], -1023, 1023);
      if (v == 0) {
        ++run;
        continue;
      }
      // Symbol 0xF0 stands for 16 zeros: a run of 35 sends it twice and leaves 3 for the value's
      // own symbol. Doing this only once a nonzero value turns up keeps trailing zeros from being
      // sent this way.
      for (; run >= 16; run -= 16) put_bits(ac.code[0xF0], ac.size[0xF0]);
      put_value(v, ac, run);
      run = 0;
    }
    // The end-of-block code replaces all trailing zeros. It is left out when the last coefficient
    // is nonzero, as the block is then complete.
    if (run > 0) put_bits(ac.code[0x00], ac.size[0x00]);
  }

  // The scaled 8-point forward DCT (AAN) of d[0], d[step], ... d[7 * step], in place.
  static void fdct8(float* d, int step) {
    float* p[8];
    for (int i = 0; i < 8; ++i) p[i] = d + i * step;
    // All eight inputs are read into sums and differences before the first output is stored, which
    // is what lets the transform work in place. The sums feed the even outputs, the differences
    // the odd ones. Eight inputs of 1 give 8 in d[0] and 0 elsewhere.
    const float t0 = *p[0] + *p[7], t7 = *p[0] - *p[7];
    const float t1 = *p[1] + *p[6], t6 = *p[1] - *p[6];
    const float t2 = *p[2] + *p[5], t5 = *p[2] - *p[5];
    const float t3 = *p[3] + *p[4], t4 = *p[3] - *p[4];
    float t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
    *p[0] = t10 + t11;
    *p[4] = t10 - t11;
    const float z1 = (t12 + t13) * 0.707106781f;
    *p[2] = t13 + z1;
    *p[6] = t13 - z1;
    // The odd half reuses the temporaries, so it has to come after the even outputs are stored.
    t10 = t4 + t5;
    t11 = t5 + t6;
    t12 = t6 + t7;
    const float z5 = (t10 - t12) * 0.382683433f;
    const float z2 = 0.541196100f * t10 + z5;
    const float z4 = 1.306562965f * t12 + z5;
    const float z3 = t11 * 0.707106781f;
    const float z11 = t7 + z3, z13 = t7 - z3;
    *p[5] = z13 + z2;
    *p[3] = z13 - z2;
    *p[1] = z11 + z4;
    *p[7] = z11 - z4;
  }

  JpegWriteFn write_;
  void* context_;
  uint8_t buffer_[4096];
  int32_t used_ = 0;
  // Holds the bitcount_ bits not yet written, fewer than 8 between calls of put_bits; the oldest
  // is the highest.
  uint32_t bits_ = 0;
  int bitcount_ = 0;
};

bool acceptable(const uint8_t* pixels, int32_t width, int32_t height, int32_t components) {
  // The frame header holds each size in 16 bits.
  return pixels && width >= 1 && height >= 1 && width <= 65535 && height <= 65535 &&
         (components == 1 || components == 3 || components == 4);
}

void append_to_string(void* context, const uint8_t* bytes, int32_t count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes),
                                             static_cast<size_t>(count));
}

}  // namespace

bool jpeg_write(JpegWriteFn write, void* context, const uint8_t* pixels, int32_t width,
                int32_t height, int32_t components, int32_t quality) {
  // False comes only from this check, before write has been called. quality isn't checked, as
  // quality_scale brings it into range.
  if (!write || !acceptable(pixels, width, height, components)) return false;
  Encoder(write, context).encode(pixels, width, height, components, quality);
  return true;
}

bool jpeg_write(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                int32_t components, int32_t quality) {
  // The whole file is built in memory, so rejected arguments leave whatever is at path untouched.
  std::string out;
  if (!jpeg_write(append_to_string, &out, pixels, width, height, components, quality)) return false;
  return SAVE_THROUGH_TEMP(path, out) == Saved::ok;
}

/*
 * Checks the byte and text conversions: SHA-1, base64, UTF-8, composition of combining marks,
 * Latin-1, locale text, gzip and two C-string helpers. Most tests walk a table of inputs and
 * expected outputs, with SCOPED_TRACE naming the failing row. Output buffers are filled with a
 * marker first, which shows how far a function wrote, and some inputs are copied to blocks of
 * exact size so that a read past the end is caught by the sanitizers. The gzip tests assemble
 * members by hand from the helpers near the end, which lets them produce header fields and damage
 * that the compressor doesn't write.
 */
#include "util/encodings.h"

#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Units = std::vector<uint16_t>;

// Shows bytes as spaced hex pairs, so a mismatch in unprintable text can be read. The loop
// variable is unsigned because a negative char would index before the digit table.
std::string hex(const std::string& s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string sha1_hex(const std::string& data) {
  uint8_t digest[20];
  sha1_buffer(digest, data.data(), data.size());
  return SHA1_TO_STRING(digest);
}

// ---- SHA-1 ------------------------------------------------------------------------

struct Sha1Case {
  const char* name;
  std::string message;
  const char* digest;
};

std::vector<Sha1Case> sha1_cases() {
  std::string rfc3174_4;
  // Ten times 64 characters, so the message is ten whole blocks and the padding needs a block of
  // its own.
  for (int i = 0; i < 10; ++i) rfc3174_4 += "0123456701234567012345670123456701234567012345670123456701234567";
  return {
      {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"million a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"rfc3174 test 4", rfc3174_4, "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
      // 55, 56 and 64 bytes: the padding fits, just doesn't fit, and starts a block.
      {"55 bytes", std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {"56 bytes", std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {"64 bytes", std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
  };
}

TEST(EncodingsTest, Sha1MatchesPublishedVectors) {
  for (const Sha1Case& c : sha1_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sha1_hex(c.message), c.digest);
  }
}

TEST(EncodingsTest, Sha1UpdateInPiecesMatchesOneBuffer) {
  for (const Sha1Case& c : sha1_cases()) {
    // 63, 64 and 65 lie around the 64-byte block size, 1 and 3 fill the context's buffer
    // gradually, and 1000 covers many blocks in one call.
    for (size_t piece : {1, 3, 63, 64, 65, 1000}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      Sha1Context ctx;
      sha1_init(&ctx);
      // The empty message makes no update at all, so it also checks init followed directly by
      // final.
      for (size_t pos = 0; pos < c.message.size(); pos += piece) {
        sha1_update(&ctx, c.message.data() + pos, std::min(piece, c.message.size() - pos));
      }
      uint8_t digest[20];
      sha1_final(digest, &ctx);
      EXPECT_EQ(SHA1_TO_STRING(digest), c.digest);
    }
  }
}

TEST(EncodingsTest, Sha1BitLengthCarriesIntoHighHalf) {
  Sha1Context ctx;
  sha1_init(&ctx);
  // The count is in bits: 8 * (2^29 - 1) = 0xFFFFFFF8.
  ctx.count[0] = 0xFFFFFFF8u;  // as if 2^29 - 1 bytes had been hashed
  // Two bytes add 16 bits, giving 0x100000008: the low half wraps to 8 and the high half takes the
  // carry.
  sha1_update(&ctx, "ab", 2);
  EXPECT_EQ(ctx.count[0], 8u);
  EXPECT_EQ(ctx.count[1], 1u);
}

TEST(EncodingsTest, Sha1Buffer64IsLeadingDigestBytesBigEndian) {
  // sha1("abc") begins a9 99 3e 36 47 06 81 6a.
  EXPECT_EQ(sha1_buffer64("abc", 3), int64_t(0xa9993e364706816aull));
  // All eight bytes differ, so a byte landing in the wrong place can't go unnoticed.
  EXPECT_EQ(bswap64(0x0102030405060708ull), 0x0807060504030201ull);
}

// ---- base64 ------------------------------------------------------------------------

struct Base64Case {
  std::string plain;
  const char* encoded;
};

// FB FF covers the last two symbols: its bits split into 62, 63 and a padded 60, hence "+/8=". The
// 48-byte row splits into 64 groups of six bits that count from 0 to 63, so it spells the whole
// alphabet in order.
const Base64Case base64_cases[] = {
    // RFC 4648 section 10
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"abc", "YWJj"},
    {"ab", "YWI="},
    {bytes({0xFB, 0xFF}), "+/8="},
    {bytes({0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8B, 0x30, 0xD3, 0x8F, 0x41, 0x14, 0x93,
            0x51, 0x55, 0x97, 0x61, 0x96, 0x9B, 0x71, 0xD7, 0x9F, 0x82, 0x18, 0xA3, 0x92, 0x59, 0xA7,
            0xA2, 0x9A, 0xAB, 0xB2, 0xDB, 0xAF, 0xC3, 0x1C, 0xB3, 0xD3, 0x5D, 0xB7, 0xE3, 0x9E, 0xBB,
            0xF3, 0xDF, 0xBF}),
     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"},
};

TEST(EncodingsTest, Base64EncodesAndDecodesVectors) {
  for (const Base64Case& c : base64_cases) {
    SCOPED_TRACE(c.encoded);
    std::optional<std::string> enc = base64_encode_alloc(c.plain.data(), c.plain.size());
    ASSERT_TRUE(enc);
    EXPECT_EQ(*enc, c.encoded);

    std::optional<std::string> dec;
    // Decodes the expected text, not the encoder's output, so that an error shared by both
    // directions can't cancel out.
    EXPECT_TRUE(base64_decode_alloc(c.encoded, std::strlen(c.encoded), dec));
    ASSERT_TRUE(dec);
    EXPECT_EQ(*dec, c.plain);
  }
}

TEST(EncodingsTest, Base64EncodeStopsWhereTheBufferEnds) {
  struct Case {
    // The size passed to the encoder. At 8 the text fits exactly and gets no terminator, so a
    // caller who needs one must pass at least 9 for these 6 bytes.
    size_t outlen;
    const char* written;  // then '#' where nothing was written
  };
  const Case cases[] = {
      {0, "#########"}, {3, "Zm9######"}, {4, "Zm9v#####"}, {5, "Zm9vY####"},
      {8, "Zm9vYmFy#"}, {9, "Zm9vYmFy"},  // room left: terminated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outlen);
    char out[10];
    std::memset(out, '#', sizeof out);
    // Ends the string for the rows where the encoder writes no terminator of its own.
    out[9] = 0;
    base64_encode("foobar", 6, out, c.outlen);
    EXPECT_EQ(std::string(out), c.written);
  }
}

TEST(EncodingsTest, Base64DecodeRejectsMalformedText) {
  struct Case {
    const char* text;
    bool valid;
    const char* decoded;  // bytes counted, also before the fault
  };
  // Decoding goes group by group, so the groups before a fault are still written and counted:
  // "YWJjYW" yields "abc" and then fails on the two characters left over.
  const Case cases[] = {
      {"YWI", false, ""},           // no padding
      {"YWJjYW", false, "abc"},     // two characters over
      {"YWJjY", false, "abc"},      // one character over
      {"YW=j", false, ""},          // "=" inside a group
      {"Y===", false, ""},
      {"====", false, ""},
      {"YW==YWJj", false, ""},      // padding before the end
      {"YWI=YWJj", false, ""},
      {"YWJjYW==", true, "abca"},
      {"YWJj====", false, "abc"},
      {"YWJj\n", false, "abc"},     // white space is not skipped
      {" YWJj", false, ""},
      {"YW\x80j", false, ""},
      {"YWJj-_==", false, "abc"},   // the URL-safe alphabet is not this one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char out[16];
    // Goes in as the capacity and comes back as the number of bytes written.
    size_t outlen = sizeof out;
    EXPECT_EQ(base64_decode(c.text, std::strlen(c.text), out, &outlen), c.valid);
    EXPECT_EQ(std::string(out, outlen), c.decoded);

    // The old value must vanish on failure: the allocating form gives no partial text, although
    // the plain form above reports some.
    std::optional<std::string> dec = std::string("stale");
    EXPECT_EQ(base64_decode_alloc(c.text, std::strlen(c.text), dec), c.valid);
    EXPECT_EQ(dec.has_value(), c.valid);
  }
}

TEST(EncodingsTest, Base64DecodeWritesNoMoreThanTheGivenSize) {
  char out[8];
  std::memset(out, '#', sizeof out);
  size_t outlen = 4;
  // The return value speaks for the text alone. Six decoded bytes are cut to four without a
  // failure, so a caller has to size the buffer for the whole result.
  EXPECT_TRUE(base64_decode("Zm9vYmFy", 8, out, &outlen));  // the text is still valid
  EXPECT_EQ(outlen, 4u);
  EXPECT_EQ(std::string(out, 8), "foob####");
}

TEST(EncodingsTest, Base64CharValidIsTheAlphabet) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Runs over all byte values, so "=", NUL and the bytes from 128 up are checked to be outside the
  // alphabet.
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(base64_char_valid(static_cast<unsigned char>(c)), alphabet.find(char(c)) != std::string::npos);
  }
}

// ---- UTF-8 ------------------------------------------------------------------------

struct Utf8Case {
  const char* name;
  std::string text;
  // Counts code points, not bytes; negative values encode the failure, as explained in the table.
  int64_t length;   // utf8_length
  // Units are 16 bits wide, so a code point above U+FFFF is decoded as a single '?' (63). That
  // keeps the number of units equal to the length.
  Units units;      // utf8_decode without the 0; unused when length < 0
};

const Utf8Case utf8_cases[] = {
    {"empty", "", 0, {}},
    {"ascii", "abc", 3, {'a', 'b', 'c'}},
    {"2-byte", bytes({0xC3, 0xA9}), 1, {0xE9}},
    {"3-byte", bytes({0xE2, 0x82, 0xAC}), 1, {0x20AC}},
    {"4-byte emoji", bytes({0xF0, 0x9F, 0x98, 0x80}), 1, {63}},
    {"U+10FFFF", bytes({0xF4, 0x8F, 0xBF, 0xBF}), 1, {63}},
    {"boundaries", bytes({0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}), 5,
     {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}},
    {"around surrogates", bytes({0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80}), 2, {0xD7FF, 0xE000}},
    {"mixed", "a" + bytes({0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}) + "z", 4, {'a', 0xE9, 63, 'z'}},
    // Rejected at a byte: -(code points before it) - 2.
    {"overlong NUL", bytes({0xC0, 0x80}), -2, {}},
    {"overlong C1", bytes({0xC1, 0xBF}), -2, {}},
    {"overlong 3-byte", bytes({0xE0, 0x80, 0xAF}), -2, {}},
    {"overlong 4-byte", bytes({0xF0, 0x80, 0x80, 0xAF}), -2, {}},
    {"surrogate D800", bytes({0xED, 0xA0, 0x80}), -2, {}},
    {"surrogate DFFF", "x" + bytes({0xED, 0xBF, 0xBF}), -3, {}},
    {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), -2, {}},
    {"F5 lead", bytes({0xF5, 0x80, 0x80, 0x80}), -2, {}},
    {"FE and FF", bytes({0xFE, 0xFF}), -2, {}},
    {"stray continuation", "ab" + bytes({0x80}), -4, {}},
    {"lead then ascii", "a" + bytes({0xC3}) + "b", -3, {}},
    {"3-byte cut by a new lead", bytes({0xE2, 0x82, 0xC3, 0xA9}), -2, {}},
    // Ends inside a sequence: -1.
    {"truncated 2-byte", bytes({0xC3}), -1, {}},
    {"truncated 3-byte third char", "ab" + bytes({0xE2, 0x82}), -1, {}},
    {"truncated 4-byte", bytes({0xF0, 0x9F, 0x98}), -1, {}},
};

TEST(EncodingsTest, Utf8LengthAndDecodeAgree) {
  for (const Utf8Case& c : utf8_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_length(c.text.c_str()), c.length);
    // Starts at a wrong value to show that the count is always written, with 0 when decoding
    // fails.
    int64_t count = 99;
    std::optional<Units> units = utf8_decode(c.text.c_str(), &count);
    if (c.length < 0) {
      EXPECT_FALSE(units);
      EXPECT_EQ(count, 0);
      continue;
    }
    ASSERT_TRUE(units);
    EXPECT_EQ(count, c.length);
    Units expected = c.units;
    // The result carries a terminating 0 that the count leaves out.
    expected.push_back(0);
    EXPECT_EQ(*units, expected);
  }
}

TEST(EncodingsTest, Utf8DecodeOfNullIsJustTheTerminator) {
  int64_t count = 99;
  // A null pointer is treated like an empty string, not as malformed text.
  std::optional<Units> units = utf8_decode(nullptr, &count);
  ASSERT_TRUE(units);
  EXPECT_EQ(*units, Units{0});
  EXPECT_EQ(count, 0);
  EXPECT_EQ(utf8_length(nullptr), 0);
}

TEST(EncodingsTest, Utf8EncodeWritesStandardForms) {
  struct Case {
    uint32_t cp;
    std::string encoded;
  };
  const Case cases[] = {
      {0x00, bytes({0x00})},
      {0x41, "A"},
      {0x7F, bytes({0x7F})},
      {0x80, bytes({0xC2, 0x80})},
      {0xE9, bytes({0xC3, 0xA9})},
      {0x7FF, bytes({0xDF, 0xBF})},
      {0x800, bytes({0xE0, 0xA0, 0x80})},
      {0xD800, bytes({0xED, 0xA0, 0x80})},  // surrogates are not refused
      {0xFFFF, bytes({0xEF, 0xBF, 0xBF})},
      {0x10000, bytes({0xF0, 0x90, 0x80, 0x80})},
      {0x1F600, bytes({0xF0, 0x9F, 0x98, 0x80})},
      {0x10FFFF, bytes({0xF4, 0x8F, 0xBF, 0xBF})},
      {0x110000, ""},
      {0xFFFFFFFF, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    // One byte larger than the longest sequence, so out[n] can be checked even when n is 4.
    char out[5] = {'#', '#', '#', '#', '#'};
    int n = utf8_encode(out, c.cp);
    EXPECT_EQ(hex(std::string(out, n)), hex(c.encoded));
    // The encoder adds no terminator; callers must use the returned length or provide the 0
    // themselves.
    EXPECT_EQ(out[n], '#');
    EXPECT_EQ(utf8_encoded_length(c.cp), n);
  }
}

TEST(EncodingsTest, Utf8EncodeThenDecodeRoundTripsTheBasicPlane) {
  // Starts at 1 because U+0000 would read as the end of the text.
  for (uint32_t cp = 1; cp <= 0xFFFF; ++cp) {
    // Surrogates can't make the round trip: the encoder writes them, but the decoder rejects them.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    // The zeroed fifth byte serves as the terminator for the decoder, whatever the sequence
    // length.
    char buf[5] = {};
    utf8_encode(buf, cp);
    std::optional<Units> units = utf8_decode(buf);
    ASSERT_TRUE(units) << cp;
    ASSERT_EQ(*units, (Units{uint16_t(cp), 0})) << cp;
  }
}

TEST(EncodingsTest, Utf8CountCharsAndOffsetStepOverSequences) {
  // a, e-acute, euro sign, emoji, b: 1 + 2 + 3 + 4 + 1 bytes.
  const std::string text = "a" + bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}) + "b";
  EXPECT_EQ(utf8_count_chars(text.data(), text.size()), 5u);
  // Byte offset of character n. Five characters take 11 bytes, and asking for more than five stays
  // at the end.
  const size_t offsets[] = {0, 1, 3, 6, 10, 11, 11, 11};
  for (size_t n = 0; n < std::size(offsets); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(utf8_offset(text.c_str(), n), offsets[n]);
    // Beyond five characters the offset stops at the end while n goes on, so the inverse no longer
    // holds.
    if (n <= 5) {
      EXPECT_EQ(utf8_count_chars(text.data(), offsets[n]), n);
    }
  }
}

TEST(EncodingsTest, Utf8CountCharsAndOffsetStayInsideTheirInput) {
  // Exact-size heap copies, so a read past the end shows under the sanitizers.
  const std::string cut = "a" + bytes({0xE2, 0x82});
  std::unique_ptr<char[]> exact(new char[cut.size()]);
  std::memcpy(exact.get(), cut.data(), cut.size());
  // A sequence cut off by the end still counts as one character: "a" and the incomplete one make
  // 2.
  EXPECT_EQ(utf8_count_chars(exact.get(), cut.size()), 2u);
  EXPECT_EQ(utf8_count_chars(exact.get(), 2), 2u);

  std::unique_ptr<char[]> terminated(new char[3]{'a', char(0xC3), 0});
  // The lead byte C3 promises another byte, but the step must stop at the terminator and not jump
  // over it.
  EXPECT_EQ(utf8_offset(terminated.get(), 5), 2u);
}

TEST(EncodingsTest, UnitsToUtf8WritesEachUnit) {
  // The last two units form a surrogate pair. They are not joined into one code point: each
  // becomes its own three-byte sequence.
  const Units units = {'A', 0xE9, 0x20AC, 0xD800, 0xDC00};
  EXPECT_EQ(hex(units_to_utf8(units.data(), units.size())),
            hex("A" + bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xED, 0xA0, 0x80, 0xED, 0xB0, 0x80})));
  EXPECT_EQ(units_to_utf8(units.data(), 0), "");
}

// ---- Composition and Latin-1 ---------------------------------------------------

struct ComposeCase {
  const char* name;
  Units in;          // without the terminating 0
  // A base and the mark right after it become one unit. The result isn't tried again with a
  // following mark, so u, diaeresis, acute gives U+00FC and a loose U+0301.
  Units composed;    // compose_units
  // The same input composed and then narrowed; units above 0xFF that remain turn into '?'.
  std::string latin1;
};

const ComposeCase compose_cases[] = {
    {"e + acute", {'e', 0x301}, {0xE9}, bytes({0xE9})},
    {"A + macron", {'A', 0x304}, {0x100}, "?"},
    {"euro", {0x20AC}, {0x20AC}, "?"},
    {"lone mark", {0x301}, {0x301}, "?"},
    {"mark before base", {0x301, 'e'}, {0x301, 'e'}, "?e"},
    {"one composition per pair", {'u', 0x308, 0x301}, {0xFC, 0x301}, bytes({0xFC}) + "?"},
    {"diaeresis + acute", {0x308, 0x301}, {0x344}, "?"},
    {"cyrillic barred o + diaeresis", {0x4E9, 0x308}, {0x4EB}, "?"},
    {"greek omega + tonos", {0x3C9, 0x301}, {0x3CE}, "?"},
    {"no pair", {'x', 0x301}, {'x', 0x301}, "x?"},
    {"text", {'C', 'a', 'f', 'e', 0x301, '!'}, {'C', 'a', 'f', 0xE9, '!'}, "Caf" + bytes({0xE9}) + "!"},
};

TEST(EncodingsTest, ComposeUnitsAndUnitsToLatin1) {
  for (const ComposeCase& c : compose_cases) {
    SCOPED_TRACE(c.name);
    Units in = c.in;
    in.push_back(0);
    // Filled with a non-zero value, so the 0 found at composed[n] must have been written by the
    // call.
    Units composed(in.size() + 1, 0xEEEE);
    int64_t n = compose_units(in.data(), composed.data(), int64_t(composed.size()));
    EXPECT_EQ(n, int64_t(c.composed.size()));
    EXPECT_EQ(Units(composed.begin(), composed.begin() + n), c.composed);
    EXPECT_EQ(composed[n], 0);

    std::string latin1(in.size() + 1, '#');
    n = units_to_latin1(in.data(), latin1.data(), int64_t(latin1.size()));
    EXPECT_EQ(hex(latin1.substr(0, n)), hex(c.latin1));
    // The terminator is written but is not part of the returned count.
    EXPECT_EQ(latin1[n], '\0');
  }
}

TEST(EncodingsTest, UnitsToLatin1KeepsToTheBufferSize) {
  const Units in = {'a', 'e', 0x301, 'c', 'd', 0};
  struct Case {
    // The capacity including the terminator: 3 leaves room for two characters, 1 for the
    // terminator alone, and with 0 or less nothing is written.
    int64_t size;
    int64_t written;
    std::string out;  // the buffer afterwards, '#' untouched
  };
  const Case cases[] = {
      {-1, 0, "######"},
      {0, 0, "######"},
      {1, 0, bytes({0}) + "#####"},
      {3, 2, "a" + bytes({0xE9, 0}) + "###"},  // the composed pair is one character
      {6, 4, "a" + bytes({0xE9}) + "cd" + bytes({0}) + "#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string out(6, '#');
    EXPECT_EQ(units_to_latin1(in.data(), out.data(), c.size), c.written);
    EXPECT_EQ(hex(out), hex(c.out));
  }
  // The 'x' after the 0 must not appear; the input ends at its first zero unit.
  const Units empty = {0, 'x'};
  std::string out(3, '#');
  EXPECT_EQ(units_to_latin1(empty.data(), out.data(), 3), 0);
  EXPECT_EQ(hex(out), hex(bytes({0}) + "##"));
}

// Letters missing from the table, such as 0xC6, 0xD8 and 0xDF, have no canonical decomposition
// into a base and a mark.
TEST(EncodingsTest, EveryComposableLatin1LetterComposes) {
  struct Case {
    int latin1;
    char base;
    uint16_t mark;
  };
  // The canonical decompositions of U+00C0..U+00FF.
  const Case cases[] = {
      {0xC0, 'A', 0x0300}, {0xC1, 'A', 0x0301}, {0xC2, 'A', 0x0302}, {0xC3, 'A', 0x0303},
      {0xC4, 'A', 0x0308}, {0xC5, 'A', 0x030A}, {0xC7, 'C', 0x0327}, {0xC8, 'E', 0x0300},
      {0xC9, 'E', 0x0301}, {0xCA, 'E', 0x0302}, {0xCB, 'E', 0x0308}, {0xCC, 'I', 0x0300},
      {0xCD, 'I', 0x0301}, {0xCE, 'I', 0x0302}, {0xCF, 'I', 0x0308}, {0xD1, 'N', 0x0303},
      {0xD2, 'O', 0x0300}, {0xD3, 'O', 0x0301}, {0xD4, 'O', 0x0302}, {0xD5, 'O', 0x0303},
      {0xD6, 'O', 0x0308}, {0xD9, 'U', 0x0300}, {0xDA, 'U', 0x0301}, {0xDB, 'U', 0x0302},
      {0xDC, 'U', 0x0308}, {0xDD, 'Y', 0x0301}, {0xE0, 'a', 0x0300}, {0xE1, 'a', 0x0301},
      {0xE2, 'a', 0x0302}, {0xE3, 'a', 0x0303}, {0xE4, 'a', 0x0308}, {0xE5, 'a', 0x030A},
      {0xE7, 'c', 0x0327}, {0xE8, 'e', 0x0300}, {0xE9, 'e', 0x0301}, {0xEA, 'e', 0x0302},
      {0xEB, 'e', 0x0308}, {0xEC, 'i', 0x0300}, {0xED, 'i', 0x0301}, {0xEE, 'i', 0x0302},
      {0xEF, 'i', 0x0308}, {0xF1, 'n', 0x0303}, {0xF2, 'o', 0x0300}, {0xF3, 'o', 0x0301},
      {0xF4, 'o', 0x0302}, {0xF5, 'o', 0x0303}, {0xF6, 'o', 0x0308}, {0xF9, 'u', 0x0300},
      {0xFA, 'u', 0x0301}, {0xFB, 'u', 0x0302}, {0xFC, 'u', 0x0308}, {0xFD, 'y', 0x0301},
      {0xFF, 'y', 0x0308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latin1);
    char mark[4];
    // utf8_encode fills the buffer while the string's arguments are evaluated, so the bytes are in
    // place before the constructor copies them.
    std::string utf8 = std::string(1, c.base) + std::string(mark, utf8_encode(mark, c.mark));
    EXPECT_EQ(hex(UTF8_TO_LATIN1(utf8)), hex(bytes({c.latin1})));
  }
}

TEST(EncodingsTest, Utf8ToLatin1) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string latin1;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"ascii", "Hello", "Hello"},
      {"precomposed", bytes({0xC3, 0xA9}), bytes({0xE9})},
      {"e + combining acute", "e" + bytes({0xCC, 0x81}), bytes({0xE9})},
      {"A + macron", "A" + bytes({0xCC, 0x84}), "?"},
      {"euro", bytes({0xE2, 0x82, 0xAC}), "?"},
      {"emoji", "x" + bytes({0xF0, 0x9F, 0x98, 0x80}) + "y", "x?y"},
      {"stops at NUL", std::string("ab\0cd", 5), "ab"},
  };
  // Replacing a character by '?' is normal behaviour and must not be logged.
  ReportCapture capture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hex(UTF8_TO_LATIN1(c.utf8)), hex(c.latin1));
  }
  EXPECT_TRUE(capture.empty());
}

TEST(EncodingsTest, Utf8ToLatin1LogsMalformedTextAndKeepsIt) {
  const std::string bad[] = {"ab" + bytes({0x80}), "x" + bytes({0xC0, 0x80}), "ab" + bytes({0xE2, 0x82})};
  for (const std::string& text : bad) {
    SCOPED_TRACE(hex(text));
    ReportCapture capture;
    // Malformed text is handed back byte for byte, so the caller gets something to show and a
    // debug message says why it wasn't converted.
    EXPECT_EQ(UTF8_TO_LATIN1(text), text);
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_EQ(capture.reports()[0].level, errDebug);
    EXPECT_EQ(capture.reports()[0].message, "utf8_length(" + text + ") failed");
  }
}

TEST(EncodingsTest, Latin1ToUtf8RoundTripsEveryByte) {
  EXPECT_EQ(hex(LATIN1_TO_UTF8(bytes({0xE9}))), "C3 A9");
  EXPECT_EQ(LATIN1_TO_UTF8(""), "");
  std::string all;
  // Zero is left out because the conversion back stops at the first NUL.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  std::string utf8 = LATIN1_TO_UTF8(all);
  // 1 to 127 take one byte each and 128 to 255 take two, 383 in all.
  EXPECT_EQ(utf8.size(), 127u + 2 * 128u);
  EXPECT_EQ(utf8_length(utf8.c_str()), 255);
  EXPECT_EQ(UTF8_TO_LATIN1(utf8), all);
}

// Restores LC_CTYPE on exit.
class CtypeLocale {
 public:
  // Copies the current name into a string, because a later setlocale call may overwrite the buffer
  // it returned. The copy is made before the body changes the locale.
  explicit CtypeLocale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CtypeLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

TEST(EncodingsTest, Utf8ToMbsFollowsTheLocale) {
  const std::string e_acute = "caf" + bytes({0xC3, 0xA9});
  {
    // The inner block ends this guard, restoring the locale before the next one is set up.
    CtypeLocale c("C");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(UTF8_TO_MBS("plain"), "plain");
    EXPECT_EQ(UTF8_TO_MBS(e_acute), e_acute);  // not representable: unchanged
  }
  {
    CtypeLocale utf8("C.UTF-8");
    // Not every system has this locale. Skipping leaves the function, and the guard's destructor
    // still restores the old setting.
    if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ(UTF8_TO_MBS(e_acute), e_acute);
    // Above U+FFFF the decoded text holds '?'.
    EXPECT_EQ(UTF8_TO_MBS("a" + bytes({0xF0, 0x9F, 0x98, 0x80})), "a?");
    ReportCapture capture;
    const std::string bad = "a" + bytes({0xC0, 0x80});
    // As with Latin-1, malformed input comes back unchanged and one message is logged.
    EXPECT_EQ(UTF8_TO_MBS(bad), bad);
    EXPECT_EQ(capture.only(), "utf8_decode failed");
  }
}

// ---- gzip ------------------------------------------------------------------------

uint32_t crc32_of(const std::string& data) {
  // A bit-by-bit CRC-32 of the test's own, so checksums written by the compressor are compared
  // with a separate calculation.
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    // The mask is all ones when the low bit is set (0 - 1 wraps to 0xFFFFFFFF) and zero otherwise,
    // so the polynomial is applied just for set bits.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// One final stored deflate block of data (at most 65535 bytes).
std::string stored_deflate(const std::string& data) {
  const uint16_t len = uint16_t(data.size());
  // The byte 01 is the final-block bit with type 0, padded to a full byte. The length follows and
  // then its complement: 29 bytes of data give 1D 00 E2 FF.
  return bytes({0x01}) + le16(len) + le16(uint16_t(~len)) + data;
}

// A gzip member around deflate data: the header with its optional fields, then
// the CRC-32 and length of plain.
struct MemberParts {
  int flags = 0;
  std::string extra, name, comment;
};

MemberParts member_parts(int flags, std::string extra = "", std::string name = "", std::string comment = "") {
  return MemberParts{flags, std::move(extra), std::move(name), std::move(comment)};
}

// The format fixes the order extra, name, comment, header CRC. Fields are added according to the
// flags, not to whether their text is empty, so an empty extra field still writes its two-byte
// length.
std::string gzip_member(const MemberParts& ms, const std::string& deflated, const std::string& plain) {
  std::string m = bytes({0x1F, 0x8B, 0x08, ms.flags, 0x12, 0x34, 0x56, 0x78, 0x00, 0x03});
  if (ms.flags & 4) m += le16(uint16_t(ms.extra.size())) + ms.extra;
  if (ms.flags & 8) m += ms.name + '\0';
  if (ms.flags & 16) m += ms.comment + '\0';
  // Has to be the last header step: it is the low half of the CRC-32 over all header bytes before
  // it.
  if (ms.flags & 2) m += le32(crc32_of(m)).substr(0, 2);
  return m + deflated + le32(crc32_of(plain)) + le32(uint32_t(plain.size()));
}

std::string sample_data() {
  std::string s;
  uint32_t x = 12345;
  for (int i = 0; i < 50000; ++i) {
    x = x * 1103515245u + 12345u;
    // Every third byte is pseudo-random and the rest repeats a phrase, so the data has both parts
    // that compress and parts that don't. The seed is fixed, so it is the same on each run.
    s += (i % 3 == 0) ? char(x >> 24) : "the quick brown fox "[i % 20];
  }
  return s;
}

TEST(EncodingsTest, GzipCompressWritesOneMemberThatRoundTrips) {
  const std::string inputs[] = {"", "a", "hello hello hello hello", std::string(100000, 'z'), sample_data()};
  for (const std::string& in : inputs) {
    for (bool large : {false, true}) {
      SCOPED_TRACE(std::to_string(in.size()) + (large ? " large window" : " small window"));
      std::string gz;
      ASSERT_EQ(gzip_compress(in.data(), in.size(), &gz, large), 0);
      // 10 header bytes and 8 trailer bytes are the least a member can have.
      ASSERT_GE(gz.size(), 18u);
      // No flags and a zero time stamp, so the header doesn't vary from one run to the next.
      EXPECT_EQ(hex(gz.substr(0, 10)), "1F 8B 08 00 00 00 00 00 02 FF");
      EXPECT_EQ(hex(gz.substr(gz.size() - 8)), hex(le32(crc32_of(in)) + le32(uint32_t(in.size()))));
      // Decompression must replace the old content, not append to it.
      std::string out = "stale";
      ASSERT_EQ(gzip_decompress(gz.data(), gz.size(), &out), 0);
      // A plain comparison keeps a failure from printing up to 100000 bytes.
      EXPECT_TRUE(out == in);
    }
  }
  std::string big(100000, 'z');
  std::string gz;
  ASSERT_EQ(gzip_compress(big.data(), big.size(), &gz, true), 0);
  EXPECT_LT(gz.size(), 1000u);  // actually compressed
}

TEST(EncodingsTest, GzipDecompressSkipsOptionalHeaderFields) {
  const std::string plain = "gzip member payload";
  struct Case {
    const char* name;
    MemberParts parts;
  };
  const Case cases[] = {
      {"no flags", member_parts(0)},
      {"FTEXT", member_parts(1)},
      {"FHCRC", member_parts(2)},
      {"FEXTRA", member_parts(4, std::string("AB\x04\0data", 8))},
      {"FEXTRA empty", member_parts(4)},
      {"FNAME", member_parts(8, "", "payload.txt")},
      {"FCOMMENT", member_parts(16, "", "", "a comment")},
      {"all", member_parts(1 | 2 | 4 | 8 | 16, std::string("xy\x02\0zz", 6), "name", "comment")},
  };
  std::string gz;
  ASSERT_EQ(gzip_compress(plain.data(), plain.size(), &gz, false), 0);
  // The compressor writes no optional fields, so cutting 10 bytes in front and 8 behind leaves its
  // bare deflate data. The stored block is the second kind of body tried behind each header.
  const std::string deflates[] = {gz.substr(10, gz.size() - 18), stored_deflate(plain)};
  for (const std::string& deflated : deflates) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::string gz_member = gzip_member(c.parts, deflated, plain);
      std::string out;
      EXPECT_EQ(gzip_decompress(gz_member.data(), gz_member.size(), &out), 0);
      EXPECT_EQ(out, plain);
    }
  }
}

TEST(EncodingsTest, GzipDecompressRejectsDamagedMembers) {
  // 29 bytes, kept in a stored block so that the payload stays readable inside the member.
  const std::string plain = "some text that will be stored";
  const std::string good = gzip_member(member_parts(8, "", "file"), stored_deflate(plain), plain);
  struct Case {
    const char* name;
    std::string member;
    // -2 stands for a corrupt or short member and -3 for a method or flag that isn't supported.
    int result;
  };
  // flipped takes a mask: 8 ^ 7 turns method 8 into 7, and 8 ^ 128 clears the name flag while
  // setting bit 7. The last four rows let a header field run into the final 8 bytes, which belong
  // to the trailer. In the FHCRC row, 19 bytes put the trailer at offset 11, but the header CRC
  // needs offsets 10 and 11.
  const Case cases[] = {
      {"bad CRC", flipped(good, good.size() - 8, 1), -2},
      {"bad magic", flipped(good, 1, 0x8B ^ 0x8C), -2},
      {"too short", truncated(good, good.size() - 17), -2},
      {"method 7", flipped(good, 2, 8 ^ 7), -3},
      {"flag bit 5", flipped(good, 3, 32), -3},
      {"flag bit 7", flipped(good, 3, 8 ^ 128), -3},
      {"name without end", gzip_member(member_parts(8, "", std::string(40, 'n')), "", "").substr(0, 40) +
                               std::string(8, '\0'), -2},
      {"extra reaches the trailer", gzip_member(member_parts(4, std::string(20, 'x')), "", "").substr(0, 12) +
                                        std::string(20, 'x'), -2},
      {"extra reaches the trailer, then a name",
       gzip_member(member_parts(4 | 8, std::string(20, 'x')), "", "").substr(0, 12) + std::string(20, 'x'), -2},
      {"FHCRC in the trailer", gzip_member(member_parts(2), "", "").substr(0, 10) + std::string(9, '\0'), -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An exact-size copy, so a read past the end shows under the sanitizers.
    std::unique_ptr<char[]> member(new char[c.member.size()]);
    std::memcpy(member.get(), c.member.data(), c.member.size());
    std::string out = "stale";
    EXPECT_EQ(gzip_decompress(member.get(), c.member.size(), &out), c.result);
    // A failed call must clear the output, so that old data isn't taken for a result.
    EXPECT_EQ(out, "");
  }
}

TEST(EncodingsTest, GzipDecompressDoesNotCheckTheStoredLength) {
  // Members whose writer stored a wrong length stay readable: the CRC decides.
  const std::string plain = "some text that will be stored";
  const std::string good = gzip_member(member_parts(0), stored_deflate(plain), plain);
  for (uint32_t length : {uint32_t(plain.size() + 1), uint32_t(0), uint32_t(0xFFFFFFFF)}) {
    SCOPED_TRACE(length);
    // The last four bytes of a member hold the length; the CRC just before them is left intact.
    const std::string member = patched_le32(good, good.size() - 4, length);
    std::string out;
    EXPECT_EQ(gzip_decompress(member.data(), member.size(), &out), 0);
    EXPECT_EQ(out, plain);
  }
}

TEST(EncodingsTest, GzipDecompressOfTruncatedMembersFails) {
  const std::string plain = sample_data();
  std::string gz;
  ASSERT_EQ(gzip_compress(plain.data(), plain.size(), &gz, true), 0);
  // Cuts of 1 to 8 bytes damage the trailer, 9 reaches the deflate data, and the last one leaves
  // 11 bytes, less than the minimum of 18.
  for (size_t cut : {size_t(1), size_t(4), size_t(8), size_t(9), size_t(100), gz.size() / 2, gz.size() - 11}) {
    SCOPED_TRACE(cut);
    // An exact-size copy, so a read past the end shows under the sanitizers.
    size_t len = gz.size() - cut;
    std::unique_ptr<char[]> member(new char[len]);
    std::memcpy(member.get(), gz.data(), len);
    std::string out = "stale";
    // Which error comes back depends on where the cut falls, so any non-zero result is accepted.
    EXPECT_NE(gzip_decompress(member.get(), len, &out), 0);
    EXPECT_EQ(out, "");
  }
}

TEST(EncodingsTest, GzipReportsInflateErrorsAndBadParameters) {
  const std::string plain = "abc";
  // A deflate block of reserved type 3.
  std::string member = gzip_member(member_parts(0), bytes({0x07, 0x00}), plain);
  std::string out;
  int err = gzip_decompress(member.data(), member.size(), &out);
  // Positive codes come from the inflate step, negative ones from the checks around it.
  // gzip_error_text has to handle both.
  EXPECT_GT(err, 0);
  EXPECT_STRNE(gzip_error_text(err), "");
  EXPECT_STRNE(gzip_error_text(err), gzip_error_text(-2));

  EXPECT_EQ(gzip_compress(nullptr, 3, &out, false), -1);
  EXPECT_EQ(gzip_compress("abc", 3, nullptr, false), -1);
  // The length is above the 18-byte minimum, so this is refused for its null pointer and not as
  // too short.
  EXPECT_EQ(gzip_decompress(nullptr, 30, &out), -1);
  EXPECT_EQ(gzip_decompress(member.data(), member.size(), nullptr), -1);

  EXPECT_STREQ(gzip_error_text(-1), "bad function parameter");
  EXPECT_STREQ(gzip_error_text(-2), ".gz corrupt/too short");
  EXPECT_STREQ(gzip_error_text(-3), "unsupport compression or flags");
}

// Deflate bits, least significant first; Huffman codes go most significant first.
class BitWriter {
 public:
  // Low bit first: value 1 with count 2 is written as 1, then 0.
  void bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bit((value >> i) & 1);
  }
  // High bit first: the 8-bit code 0xC5 starts with its two set top bits.
  void code(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1);
  }
  std::string done() { return out_; }

 private:
  // used_ is the next free bit position in the last byte. At 0 a fresh zero byte is appended
  // first, so unused bits at the end of the stream are already 0.
  void bit(uint32_t b) {
    if (used_ == 0) out_ += '\0';
    out_.back() = static_cast<char>(out_.back() | (b << used_));
    used_ = (used_ + 1) & 7;
  }
  std::string out_;
  int used_ = 0;
};

TEST(EncodingsTest, GzipDecompressStopsAtTheOutputCap) {
  // A fixed-Huffman block: 'a', then length-258 copies at distance 1 until the
  // output passes the cap. About 1.6 MB of input.
  BitWriter w;
  w.bits(1, 1);                 // final block
  w.bits(1, 2);                 // fixed Huffman codes
  // Literals 0 to 143 have 8-bit codes starting at 0x30, so 'a' (97) becomes 0x91.
  w.code(0x30 + 'a', 8);        // literal 'a'
  // The division drops a remainder of less than 258, so one more copy would already pass the cap;
  // the second is margin.
  size_t copies = kGzipMaxOutput / 258 + 2;
  for (size_t i = 0; i < copies; ++i) {
    // Length symbols from 280 up have 8-bit codes starting at 0xC0. Symbol 285 means 258 bytes and
    // takes no extra bits.
    w.code(0xC0 + (285 - 280), 8);  // length 258
    // Distance 1 repeats the byte just written, so 13 bits of input add 258 more 'a's.
    w.code(0, 5);                   // distance 1
  }
  w.code(0, 7);                 // end of block
  // The trailer describes an empty text and so doesn't match, but the cap is hit before that could
  // matter: the result is 109, not -2.
  std::string member = gzip_member(member_parts(0), w.done(), "");
  std::string out;
  int err = gzip_decompress(member.data(), member.size(), &out);
  EXPECT_EQ(err, 109);  // LodePNG: larger than max_output_size
  EXPECT_EQ(out, "");
}

// ---- C-string glue -------------------------------------------------------------

TEST(EncodingsTest, CStringGlue) {
  std::string s = "old";
  assign_cstring(s, "new text");
  EXPECT_EQ(s, "new text");
  // A null source empties the string and doesn't leave the old text.
  assign_cstring(s, nullptr);
  EXPECT_EQ(s, "");

  struct Case {
    const char* path;
    const char* tail;
  };
  // Both slash kinds separate, and the last of either decides: in the mixed path that is a
  // backslash. A path ending in a separator has an empty tail.
  const Case cases[] = {
      {"file.txt", "file.txt"}, {"dir/file.txt", "file.txt"}, {"a\\b/c\\file", "file"},
      {"dir/", ""},             {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_STREQ(path_tail(c.path), c.tail);
  }
}

}  // namespace

/*
 * Converts text between UTF-8, 16-bit units, Latin-1 and the locale's multibyte encoding, and does
 * base64, SHA-1 and gzip work on byte buffers. UTF-8 decoding runs through one state machine step:
 * a first pass validates and counts, a second fills the unit array, and the Latin-1 path then
 * composes accents from those units. SHA-1 keeps its progress in a context the caller owns and
 * needs init, any number of updates, then final. The gzip functions put their own header and
 * trailer around LodePNG's raw deflate data. No mutable state is kept here between calls.
 */
#include "util/encodings.h"

#include "util/report.h"

#include <lodepng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>

namespace {

// ---- UTF-8 DFA ------------------------------------------------------------------
// The well-known table-driven UTF-8 decoder: bytes 0-255 map to a character class,
// then (state + class) indexes the transition table. States are multiples of 12.
constexpr uint32_t UTF8_ACCEPT = 0;
// The reject state leads only back to itself, so a decode that has failed stays failed until the
// caller resets the state to UTF8_ACCEPT.
constexpr uint32_t UTF8_REJECT = 12;

constexpr uint8_t utf8d[] = {
    // byte -> character class
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    8, 8, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    10, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 11, 6, 6, 6, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    // (state + class) -> state
    0, 12, 24, 36, 60, 96, 84, 12, 12, 12, 48, 72, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 0, 12, 12, 12, 12, 12, 0, 12, 0, 12, 12, 12, 24, 12, 12, 12, 12, 12, 24, 12, 24, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 24, 12, 12, 12, 12, 12, 24, 12, 12, 12, 12, 12, 12, 12, 24, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 36, 12, 36, 12, 12, 12, 36, 12, 12, 12, 12, 12, 36, 12, 36, 12, 12,
    12, 36, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
};

// Feeds one byte to the decoder; *codep is a finished code point only when the returned state is
// UTF8_ACCEPT. A lead byte keeps its payload bits through a mask shifted by its class, and each
// later byte adds six bits. For C3 A9, C3 has class 2 and leaves 0x3F & 0xC3 = 3, then A9 gives 3
// << 6 | 0x29 = 0xE9.
inline uint32_t utf8_step(uint32_t* state, uint32_t* codep, uint8_t byte) {
  uint32_t type = utf8d[byte];
  *codep = (*state != UTF8_ACCEPT) ? (byte & 0x3Fu) | (*codep << 6) : (0xFFu >> type) & byte;
  *state = utf8d[256 + *state + type];
  return *state;
}

inline bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// ---- Composition table -------------------------------------------------------
struct Composition {
  int16_t base, mark, composed;
};

// Must stay sorted by base, then by mark, because compose_pair finds entries by binary search.
constexpr Composition composition_table[] = {
#include "util/composition_table.inc"
};

// The composed code point of (base, mark), or -1.
int32_t compose_pair(uint16_t base, uint16_t mark) {
  const Composition* begin = std::begin(composition_table);
  const Composition* end = std::end(composition_table);
  // The key is a pair of 32-bit values, so units above 0x7FFF compare as large positive numbers
  // and match no entry, whose fields are signed 16-bit.
  const Composition* it = std::lower_bound(begin, end, std::pair<int32_t, int32_t>(base, mark),
                                           [](const Composition& c, std::pair<int32_t, int32_t> key) {
                                             return c.base != key.first ? c.base < key.first
                                                                        : c.mark < key.second;
                                           });
  if (it != end && it->base == base && it->mark == mark) return it->composed;
  return -1;
}

// Shared walk of units_to_latin1 and compose_units; put(i, cp) stores one result.
template <typename Put>
int64_t compose_walk(const uint16_t* units, int64_t size, Put put) {
  if (size <= 0) return 0;
  int64_t written = 0;
  size_t i = 0;
  // size counts the terminator, so one slot is held back for it; with size 1 only the 0 is stored.
  // Every step consumes one or two units and stores one, so the output is never longer than the
  // input.
  while (written < size - 1 && units[i] != 0) {
    int32_t cp = compose_pair(units[i], units[i + 1]);  // units[i + 1] is at worst the 0
    if (cp >= 0) {
      // Both units of the pair are consumed and the result isn't tried again with the next unit,
      // so a base followed by two marks composes with the first mark only.
      i += 2;
    } else {
      cp = units[i];
      i += 1;
    }
    put(written++, static_cast<uint32_t>(cp));
  }
  put(written, 0);
  return written;
}

// ---- base64 ------------------------------------------------------------------
constexpr char b64chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value 0-63 of an alphabet byte, else -1.
int b64value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Encoded size plus terminator, or 0 when it doesn't fit in size_t.
size_t b64_encoded_alloc_size(size_t inlen) {
  // Rounds up without computing inlen + 2, which could wrap. For 4 input bytes this gives 1 + 1 =
  // 2 groups, so 9 bytes with the terminator. Even empty input needs 1 byte, which leaves 0 free
  // to mean overflow.
  size_t groups = inlen / 3 + (inlen % 3 != 0);
  if (groups > (SIZE_MAX - 1) / 4) return 0;
  return groups * 4 + 1;
}

// ---- SHA-1 --------------------------------------------------------------------
inline uint32_t rol(uint32_t v, int bits) { return (v << bits) | (v >> (32 - bits)); }

// ---- gzip ---------------------------------------------------------------------
constexpr unsigned char gzip_header[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xFF};
// Bits of the header's flag byte. The fields they announce follow the fixed header in the order
// FEXTRA, FNAME, FCOMMENT, FHCRC, which isn't the order of the bit values.
constexpr unsigned FHCRC = 2, FEXTRA = 4, FNAME = 8, FCOMMENT = 16;

void put_le32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Builds the value from single bytes, so it depends on neither the host's byte order nor the
// alignment of p.
uint32_t get_le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// ---- UTF-8 ----------------------------------------------------------------------

int64_t utf8_length(const char* text) {
  if (!text) return 0;
  uint32_t state = UTF8_ACCEPT, cp = 0;
  int64_t count = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (utf8_step(&state, &cp, *p) == UTF8_ACCEPT) {
      ++count;
    } else if (state == UTF8_REJECT) {
      // The offset of 2 keeps a rejection at the very first byte (-2) apart from a truncated tail
      // (-1). Text with two good characters before the bad byte gives -4.
      return -count - 2;
    }
  }
  return state == UTF8_ACCEPT ? count : -1;
}

std::optional<std::vector<uint16_t>> utf8_decode(const char* text, int64_t* count) {
  if (count) *count = 0;
  // Validating first means the loop below needs no reject handling and the reserved size is exact:
  // one unit per code point plus the terminator.
  int64_t n = utf8_length(text);
  if (n < 0) return std::nullopt;
  std::vector<uint16_t> units;
  units.reserve(static_cast<size_t>(n) + 1);
  if (text) {
    uint32_t state = UTF8_ACCEPT, cp = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
      if (utf8_step(&state, &cp, *p) == UTF8_ACCEPT) units.push_back(cp > 0xFFFF ? 63 : uint16_t(cp));
    }
  }
  units.push_back(0);
  if (count) *count = n;
  return units;
}

// The lead byte marks the length and the remaining bits go out in groups of six, highest first.
// U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, so E2 82 AC. Only the
// bytes counted in the result are touched, which LATIN1_TO_UTF8 relies on for its tight buffer.
int utf8_encode(char* out, uint32_t cp) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  if (cp < 0x110000) {
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
  }
  return 0;
}

// The limits must match those in utf8_encode, or a buffer sized with this would not fit what that
// writes.
int utf8_encoded_length(uint32_t cp) {
  if (cp < 0x80) return 1;
  if (cp < 0x800) return 2;
  if (cp < 0x10000) return 3;
  if (cp < 0x110000) return 4;
  return 0;
}

// Both of these size a multi-byte sequence from the bytes after it, not from its
// lead byte: 2 bytes unless the third is a continuation byte, then 4 when the
// fourth is one too, else 3.
size_t utf8_count_chars(const char* bytes, size_t len) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
  size_t count = 0, i = 0;
  while (i < len) {
    size_t step = 1;
    if (s[i] >= 0x80) {
      // The bounds tests come first so that no byte at or past len is read. For E2 82 AC with len
      // 3, the third byte is a continuation byte and there is no fourth, so the step is 3.
      if (i + 2 >= len || !is_continuation(s[i + 2])) step = 2;
      else if (i + 3 < len && is_continuation(s[i + 3])) step = 4;
      else step = 3;
    }
    ++count;
    // Clamping keeps i from passing len when the last sequence is cut off; that sequence has
    // already been counted once.
    i += std::min(step, len - i);
  }
  return count;
}

size_t utf8_offset(const char* text, size_t n) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  // The look-ahead never passes the terminator: s[i + 2] is read only when s[i + 1] isn't 0, and
  // s[i + 3] only when s[i + 2] is a continuation byte, hence not 0 either.
  for (size_t k = 0; k < n && s[i]; ++k) {
    if (s[i] < 0x80 || s[i + 1] == 0) i += 1;  // a truncated tail stops at the terminator
    else if (!is_continuation(s[i + 2])) i += 2;
    else if (is_continuation(s[i + 3])) i += 4;
    else i += 3;
  }
  return i;
}

// The count alone sets the end, so a 0 unit becomes a 0 byte in the result instead of stopping it.
// Units can't exceed 0xFFFF, so each yields at least one byte.
std::string units_to_utf8(const uint16_t* units, size_t count) {
  std::string out;
  out.reserve(count);
  char buf[4];
  for (size_t i = 0; i < count; ++i) out.append(buf, utf8_encode(buf, units[i]));
  return out;
}

// The 255 limit applies after composition, so a base and mark that compose to a Latin-1 character
// survive, while a mark left alone above 255 turns into '?'.
int64_t units_to_latin1(const uint16_t* units, char* out, int64_t size) {
  return compose_walk(units, size, [out](int64_t i, uint32_t cp) {
    out[i] = static_cast<char>(cp <= 255 ? cp : 63);
  });
}

int64_t compose_units(const uint16_t* units, uint16_t* out, int64_t size) {
  return compose_walk(units, size, [out](int64_t i, uint32_t cp) { out[i] = static_cast<uint16_t>(cp); });
}

// Conversion works on the C string, so valid text is cut at an embedded 0 byte.
std::string UTF8_TO_LATIN1(const std::string& text) {
  if (text.empty()) return std::string();
  int64_t n = utf8_length(text.c_str());
  if (n < 0) {
    report_error(errDebug, nullptr, 0, "utf8_length(%s) failed", text.c_str());
    return text;
  }
  std::optional<std::vector<uint16_t>> units = utf8_decode(text.c_str());
  if (!units) return "[CORRUPTED]";
  std::string out(static_cast<size_t>(n) + 1, '\0');
  // n + 1 is enough room because composing can only shorten the text. The returned count leaves
  // out the terminator, so the resize drops it together with any slack from composed pairs.
  int64_t written = units_to_latin1(units->data(), out.data(), n + 1);
  out.resize(static_cast<size_t>(written));
  return out;
}

std::string LATIN1_TO_UTF8(const std::string& text) {
  // Two bytes per character is the worst case, as no byte value reaches the three-byte range: 0xE9
  // becomes C3 A9.
  std::string out(text.size() * 2, '\0');
  size_t pos = 0;
  for (unsigned char c : text) pos += utf8_encode(&out[pos], c);
  out.resize(pos);
  return out;
}

std::string UTF8_TO_MBS(const std::string& text) {
  std::optional<std::vector<uint16_t>> units = utf8_decode(text.c_str());
  if (!units) {
    report_error(errDebug, nullptr, 0, "utf8_decode failed");
    return text;
  }
  // The last unit is the terminator that utf8_decode adds, so it is left out of the wide string.
  std::wstring wide(units->begin(), units->end() - 1);
  // A null destination only measures the result, without its terminator. The second call is given
  // len + 1 so the terminator fits, and the resize then removes it. Either call reports a
  // character the locale can't represent as size_t(-1).
  size_t len = std::wcstombs(nullptr, wide.c_str(), 0);
  if (len == static_cast<size_t>(-1)) return text;
  std::string out(len + 1, '\0');
  if (std::wcstombs(out.data(), wide.c_str(), len + 1) == static_cast<size_t>(-1)) return text;
  out.resize(len);
  return out;
}

// ---- base64 ----------------------------------------------------------------------

void base64_encode(const char* in, size_t inlen, char* out, size_t outlen) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(in);
  // Returns false once the buffer is full, and the encoder then leaves at once, so output that
  // fills the buffer exactly or is cut short carries no terminator.
  auto emit = [&](char c) {
    if (outlen == 0) return false;
    *out++ = c;
    --outlen;
    return true;
  };
  while (inlen) {
    // Missing input bytes count as 0, and inlen decides where '=' goes. The single byte 4D gives
    // 4D >> 2 = 19 'T', then its low two bits shifted up, 16 'Q', then two pads: "TQ==".
    unsigned b0 = s[0], b1 = inlen > 1 ? s[1] : 0, b2 = inlen > 2 ? s[2] : 0;
    if (!emit(b64chars[b0 >> 2])) return;
    if (!emit(b64chars[((b0 << 4) | (b1 >> 4)) & 0x3F])) return;
    if (!emit(inlen > 1 ? b64chars[((b1 << 2) | (b2 >> 6)) & 0x3F] : '=')) return;
    if (!emit(inlen > 2 ? b64chars[b2 & 0x3F] : '=')) return;
    size_t used = std::min<size_t>(inlen, 3);
    s += used;
    inlen -= used;
  }
  if (outlen) *out = '\0';
}

std::optional<std::string> base64_encode_alloc(const char* in, size_t inlen) {
  size_t size = b64_encoded_alloc_size(inlen);
  if (size == 0) return std::nullopt;
  std::string out;
  try {
    out.resize(size);
  } catch (const std::exception&) {  // bad_alloc or length_error: report as no buffer
    return std::nullopt;
  }
  base64_encode(in, inlen, out.data(), size);
  // The size included the terminator that base64_encode writes; the string itself must not contain
  // it.
  out.resize(size - 1);
  return out;
}

bool base64_decode(const char* in, size_t inlen, char* out, size_t* outlen) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(in);
  size_t room = *outlen, written = 0;
  // Bytes beyond the room are dropped without changing the result, which speaks only for the
  // validity of the text. The caller has to provide a large enough buffer, as base64_decode_alloc
  // does.
  auto put = [&](unsigned v) {
    if (written < room) out[written++] = static_cast<char>(v & 0xFF);
  };
  bool ok = true;
  size_t i = 0;
  for (; i + 4 <= inlen; i += 4) {
    int a = b64value(s[i]), b = b64value(s[i + 1]);
    if (a < 0 || b < 0) {
      ok = false;
      break;
    }
    // Padding is accepted only in the group that ends the text, so "TQ==" followed by more
    // characters fails.
    bool last = i + 4 == inlen;
    int c = b64value(s[i + 2]), d = b64value(s[i + 3]);
    if (c < 0) {
      // Only "xx==" ends the text.
      ok = last && s[i + 2] == '=' && s[i + 3] == '=';
      if (ok) put(unsigned(a) << 2 | unsigned(b) >> 4);
      break;
    }
    // With one '=' the three characters carry 18 bits, from which two bytes are taken.
    if (d < 0) {
      ok = last && s[i + 3] == '=';
      if (ok) {
        put(unsigned(a) << 2 | unsigned(b) >> 4);
        put(unsigned(b) << 4 | unsigned(c) >> 2);
      }
      break;
    }
    put(unsigned(a) << 2 | unsigned(b) >> 4);
    put(unsigned(b) << 4 | unsigned(c) >> 2);
    put(unsigned(c) << 6 | unsigned(d));
  }
  // One to three characters left after the last full group make the text invalid, though the bytes
  // of the full groups are already written and counted.
  if (ok && inlen % 4 != 0) ok = false;
  *outlen = written;
  return ok;
}

bool base64_decode_alloc(const char* in, size_t inlen, std::optional<std::string>& out) {
  out.reset();
  // Dividing first avoids overflow, and three bytes per whole group covers all that base64_decode
  // can write. The extra 2 keep the buffer non-empty for empty text, which decodes to an empty
  // string rather than nullopt.
  size_t size = inlen / 4 * 3 + 2;
  std::string buf;
  try {
    buf.resize(size);
  } catch (const std::exception&) {  // no buffer: the caller sees true with nothing
    return true;
  }
  size_t len = size;
  if (!base64_decode(in, inlen, buf.data(), &len)) return false;
  buf.resize(len);
  out = std::move(buf);
  return true;
}

bool base64_char_valid(unsigned char c) { return b64value(c) >= 0; }

// ---- SHA-1 -------------------------------------------------------------------------

void sha1_init(Sha1Context* ctx) {
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xEFCDAB89;
  ctx->state[2] = 0x98BADCFE;
  ctx->state[3] = 0x10325476;
  ctx->state[4] = 0xC3D2E1F0;
  ctx->count[0] = ctx->count[1] = 0;
  std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

// Works only on the chaining words; the bit count and the buffer are left to sha1_update. All sums
// wrap modulo 2^32, as the algorithm requires.
void sha1_transform(uint32_t state[5], const uint8_t block[64]) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    // SHA-1 reads its words big-endian, so they are assembled byte by byte whatever the host's
    // order.
    w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 |
           uint32_t(block[4 * i + 2]) << 8 | uint32_t(block[4 * i + 3]);
  }
  // Each further word mixes four earlier ones, so the schedule has to be filled in ascending
  // order.
  for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    uint32_t t = rol(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = rol(b, 30);
    b = a;
    a = t;
  }
  // Adding to the previous words, rather than replacing them, chains this block to the ones before
  // it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

void sha1_update(Sha1Context* ctx, const void* data, size_t len) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Bytes already waiting in the buffer, taken from the old bit count, so this must come before
  // the count is advanced. After 70 bytes the count is 560 bits, and 560 >> 3 & 63 = 6.
  size_t fill = (ctx->count[0] >> 3) & 63;
  // Bit length in 64 bits: len * 8 split over the halves, with carry.
  uint64_t bits = (uint64_t(ctx->count[1]) << 32 | ctx->count[0]) + uint64_t(len) * 8;
  ctx->count[0] = uint32_t(bits);
  ctx->count[1] = uint32_t(bits >> 32);
  if (fill) {
    // Tops up the waiting block first, since blocks must be hashed in message order. If it still
    // isn't full, the data is used up and waits for the next call.
    size_t take = std::min(len, 64 - fill);
    std::memcpy(ctx->buffer + fill, p, take);
    fill += take;
    p += take;
    len -= take;
    if (fill < 64) return;
    sha1_transform(ctx->state, ctx->buffer);
  }
  // Whole blocks are hashed straight from the caller's memory. The buffer holds nothing pending by
  // now, so the rest is stored from its start.
  for (; len >= 64; p += 64, len -= 64) sha1_transform(ctx->state, p);
  if (len) std::memcpy(ctx->buffer, p, len);
}

void sha1_final(uint8_t digest[20], Sha1Context* ctx) {
  uint8_t length[8];
  // The message length is saved big-endian before padding, because the sha1_update calls below
  // advance the count as well.
  for (int i = 0; i < 4; ++i) {
    length[i] = uint8_t(ctx->count[1] >> (24 - 8 * i));
    length[4 + i] = uint8_t(ctx->count[0] >> (24 - 8 * i));
  }
  static const uint8_t pad[64] = {0x80};
  size_t fill = (ctx->count[0] >> 3) & 63;
  // Pads to 56 bytes modulo 64, leaving 8 for the length. With 3 bytes waiting it adds 53; with 60
  // there is no room left, so it adds 60 and ends in a second block. The amount is always 1 to 64,
  // so the pad array suffices and its 0x80 byte always goes in.
  sha1_update(ctx, pad, fill < 56 ? 56 - fill : 120 - fill);
  sha1_update(ctx, length, 8);
  for (int i = 0; i < 20; ++i) digest[i] = uint8_t(ctx->state[i / 4] >> (24 - 8 * (i % 4)));
  std::memset(ctx, 0, sizeof *ctx);
}

void sha1_buffer(uint8_t digest[20], const void* data, size_t len) {
  Sha1Context ctx;
  sha1_init(&ctx);
  sha1_update(&ctx, data, len);
  sha1_final(digest, &ctx);
}

int64_t sha1_buffer64(const void* data, size_t len) {
  uint8_t digest[20];
  sha1_buffer(digest, data, len);
  uint64_t v = 0;
  // Shifting is done unsigned; the final cast can give a negative number when the first digest
  // byte is 0x80 or more.
  for (int i = 0; i < 8; ++i) v = v << 8 | digest[i];
  return static_cast<int64_t>(v);
}

std::string SHA1_TO_STRING(const uint8_t digest[20]) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(40);
  for (int i = 0; i < 20; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// ---- gzip ---------------------------------------------------------------------------

int gzip_compress(const void* data, size_t length, std::string* out, bool large_window) {
  // The output is emptied before the input is read, so data must not point into *out. Empty input
  // still needs a non-null pointer and yields a complete member.
  if (!out) return -1;
  out->clear();
  if (!data) return -1;

  LodePNGCompressSettings settings;
  lodepng_compress_settings_init(&settings);
  settings.btype = 2;
  settings.use_lz77 = 1;
  // LodePNG requires a power of two no larger than 32768 here.
  settings.windowsize = large_window ? 32768 : 16384;
  settings.minmatch = 3;
  settings.nicematch = 128;
  settings.lazymatching = 1;

  unsigned char* deflated = nullptr;
  size_t deflated_size = 0;
  unsigned err = lodepng_deflate(&deflated, &deflated_size, static_cast<const unsigned char*>(data),
                                 length, &settings);
  // LodePNG hands over a malloc'd buffer that the caller owns, so it is freed on this path as well
  // as after the copy below.
  if (err) {
    std::free(deflated);
    return static_cast<int>(err);
  }
  out->reserve(sizeof gzip_header + deflated_size + 8);
  out->assign(reinterpret_cast<const char*>(gzip_header), sizeof gzip_header);
  out->append(reinterpret_cast<const char*>(deflated), deflated_size);
  std::free(deflated);
  // Checksum and length describe the uncompressed data, not the deflate stream.
  put_le32(*out, lodepng_crc32(static_cast<const unsigned char*>(data), length));
  put_le32(*out, static_cast<uint32_t>(length));
  return 0;
}

int gzip_decompress(const void* data, size_t length, std::string* out) {
  if (!out) return -1;
  out->clear();
  if (!data) return -1;
  const unsigned char* s = static_cast<const unsigned char*>(data);
  // The 10-byte header and 8-byte trailer already take 18 bytes, so this check also covers the
  // fixed reads up to s[11] below.
  if (length <= 17 || s[0] != 0x1F || s[1] != 0x8B) return -2;
  unsigned flags = s[3];
  if (s[2] != 8 || flags >= 32) return -3;

  // Optional fields lie in [10, end); the last 8 bytes are the trailer.
  const size_t end = length - 8;
  size_t pos = 10;
  if (flags & FEXTRA) {
    size_t xlen = size_t(s[10]) | size_t(s[11]) << 8;
    pos += 2 + xlen;
    // Needed before the searches below: with pos past end, the unsigned end - pos would wrap to a
    // huge length.
    if (pos > end) return -2;
  }
  // The name comes before the comment in the header. Each is skipped through its 0 byte, which
  // must lie ahead of the trailer, so pos stays at or below end.
  for (unsigned field : {FNAME, FCOMMENT}) {
    if (!(flags & field)) continue;
    const void* nul = std::memchr(s + pos, 0, end - pos);
    if (!nul) return -2;
    pos = static_cast<size_t>(static_cast<const unsigned char*>(nul) - s) + 1;
  }
  if (flags & FHCRC) pos += 2;  // skipped, not checked
  // Skipping the two header CRC bytes can carry pos past end, which would make the length passed
  // to inflate wrap.
  if (pos > end) return -2;

  LodePNGDecompressSettings settings;
  lodepng_decompress_settings_init(&settings);
  settings.max_output_size = kGzipMaxOutput;
  unsigned char* inflated = nullptr;
  size_t inflated_size = 0;
  unsigned err = lodepng_inflate(&inflated, &inflated_size, s + pos, end - pos, &settings);
  if (err) {
    std::free(inflated);
    return static_cast<int>(err);
  }
  // The stored length is not checked: members written with a wrong one stay
  // readable when their CRC is right.
  bool crc_ok = lodepng_crc32(inflated, inflated_size) == get_le32(s + end);
  // An empty member is a success with out left empty; the size test avoids building a string from
  // a pointer that may be null.
  if (crc_ok && inflated_size) out->assign(reinterpret_cast<const char*>(inflated), inflated_size);
  std::free(inflated);
  return crc_ok ? 0 : -2;
}

// The negative codes are this code's own and can't clash with LodePNG's positive ones; 0 also goes
// to LodePNG's table. The text is static and must not be freed.
const char* gzip_error_text(int code) {
  switch (code) {
    case -3: return "unsupport compression or flags";
    case -2: return ".gz corrupt/too short";
    case -1: return "bad function parameter";
    default: return lodepng_error_text(static_cast<unsigned>(code));
  }
}

// ---- C-string glue -------------------------------------------------------------------

void assign_cstring(std::string& s, const char* cstr) {
  if (cstr) s.assign(cstr, std::strlen(cstr));
  else s.clear();
}

// The result points into path and lives only as long as it does. Both separators count, so
// "a/b\c.txt" gives "c.txt", and a path ending in a separator gives an empty string; null comes
// back as null.
const char* path_tail(const char* path) {
  if (!path) return path;
  const char* tail = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') tail = p + 1;
  }
  return tail;
}

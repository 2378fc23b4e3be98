// Text encodings at the edges of the engine (UTF-8 <-> the 8-bit Latin-1 text the
// engine keeps, with composition of combining accents), base64, SHA-1, and gzip
// members over LodePNG's deflate/inflate; plus a little C-string glue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ---- UTF-8 and 16-bit units -------------------------------------------------
// A "unit array" holds unsigned 16-bit code points ended by a 0 unit; code points
// above U+FFFF are not representable.

// Decodes zero-terminated, well-formed UTF-8 (null counts as empty). The result
// holds count units followed by the terminating 0; each code point above U+FFFF
// becomes '?' (63). nullopt when the text is not well-formed (overlong forms,
// surrogates, > U+10FFFF, stray continuation bytes, a truncated tail).
std::optional<std::vector<uint16_t>> utf8_decode(const char* text, int64_t* count = nullptr);

// Code points in zero-terminated UTF-8; 0 for null or empty. When not well-formed:
// -(code points before the rejected byte) - 2, or -1 when the text ends inside
// a sequence.
int64_t utf8_length(const char* text);

// Writes code point cp as 1-4 bytes to out (room for 4 needed) and returns the
// count; 0 and nothing written above U+10FFFF. Surrogates are encoded as given.
int utf8_encode(char* out, uint32_t cp);
// Bytes utf8_encode needs for cp; 0 above U+10FFFF.
int utf8_encoded_length(uint32_t cp);

// Code points in the first len bytes of well-formed UTF-8. A sequence that would
// run past len counts as one code point and ends the count.
size_t utf8_count_chars(const char* bytes, size_t len);
// Byte offset just past the first n code points of zero-terminated, well-formed
// UTF-8; never beyond the terminator.
size_t utf8_offset(const char* text, size_t n);

// count units as UTF-8, 1-3 bytes each (surrogate units one by one, 3 bytes each).
std::string units_to_utf8(const uint16_t* units, size_t count);

// Copies zero-terminated units to out as Latin-1, composing (unit, next unit)
// pairs found in the composition table; a code point above 255 becomes '?'.
// Writes at most size - 1 characters plus a terminating 0 (nothing when size <= 0)
// and returns the characters written, without the 0.
int64_t units_to_latin1(const uint16_t* units, char* out, int64_t size);
// The same with 16-bit output: composed values are kept as they are.
int64_t compose_units(const uint16_t* units, uint16_t* out, int64_t size);

// String-level conversions. Malformed UTF-8 is logged and the text returned as it
// is; characters above 255 become '?'.
std::string UTF8_TO_LATIN1(const std::string& text);
// Each byte 0..127 as itself, 128..255 as two bytes.
std::string LATIN1_TO_UTF8(const std::string& text);
// UTF-8 to the C library's multibyte encoding of the current locale (LC_CTYPE);
// the text unchanged when it can't be decoded or converted.
std::string UTF8_TO_MBS(const std::string& text);

// ---- base64 (RFC 4648 alphabet, "=" padding, no line breaks) ---------------

// Writes as much of the encoding as fits in outlen bytes (possibly stopping inside
// a group), then a terminating 0 when room is left.
void base64_encode(const char* in, size_t inlen, char* out, size_t outlen);
// The whole encoding; nullopt when its size overflows or can't be allocated.
std::optional<std::string> base64_encode_alloc(const char* in, size_t inlen);
// Decodes groups of 4 characters into out; *outlen is its size on entry and the
// bytes written on return (bytes before a fault included). True only when the
// whole text is valid: length a multiple of 4, "=" only as "xx==" or "xxx=" at the
// very end, no other byte outside the alphabet (white space included).
bool base64_decode(const char* in, size_t inlen, char* out, size_t* outlen);
// Decodes into a new string: false and out = nullopt on invalid text; true with
// out = nullopt when the buffer can't be allocated.
bool base64_decode_alloc(const char* in, size_t inlen, std::optional<std::string>& out);
// True for the 64 alphabet bytes ("=" is not one).
bool base64_char_valid(unsigned char c);

// ---- SHA-1 (FIPS 180-1) ------------------------------------------------------

struct Sha1Context {
  uint32_t state[5];    // chaining words
  uint32_t count[2];    // message length in bits: [0] low half, [1] high half
  uint8_t buffer[64];   // the block being filled
};

void sha1_init(Sha1Context* ctx);
void sha1_update(Sha1Context* ctx, const void* data, size_t len);
// Pads, writes the 20-byte digest and leaves the context spent.
void sha1_final(uint8_t digest[20], Sha1Context* ctx);
// One compression of a 64-byte block into the chaining words.
void sha1_transform(uint32_t state[5], const uint8_t block[64]);
void sha1_buffer(uint8_t digest[20], const void* data, size_t len);
// The first 8 digest bytes as a big-endian 64-bit number.
int64_t sha1_buffer64(const void* data, size_t len);
// 40 lower-case hex digits.
std::string SHA1_TO_STRING(const uint8_t digest[20]);

// ---- gzip (RFC 1952) ---------------------------------------------------------

// Largest output gzip_decompress produces; bigger members fail with LodePNG's
// max_output_size error.
constexpr size_t kGzipMaxOutput = size_t(256) << 20;

// One gzip member of data in *out (header 1F 8B 08 00 00000000 02 FF, dynamic
// Huffman deflate, CRC-32 and length mod 2^32 little-endian). large_window picks a
// 32768-byte LZ77 window, else 16384. 0 on success; -1 for a null data or out;
// else LodePNG's deflate error (out left empty).
int gzip_compress(const void* data, size_t length, std::string* out, bool large_window);
// The data of the single gzip member in data. 0 on success; -1 for a null data or
// out; -2 when too short, not gzip, the header runs into the trailer, or the CRC
// doesn't match (the stored length is not checked); -3 for another method or
// reserved flag bits; else LodePNG's inflate error. out is left empty on failure.
int gzip_decompress(const void* data, size_t length, std::string* out);
// Message for a gzip_compress/gzip_decompress result.
const char* gzip_error_text(int code);

// ---- C-string glue ------------------------------------------------------------

// s = the bytes of cstr up to its terminator; null gives "".
void assign_cstring(std::string& s, const char* cstr);
// Pointer just past the last '/' or '\\' of path, or path itself.
const char* path_tail(const char* path);
// The eight bytes of v in reverse order.
constexpr uint64_t bswap64(uint64_t v) {
  return ((v & 0x00000000000000FFull) << 56) | ((v & 0x000000000000FF00ull) << 40) |
         ((v & 0x0000000000FF0000ull) << 24) | ((v & 0x00000000FF000000ull) << 8) |
         ((v & 0x000000FF00000000ull) >> 8) | ((v & 0x0000FF0000000000ull) >> 24) |
         ((v & 0x00FF000000000000ull) >> 40) | ((v & 0xFF00000000000000ull) >> 56);
}

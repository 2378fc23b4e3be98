// Strings and text helpers over byte strings of the 8-bit character set: parsing,
// splitting and wrapping, padding, numeric-aware comparison, caption fallbacks,
// bytes in integer arrays, bit arrays (16 flags per element), string caches, key names.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Text positions given to or returned by these helpers are 1-based byte positions.
// "C string" arguments end at their first zero byte, also where a std::string_view
// form is offered.

// ---------------------------------------------------------------------------
// Parsing (never reports; failures are results)

// True when the whole of text is a decimal integer: optional "-", digits only; no
// "+". Unless strict, leading white space (C locale isspace) is skipped; strict
// also refuses a leading zero unless "0" is the whole number. The value wraps in
// 32 bits without overflow detection and is stored through out (when not null)
// only on success. A null text fails.
bool PARSE_INT(const char* text, int32_t* out, bool strict = false);
bool PARSE_INT(std::string_view text, int32_t* out, bool strict = false);

// The parsed value, or default_value when PARSE_INT fails (a null text too).
int32_t STR2INT(const char* text, int32_t default_value, bool strict = false);
int32_t STR2INT(std::string_view text, int32_t default_value, bool strict = false);

// -1 for "yes", "true", "on" or a non-zero integer; 0 for "no", "false", "off" or
// zero; default_value for anything else and for the empty text. Case is ignored
// and spaces at both ends are cut.
int32_t STR2BOOL(std::string_view text, int32_t default_value);

// 1 to 4 ASCII letters followed directly by a strict integer ("lv12" gives "lv"
// and 12). With no leading letter nothing is stored; number is stored only on
// success. A null text fails.
bool SPLIT_STR_INT(const char* text, std::string& prefix, int32_t& number);

// Whole days from midnight of the local date "YYYY-MM-DD" (characters 1-4, 6-7 and
// 9-10; separators unchecked, non-numbers read as 0, out-of-range months and days
// carry over) to now, rounded to the nearest integer. Any other length is logged
// and gives 0.
int32_t DAYS_SINCE_DATESTR(std::string_view date);
// The same with now given (the local time zone still applies).
int32_t DAYS_SINCE_DATESTR(std::string_view date, std::chrono::system_clock::time_point now);

// ---------------------------------------------------------------------------
// Splitting, wrapping, replacing

// pieces becomes the texts between separators: k separators give k + 1 pieces,
// empty ones kept; no separator (or an empty one) gives the whole text as piece 0.
// A longer separator is matched as a whole.
void SPLIT(std::string_view text, std::vector<std::string>& pieces, std::string_view sep = "\n");

// text broken into lines of at most width characters (a width below 1 counts as
// 1): existing separators end lines, breaks fall on a space (which is dropped)
// in the back half of a line, else a word is cut at the width. A text no longer
// than width comes back unchanged.
std::string WORDWRAP(std::string_view text, int32_t width, std::string_view sep = "\n");

// starts[i] becomes the 0-based byte offset in text at which lines[i] (made by
// WORDWRAP or SPLIT from text) begins, stepping over the dropped space or
// separator after each line. Lines that don't fit the text are shown as a bug.
void SPLIT_LINE_POSITIONS(std::string_view text, const std::vector<std::string>& lines,
                          std::vector<int32_t>& starts, std::string_view sep);

// Gives the replacement for one match (the matched bytes as they stand in the text).
using ReplaceCallback = std::string (*)(std::string_view matched, void* arg);

// Replaces matches of search in text, left to right, at most maxcount times (a
// negative maxcount has no limit); inserted text is never rescanned. Case-
// insensitive compares ASCII letters without case. An empty search or text never
// matches. Returns the number of replacements.
int32_t REPLACESTR(std::string& text, std::string_view search, ReplaceCallback replacer, void* arg,
                   int32_t maxcount = -1, bool caseinsensitive = false);
int32_t REPLACESTR(std::string& text, std::string_view search, std::string_view replacement,
                   int32_t maxcount = -1, bool caseinsensitive = false);
// The number of replacements REPLACESTR would make, the text left as it is.
int32_t COUNTSTR(std::string_view text, std::string_view search, int32_t maxcount = -1,
                 bool caseinsensitive = false);
// The plain form's callback: the std::string that arg points to ("" for null).
std::string GET_REPLACEMENT(std::string_view matched, void* arg);

// A copy with every "\r\n" (and, unless newline is "\n", every "\n") turned into
// newline. A lone "\r" is left alone.
std::string NORMALIZE_NEWLINES(std::string_view text, std::string_view newline);

// A copy with a backslash before each byte that occurs in chars.
std::string ESCAPE_STRING(std::string_view text, std::string_view chars);

// ---------------------------------------------------------------------------
// Padding, case and character filters

// text right-aligned (LPAD) or left-aligned (RPAD) in size characters, padded with
// the first byte of pad (an empty pad adds nothing). A longer text is cut only when
// clip is non-zero: clip 2 keeps the first size characters, any other non-zero
// value the last size.
std::string LPAD(std::string_view text, std::string_view pad, int32_t size, int32_t clip = 0);
std::string RPAD(std::string_view text, std::string_view pad, int32_t size, int32_t clip = 0);
// LPAD(RPAD(text, pad, inner_size, 0), pad, outer_size, clip).
std::string RLPAD(std::string_view text, std::string_view pad, int32_t inner_size, int32_t outer_size,
                  int32_t clip = 0);

// The text with its ASCII letters in lower case.
std::string lower_copy(std::string_view s);
// First byte upper case, the rest lower case (ASCII letters only).
std::string TITLECASE(std::string_view text);
// The bytes of text not in chars / in chars, in order.
std::string EXCLUDE(std::string_view text, std::string_view chars);
std::string EXCLUSIVE(std::string_view text, std::string_view chars);
// Printable ASCII 32-126 kept, codes 134 and 169 become "(C)", the rest dropped:
// safe for the built-in font.
std::string SPECIAL_CHAR_SANITIZE(std::string_view text);
// Every byte plus shift, modulo 256.
std::string ROTASCII(std::string_view text, int32_t shift);
// The pattern unchanged: our file-name matching already ignores ASCII case.
std::string ANYCASE(std::string_view pattern);

// ---------------------------------------------------------------------------
// Comparing and searching

// -1, 0 or 1. Digit runs starting 1-9 on both sides compare by value ("a2" before
// "a10"); a run starting with "0" compares as text. Null pointers (at either
// level) read as "". Works in place; usable as a sort comparator.
int32_t NUMERIC_STRING_COMPARE(const char* const* a, const char* const* b, bool caseinsensitive);

bool STARTS_WITH(std::string_view text, std::string_view prefix);  // "" always matches
bool ENDS_WITH(std::string_view text, std::string_view suffix);    // "" always matches
// text equals upper (written in capitals) once its ASCII letters are raised:
// how insert codes are matched in any letter case.
bool EQUALS_IN_UPPER_CASE(std::string_view text, std::string_view upper);
// Length of the common prefix of two C strings (null reads as "").
int32_t LENGTH_MATCHING(const char* a, const char* b);

// Position of the n-th (overlapping) occurrence of search at or after start; 0
// when there are fewer, when n < 1, start < 1 or search is empty.
int32_t INSTR_NTH(int32_t start, std::string_view text, std::string_view search, int32_t n);
int32_t INSTR_NTH(std::string_view text, std::string_view search, int32_t n);

// Skips consecutive copies of token at the 1-based position, advancing position
// past them; stops after maxcount (-1: no limit). Returns the number skipped; 0 for
// an empty text or an empty token.
int32_t SKIP_OVER(std::string_view text, int32_t& position, std::string_view token, int32_t maxcount);

// ---------------------------------------------------------------------------
// Captions and number texts. lbound is the index of the first element (arrays of
// captions may start below 0).

// captions[index], or "Invalid " + description + " " + index when out of bounds.
std::string SAFE_CAPTION(std::span<const std::string> captions, int32_t index, std::string_view description,
                         int32_t lbound = 0);
// The same over C strings (a null element reads as "").
std::string SAFE_CAPTIONZ(std::span<const char* const> captions, int32_t index, std::string_view description,
                          int32_t lbound = 0);
// captions[index], or the decimal index when out of bounds.
std::string CAPTION_OR_INT(std::span<const std::string> captions, int32_t index, int32_t lbound = 0);

std::string ZERO_DEFAULT(int32_t n, std::string_view caption);                        // caption for 0
std::string DEFAULTINT(int32_t n, std::string_view caption, int32_t default_value);  // caption for default
std::string BLANK_DEFAULT(std::string_view text, std::string_view default_text);      // default for ""
std::string SIGN_STRING(int32_t n, std::string_view negative, std::string_view zero, std::string_view positive);

// "12.5s", "3m05.2s", "2h0m00.0s": seconds with places decimals (none for places
// 0 or less), minutes and hours as needed.
std::string FORMAT_DURATION(double seconds, int32_t places);

// ---------------------------------------------------------------------------
// Bytes and C strings

// A malloc'd copy of text (strlen + 1 bytes) for the caller to free(); null for
// a null text or when memory runs out.
char* COPY_ZSTRING(const char* text);
// The string's bytes as a C string, valid while the string lives unchanged.
const char* CSTRING(const std::string& s);
const char* CSTRING(std::string&&) = delete;
// A string holding a copy of length bytes at mem ("" for null or length < 1).
std::string BLOB_TO_STRING(const void* mem, int32_t length);

// An integer array read as 16-bit values, two bytes per element, low byte first:
// byte offset p is element p \ 2. ARRAY2STR fills text's existing length from the
// bytes at offset; STR2ARRAY stores text's bytes there, each element keeping the
// signed 16-bit value of its two bytes (a lone low byte clears the high byte). A
// range past the array is shown as a bug and clipped; a negative offset copies
// nothing.
void ARRAY2STR(const int32_t* arr, int32_t count, int32_t offset, std::string& text);
void ARRAY2STR(const std::vector<int32_t>& arr, int32_t offset, std::string& text);
void STR2ARRAY(std::string_view text, int32_t* arr, int32_t count, int32_t offset);
void STR2ARRAY(std::string_view text, std::vector<int32_t>& arr, int32_t offset);

// The host part of a URL: after "://" when present, up to the next "/".
std::string URL_HOSTNAME(std::string_view url);

// ---------------------------------------------------------------------------
// Bit arrays: each int32_t element holds 16 flags in bits 0-15. Flag bitnum counted
// from element wordnum is bit bitnum % 16 of element wordnum + bitnum / 16
// (truncating). An element outside 0..count-1, or a negative bit (bitnum % 16 < 0),
// is shown as a bug and not touched.

int32_t READBIT(const int32_t* bits, int32_t count, int32_t wordnum, int32_t bitnum);  // 1 or 0
int32_t READBIT(const std::vector<int32_t>& bits, int32_t wordnum, int32_t bitnum);
void SETBIT(int32_t* bits, int32_t count, int32_t wordnum, int32_t bitnum, int32_t value);  // value 0 clears
void SETBIT(std::vector<int32_t>& bits, int32_t wordnum, int32_t bitnum, int32_t value);
// -1 when set, else 0; the bit number comes first.
int32_t XREADBIT(const int32_t* bits, int32_t count, int32_t bitnum, int32_t wordnum);
int32_t XREADBIT(const std::vector<int32_t>& bits, int32_t bitnum, int32_t wordnum);
// Clears the bits of mask in var, then sets them when value is non-zero.
void SETBITMASK(int32_t& var, int32_t mask, int32_t value);

// ---------------------------------------------------------------------------
// String cache: entries 0..N (N >= 1). Entry 0 holds the tag in text and, in key,
// the entry last overwritten round-robin (0 after a reset). Entries 1..N hold
// cached texts; free ones have key string_cache_free_key.

struct StringCacheEntry {
  int32_t key = 0;
  std::string text;
  bool operator==(const StringCacheEntry&) const = default;
};
constexpr int32_t string_cache_free_key = -1099999876;

// Resets the cache first when its tag differs from tag; then the text of the first
// entry with key, or "".
std::string SEARCH_STRING_CACHE(std::span<StringCacheEntry> cache, int32_t key, std::string_view tag);
// Stores the pair in the first free entry, else overwrites entries round-robin
// from entry 1. Duplicate keys are not looked for.
void ADD_STRING_CACHE(std::span<StringCacheEntry> cache, int32_t key, std::string_view text);
// Frees the first entry with key.
void REMOVE_STRING_CACHE(std::span<StringCacheEntry> cache, int32_t key);

// ---------------------------------------------------------------------------
// Key names

// Display name of an engine scancode (-9..121 keys and controls, 128..163 gamepad
// buttons). Punctuation names such as "; Semicolon" give "Semicolon" in the long
// form and ";" in the short one. Unnamed codes give "Scancode " + code.
std::string SCANCODENAME(int32_t code, bool longform);

// Waits for one key on the console (standard input, unbuffered and unechoed when
// it is a terminal) and returns its text; "" at end of input.
std::string READKEY();

/*
 * Reads and writes settings kept as "key = value" lines, in a game's own file and in a global one.
 * The path functions load the file anew on each call and leave the matching to INI_KEY_MATCH, so
 * nothing is cached between calls. The READ_CONFIG functions add the search through prefixes and
 * the choice of file, and WRITE_CONFIG picks the file a key belongs in. SET_GLOBAL_CONFIG_FILE has
 * to run first, since the global path starts out empty.
 */
#include "os/config.h"

#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/folders.h"
#include "os/paths.h"
#include "util/lists.h"
#include "util/strings.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

std::string global_config_file;
std::string config_file;
// Must be empty or end with a ".", as keys are appended to it directly; lookups shorten it one
// component at a time.
std::string config_prefix = "game.";

void reset_game_config() {
  config_file.clear();
  config_prefix = "game.";
}

void reset_config_state() {
  reset_game_config();
  global_config_file.clear();
}

namespace {

constexpr char kConfigName[] = "tarnwick_config.ini";

// READ_INI_PREFIXED_STR's "not found": no line of a settings file can hold it
// by accident.
const std::string kAbsent(1, '\0');

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string trim_spaces(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

// text up to and including the "." before its last character: "game.game_demo."
// gives "game.", "gfx." gives "". Always shorter than text.
std::string drop_last_component(const std::string& text) {
  if (text.size() < 2) return "";
  // Starting at size - 2 passes over the final dot. Starting on that dot would return text
  // unchanged, and the loops in READ_INI_PREFIXED_STR would never end.
  size_t dot = text.rfind('.', text.size() - 2);
  return dot == std::string::npos ? "" : text.substr(0, dot + 1);
}

// The lines of path, or none when no file is there.
std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  if (ISFILE(path)) LINES_FROM_FILE(lines, path, true);
  return lines;
}

// The number at the start of text, as a plain decimal reader would take it:
// optional blanks and sign, digits with an optional point and exponent.
double leading_number(std::string_view text) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  // from_chars accepts no "+", so the sign is taken off by hand. " -1.5e2x" gives -150 and "fast"
  // gives 0.
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  std::string_view rest = text.substr(i);
  // from_chars would also take "inf" and "nan", which aren't numbers here.
  bool digit_first = !rest.empty() && rest[0] >= '0' && rest[0] <= '9';
  bool point_first = rest.size() >= 2 && rest[0] == '.' && rest[1] >= '0' && rest[1] <= '9';
  if (!digit_first && !point_first) return 0;
  double value = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Overflow or underflow, where from_chars gives no value: infinity or 0
    // from the C reader, in the C locale whatever the process uses.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    // The view has no terminating zero for the C reader, so the matched characters are copied.
    // "1e999" becomes infinity, "1e-999" becomes 0.
    std::string number(rest.substr(0, static_cast<size_t>(end - rest.data())));
    value = c_locale ? strtod_l(number.c_str(), nullptr, c_locale) : 0;
  } else if (ec != std::errc()) {
    return 0;
  }
  return negative ? -value : value;
}

// Decimal point whatever the locale: "%.<precision>g" or "%.<precision>f".
std::string format_double(double value, std::chars_format format, int precision) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, format, precision);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

}  // namespace

// ---- Lines ------------------------------------------------------------------

bool INI_KEY_MATCH(const std::string& line, const std::string& key, std::string& value) {
  if (line.size() < key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (lower(line[i]) != lower(key[i])) return false;
  // Only spaces may stand between key and "=". For the key "volume", the line "Volume  = 5" gives
  // "5", while "volume2 = 5" stops at the "2" and doesn't match.
  size_t at = line.find_first_not_of(' ', key.size());
  if (at == std::string::npos || line[at] != '=') return false;
  value = trim_spaces(std::string_view(line).substr(at + 1));
  return true;
}

// The first matching line wins, and "key =" counts as found, with an empty value.
std::string READ_INI_STR(const std::vector<std::string>& lines, const std::string& key,
                         const std::string& default_value) {
  if (key.empty()) {
    debugc(errShowBug, "READ_INI_STR: Can't read empty key from ini file");
    return default_value;
  }
  std::string value;
  for (const std::string& line : lines)
    if (INI_KEY_MATCH(line, key, value)) return value;
  return default_value;
}

void WRITE_INI_VALUE(std::vector<std::string>& lines, const std::string& key, const std::string& value) {
  if (key.empty()) {
    debugc(errShowBug, "WRITE_INI_VALUE: Can't write empty key to ini file");
    return;
  }
  std::string newline = key + " = " + value;
  std::string old;
  bool found = false;
  // Rewrites duplicates too, so they all agree afterwards, and each takes on the caller's spelling
  // of the key.
  for (std::string& line : lines) {
    if (INI_KEY_MATCH(line, key, old)) {
      line = newline;
      found = true;
    }
  }
  if (!found) A_APPEND(lines, newline);
}

// ---- Files --------------------------------------------------------------------

std::string READ_INI_STR(const std::string& path, const std::string& key, const std::string& default_value) {
  return READ_INI_STR(lines_of(path), key, default_value);
}

int32_t READ_INI_INT(const std::string& path, const std::string& key, int32_t default_value) {
  return STR2INT(READ_INI_STR(path, key, ""), default_value);
}

double READ_INI_DOUBLE(const std::string& path, const std::string& key, double default_value) {
  std::string value = READ_INI_STR(path, key, "");
  if (value.empty()) return default_value;
  // The default covers a missing or empty value only; other text without a number reads as 0.
  return leading_number(value);
}

void WRITE_INI_VALUE(const std::string& path, const std::string& key, const std::string& value) {
  // The whole file is read and written back so that the other settings survive. A missing file
  // counts as no lines.
  std::vector<std::string> lines = lines_of(path);
  WRITE_INI_VALUE(lines, key, value);
  LINES_TO_FILE(lines, path, "\r\n");
}

void WRITE_INI_VALUE(const std::string& path, const std::string& key, int32_t value) {
  WRITE_INI_VALUE(path, key, std::to_string(value));
}

void WRITE_INI_VALUE(const std::string& path, const std::string& key, double value) {
  WRITE_INI_VALUE(path, key, format_double(value, std::chars_format::general, 16));
}

std::string READ_INI_PREFIXED_STR(const std::string& path, const std::string& key,
                                  const std::string& default_value) {
  if (!REAL_ISFILE(path)) return default_value;
  std::vector<std::string> lines;
  LINES_FROM_FILE(lines, path, true);
  size_t dot = key.rfind('.');
  std::string leaf = dot == std::string::npos ? key : key.substr(dot + 1);
  std::string head = dot == std::string::npos ? "" : key.substr(0, dot + 1);
  // With prefix "game.game_demo." and key "gfx.zoom" the order is game.game_demo.gfx.zoom,
  // game.game_demo.zoom, game.gfx.zoom, game.zoom, gfx.zoom, zoom. Both loops test for empty at
  // their end, so that the empty text gets its turn too.
  for (std::string prefix = config_prefix;; prefix = drop_last_component(prefix)) {
    for (std::string k = head;; k = drop_last_component(k)) {
      // Asking with kAbsent and not default_value lets a line that is empty, or equal to the
      // default, still end the search.
      std::string value = READ_INI_STR(lines, prefix + k + leaf, kAbsent);
      if (value != kAbsent) return value;
      if (k.empty()) break;
    }
    if (prefix.empty()) return default_value;
  }
}

// ---- Configuration layer ------------------------------------------------------

void SET_GLOBAL_CONFIG_FILE() {
  // app_dir is joined without a SLASH, so it must bring its own. If neither folder has the file,
  // the path in settings_dir stays and later writes go there.
  global_config_file = app_dir + kConfigName;
  if (!ISFILE(global_config_file)) global_config_file = settings_dir + SLASH + kConfigName;
}

// The game's file is searched through all its prefixes before the global one is opened, so a plain
// "zoom" there beats "game.game_demo.zoom" in the global file.
std::string READ_CONFIG_STR(const std::string& key, const std::string& default_value) {
  if (!config_file.empty()) {
    std::string value = READ_INI_PREFIXED_STR(config_file, key, kAbsent);
    if (value != kAbsent) return value;
  }
  return READ_INI_PREFIXED_STR(global_config_file, key, default_value);
}

bool READ_CONFIG_BOOL(const std::string& key, bool default_value) {
  return STR2BOOL(READ_CONFIG_STR(key, ""), default_value ? -1 : 0) != 0;
}

int32_t READ_CONFIG_INT(const std::string& key, int32_t default_value) {
  return STR2INT(READ_CONFIG_STR(key, ""), default_value);
}

void WRITE_CONFIG(const std::string& key, const std::string& value) {
  // Both tests matter: while config_prefix is just "game.", a key such as "game.zoom" belongs to
  // no single game and goes to the global file.
  bool per_game = STARTS_WITH(key, config_prefix) && STARTS_WITH(config_prefix, "game.game_");
  if (!per_game) {
    WRITE_INI_VALUE(global_config_file, key, value);
  } else if (!config_file.empty()) {
    // The prefix is dropped, as the file already belongs to one game: "game.game_demo.gfx.zoom" is
    // stored as "gfx.zoom", which READ_CONFIG_STR reaches with the empty prefix.
    WRITE_INI_VALUE(config_file, key.substr(config_prefix.size()), value);
  } else {
    DEBUG("write_config: config_file isn't set!");
    // The full key is kept here, so the setting still applies to this game alone.
    WRITE_INI_VALUE(global_config_file, key, value);
  }
}

void WRITE_CONFIG(const std::string& key, int32_t value) { WRITE_CONFIG(key, std::to_string(value)); }

void WRITE_CONFIG(const std::string& key, double value) {
  // Three decimals, unlike the 16 significant digits of WRITE_INI_VALUE: 1.5 is stored as "1.500"
  // and 0.0004 as "0.000".
  WRITE_CONFIG(key, format_double(value, std::chars_format::fixed, 3));
}

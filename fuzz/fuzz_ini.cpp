// An ini file read through the line, file and configuration readers, with keys
// taken from its own lines and a few fixed ones; then each key written and
// read back.
#include "fuzzsupport.h"

#include "os/config.h"

#include <string>
#include <vector>

namespace {

constexpr size_t kMaxKeys = 8;

// Text before the "=" of the first lines that have one, trimmed of spaces.
// Keys ending in "." name no setting (every caller passes a dotted name that
// ends in its leaf), so they are left out.
std::vector<std::string> keys_of(const uint8_t* data, size_t size) {
  std::vector<std::string> keys;
  std::string line;
  auto take = [&] {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && keys.size() < kMaxKeys) {
      std::string key = line.substr(0, eq);
      key.erase(0, key.find_first_not_of(' '));
      key.erase(key.find_last_not_of(' ') + 1);
      if (!key.empty() && key.back() != '.') keys.push_back(key);
    }
    line.clear();
  };
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' || data[i] == '\r')
      take();
    else
      line += static_cast<char>(data[i]);
  }
  take();
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_input("gameconfig.ini", data, size);
  const std::string global = fuzz::write_input("tarnwick_config.ini", data, size);
  config_file = path;
  global_config_file = global;
  config_prefix = "game.game_fuzz.";

  std::vector<std::string> keys = keys_of(data, size);
  for (const char* fixed : {"gfx.backend", "game.game_fuzz.mouse.x", "x", "a.b.c"}) keys.push_back(fixed);
  for (const std::string& key : keys) {
    (void)READ_INI_STR(path, key, "none");
    (void)READ_INI_INT(path, key, -7);
    (void)READ_INI_DOUBLE(path, key, 0.5);
    (void)READ_INI_PREFIXED_STR(path, key, "none");
    (void)READ_CONFIG_STR(key, "none");
    (void)READ_CONFIG_BOOL(key, true);
    (void)READ_CONFIG_INT(key, 3);
  }
  for (const std::string& key : keys) {
    WRITE_INI_VALUE(path, key, "fuzzed");
    const std::string back = READ_INI_STR(path, key, "none");
    if (back != "fuzzed") fuzz::finding("key \"" + key + "\" written as fuzzed reads back as \"" + back + "\"");
    if (key != config_prefix) WRITE_CONFIG(key, 12);  // the prefix alone names no key
  }
  return 0;
}

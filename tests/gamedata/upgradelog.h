// The upgrade's "rpgfix:" messages as the debug log holds them.
#pragma once

#include "support/testutil.h"

#include <string>
#include <vector>

// The messages the log gained since watch began, in order, without the prefix.
inline std::vector<std::string> upgrade_messages(const LogWatch& watch) {
  std::vector<std::string> out;
  const std::string text = watch.text();
  for (size_t at = 0; (at = text.find("rpgfix:", at)) != std::string::npos;) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at + 7, end - at - 7);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    at = end;
  }
  return out;
}

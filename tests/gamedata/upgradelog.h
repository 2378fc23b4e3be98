// The upgrade's "rpgfix:" messages as the debug log holds them.
#pragma once

#include "support/olddata.h"
#include "support/testutil.h"

#include <string>
#include <vector>

// The messages the log gained since watch began, in order, without the prefix.
inline std::vector<std::string> upgrade_log_messages(const LogWatch& watch) { return rpgfix_lines(watch.text()); }

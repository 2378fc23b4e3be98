// How many error entries (DEBUG) the debug log took so far in this run.
#pragma once

#include <cstdint>

int32_t LOGGED_ERROR_COUNT();

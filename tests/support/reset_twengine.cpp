/*
 * Defines reset_program_state by handing over to reset_engine_state at process scope.
 */
#include "support/programreset.h"

#include "backends/enginereset.h"

void reset_program_state() { reset_engine_state(ResetScope::process); }

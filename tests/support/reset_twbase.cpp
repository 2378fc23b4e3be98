/*
 * Defines reset_program_state by handing over to reset_base_state at process scope.
 */
#include "support/programreset.h"

#include "formats/basereset.h"

void reset_program_state() { reset_base_state(ResetScope::process); }

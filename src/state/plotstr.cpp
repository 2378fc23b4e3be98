/*
 * Clears the plot strings and checks the length of strings built by scripts; a length exactly at
 * the limit still fits.
 */
#include "state/plotstr.h"

#include "os/debug.h"
#include "util/limits.h"

void RESET_PLOTSTRINGS() { state_play.plotstr.fill(PlotString{}); }

bool SCRIPT_STRING_FITS(int64_t length) {
  if (length <= kMaxStringLength) return true;
  REPORTERR("a string of " + std::to_string(length) + " bytes would be longer than the limit of " +
                std::to_string(kMaxStringLength) + "; it was left as it was",
            5);
  return false;
}

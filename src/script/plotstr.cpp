/*
 * Holds the global plot strings and resets each to a default PlotString.
 */
#include "script/plotstr.h"

std::array<PlotString, kPlotStrings> plotstr;

void RESET_PLOTSTRINGS() { plotstr.fill(PlotString{}); }

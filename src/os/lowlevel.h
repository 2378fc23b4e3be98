// The main procedure's first call, which starts the utility and OS layers.
#pragma once

// Installs the debug log into the error route, then: locale (numbers stay in
// the C locale), OS layer, exit hook, exename, crash handler, random seed.
void LOWLEVEL_INIT(int argc, char** argv);

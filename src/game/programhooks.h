// The program's wiring: every layer's install procedure, in the order their
// tables need, so main.cpp and the test fixture wire the same program.
#pragma once

// Fills each lower layer's hook table with what the layers above provide.
// Draws nothing and loads nothing; safe to call again.
void INSTALL_PROGRAM_HOOKS();

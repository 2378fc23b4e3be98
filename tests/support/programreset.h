// The state reset of a test program's library, which tests/support/test_main.cpp
// runs before and after every test. Each program links one definition: the
// reset_<library>.cpp file of its library in tests/support.
#pragma once

void reset_program_state();

#include "os/lowlevel.h"

#include "os/crashhandler.h"
#include "os/debug.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "util/startup.h"
#include "util/util.h"

#include <clocale>

void LOWLEVEL_INIT(int argc, char** argv) {
  INSTALL_DEBUG_LOG();
  EXTERNAL_LOG("main() started...");
  if (!std::setlocale(LC_ALL, "")) report_error(errError, nullptr, 0, "setlocale failed");
  // Numbers are always written and read with a decimal point (logs, RELOAD
  // strings, ini files), whatever the user's locale says.
  std::setlocale(LC_NUMERIC, "C");
  OS_INIT();
  if (!install_exit_hook()) SETUP_CLASSIC_ERROR_HANDLER();
  exename = TRIMEXTENSION(TRIMPATH(argc > 0 && argv[0] ? argv[0] : ""));
  SETUP_EXCEPTION_HANDLER();
  // Double precision needs no set-up: on x86-64 doubles are computed in SSE
  // registers, which always round to 53-bit significands (the x87 precision
  // control is not used).
  RESEED_PRNG(TIMER() * 1e9);
}

/*
 * Resets the base library's modules in a fixed order, a short list for a game's end and the full
 * list for process scope.
 */
#include "formats/basereset.h"

#include "os/cmdline.h"
#include "os/config.h"
#include "os/crashhandler.h"
#include "os/debug.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/process.h"
#include "os/recentfiles.h"
#include "os/workingdir.h"
#include "util/clock.h"
#include "util/lists.h"
#include "util/report.h"
#include "util/util.h"

void reset_base_state(ResetScope scope) {
  reset_workingdir();
  reset_game_config();
  if (scope == ResetScope::game) return;

  // Files still waiting to be closed are closed first, while the open-file hook, folders and
  // report hooks reset below are still in place.
  close_lazily_closed_files();
  clear_openfile_hook();
  reset_config_state();
  reset_folders();
  reset_recent_files();
  reset_cmdline_state();
  reset_crash_handler_state();
  reset_process_hooks();
  reset_os_hooks();
  RELEASESTACK();
  reset_random_state();
  reset_clock_source();
  reset_debug_hooks();
  reset_report_state();
  reset_debug_state();  // last: it installs the log into the report hooks again
}

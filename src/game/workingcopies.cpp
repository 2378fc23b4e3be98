/*
 * Builds both paths from a lump's extension and copies lump over working copy. A failure is logged
 * and returned to a direct caller, while the bulk call carries on with the next lump.
 */
#include "game/workingcopies.h"

#include "os/debug.h"
#include "os/folders.h"
#include "os/paths.h"
#include "os/workingdir.h"

#include <string>

bool refresh_working_copy(const std::string& ext) {
  const std::string source = lumpprefix + "." + ext;
  const std::string copy = tmpdir + ext + ".tmp";
  if (WRITEABLECOPYFILE(source, copy)) return true;
  DEBUGERROR("Couldn't copy " + source + " to " + copy);
  return false;
}

void MAKEBACKUPS() {
  for (const char* ext : {"dt1", "for"}) {
    // A game without enemies or formations: nothing to read.
    if (ISFILE(lumpprefix + "." + ext)) refresh_working_copy(ext);
  }
}

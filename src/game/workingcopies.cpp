#include "game/workingcopies.h"

#include "os/debug.h"
#include "os/folders.h"
#include "os/paths.h"
#include "os/workingdir.h"

#include <string>

void MAKEBACKUPS() {
  for (const char* ext : {"dt1", "for"}) {
    const std::string source = lumpprefix + "." + ext;
    const std::string copy = tmpdir + ext + ".tmp";
    if (!ISFILE(source)) continue;  // a game without enemies or formations: nothing to read
    if (!WRITEABLECOPYFILE(source, copy)) DEBUGERROR("Couldn't copy " + source + " to " + copy);
  }
}

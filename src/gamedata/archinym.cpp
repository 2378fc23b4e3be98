#include "gamedata/archinym.h"

#include "os/workingdir.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/os_posix.h"
#include "os/paths.h"

#include <algorithm>
#include <vector>

namespace {

std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return text;
}

}  // namespace

std::string READARCHINYM(const std::string& folder, const std::string& game_path) {
  const std::string path = folder + SLASH + "archinym.lmp";
  if (ISFILE(path)) {
    std::string line;
    int32_t fnum;
    if (OPENFILE(path, FOR_INPUT, fnum) == 0) {
      FILE_LINE_INPUT(fnum, line);
      lazyclose(fnum);
    }
    return lower_case(line);
  }
  DEBUGINFO(path + " unreadable");
  std::vector<std::string> found;
  FINDFILES(folder, "*.gen", FT_FILE, false, found);
  if (found.size() == 1) {
    DEBUGINFO("But found " + found[0]);
    return lower_case(TRIMEXTENSION(found[0]));
  }
  FATALERROR(game_path + " doesn't appear to be an TARNWICK game: doesn't contain crucial data files");
  return "";
}

std::string READ_ARCHINYM_VERSION() {
  std::vector<std::string> lines;
  if (!LINES_FROM_FILE(lines, workingdir + SLASH + "archinym.lmp", false) || lines.size() < 2) return "";
  return lines[1];
}

void WRITE_ARCHINYM(const std::string& folder, const std::string& name, const std::string& version) {
  LINES_TO_FILE({name, version}, folder + SLASH + "archinym.lmp", "\r\n");
}

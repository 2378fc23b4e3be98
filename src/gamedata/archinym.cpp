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

// The archinym becomes part of lump and file names ("<tmpdir><archinym>.gen",
// `lumpprefix`), so it must name a file in its folder: no "/" or "\", no
// control byte, not "." or "..". Anything else, spaces and "" included, is
// taken.
bool archinym_is_file_name(const std::string& name) {
  if (name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 32) return false;
  return true;
}

// "" (after the fatal error, where that returns) for a name that isn't one.
std::string checked(std::string name, const std::string& game_path) {
  if (archinym_is_file_name(name)) return name;
  FATALERROR(game_path + " doesn't appear to be a TARNWICK game: its archinym is not a plain file name");
  return "";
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
    return checked(lower_case(line), game_path);
  }
  DEBUGINFO(path + " unreadable");
  std::vector<std::string> found;
  FINDFILES(folder, "*.gen", FT_FILE, false, found);
  if (found.size() == 1) {
    DEBUGINFO("But found " + found[0]);
    return checked(lower_case(TRIMEXTENSION(found[0])), game_path);
  }
  FATALERROR(game_path + " doesn't appear to be a TARNWICK game: doesn't contain crucial data files");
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

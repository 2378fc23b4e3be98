// The file-open layer: the one place where files get a number (os/fileio.h).
// OPENFILE decodes the flag word, asks the installed filter per path, keeps
// the table of the files it opened and closes lazily for cheap reopening.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct IPCChannel;

// The OPENFILE flag word. FOR field (bits 16-19); 0 is a binary file opened
// for reading and writing, created if missing, with no ACCESS bits.
inline constexpr int32_t FOR_BINARY = 0x10000;  // the ACCESS field chooses the access
inline constexpr int32_t FOR_INPUT = 0x20000;   // sequential text reading; must exist
inline constexpr int32_t FOR_OUTPUT = 0x40000;  // sequential writing; created or truncated
inline constexpr int32_t FOR_APPEND = 0x80000;  // sequential writing at the end
// ACCESS field (bits 20-23), only with FOR_BINARY; none is read and write.
inline constexpr int32_t ACCESS_ANY = 0x100000;         // read and write, else read only
inline constexpr int32_t ACCESS_READ = 0x200000;        // read only; must exist
inline constexpr int32_t ACCESS_WRITE = 0x400000;       // write only; created or truncated
inline constexpr int32_t ACCESS_READ_WRITE = 0x800000;  // as no ACCESS bit
// ENCODING field (bits 24-27) of sequential text; 0 is ASCII. ASCII and UTF-8
// are bytes as they are; UTF-16 and UTF-32 text is written and read in units
// (FileEncoding, os/fileio.h).
inline constexpr int32_t ENCODING_ASCII = 0x1000000;
inline constexpr int32_t ENCODING_UTF8 = 0x2000000;
inline constexpr int32_t ENCODING_UTF16 = 0x4000000;
inline constexpr int32_t ENCODING_UTF32 = 0x8000000;
// Bit 0: an open failure is also shown to the user.
inline constexpr int32_t SHOW_OPEN_FAILURE = 0x1;

// What a file-open filter answers for a path.
enum FilterAction : int32_t {
  filterHook = 1,      // open hooked: writes tracked, or refused when hooked files aren't writable
  filterPlain = 2,     // open plainly
  filterDeny = 3,      // refuse; the filter reports
  filterNotFound = 4,  // refuse as if missing
};
// path as given to OPENFILE; writing: the open writes (FOR_OUTPUT, FOR_APPEND,
// ACCESS_WRITE or ACCESS_READ_WRITE; plain FOR_BINARY does not count).
using OpenFileFilter = int32_t (*)(const std::string& path, bool writing, bool writable);

struct OpenFileInfo {
  std::string path;    // exactly as given to OPENFILE
  bool hooked = false;
  bool dirty = false;  // written while hooked since the open or the last lazyclose
  bool error = false;  // a refused write was reported (once per open)
  int32_t flags = 0;   // the open key: flag word AND 0x0FFF0000
  bool open = true;    // false while lazily closed (still open underneath)
};

// Slots by file number (0 unused); guarded by openfiles_mutex. Only this
// layer changes them.
extern std::array<std::unique_ptr<OpenFileInfo>, 256> openfiles;
// Taken inside file_table_mutex (os/fileio.h), never the other way round, and
// never held across a real close.
extern std::mutex openfiles_mutex;

// 0 with fnum set; else fnum 0 and 1 (bad flags, filter, layer or system
// failure) or 2 (missing, refused by the system, or hidden by the filter).
int32_t OPENFILE(const std::string& path, int32_t flags, int32_t& fnum);
// Closes fnum, keeping it open underneath for reuse while lazy close is on.
// 0 on success, 1 for a double close; otherwise the close's result.
int32_t lazyclose(int32_t fnum);
// Reads up to n bytes at 0-based pos of path, opened read-only (flags need
// ACCESS_READ), through the file number the layer keeps lazily closed for it
// when there is one: no reopen and no look at the file on disk, so it is only
// for files nothing outside this run changes (tmpdir's working copies); the
// layer's own copies, renames and deletions still close it first. Otherwise
// OPENFILE, the read and lazyclose. The bytes read; -1 when path can't be
// opened or read (nothing reported beyond what OPENFILE reports).
int32_t read_lazily_open(const std::string& path, int32_t flags, int64_t pos, void* buf, int32_t n);
// Really closes every lazily closed file (before deleting files, and at exit).
void close_lazily_closed_files();

// Installs the settings (channel: the caller's channel variable, read each
// time; may be null), then really closes every lazily closed file.
void set_openfile_hook(OpenFileFilter filter, bool hooked_files_writable, bool lazy_close,
                       IPCChannel** channel);
// No filter, hooked files writable, lazy close on, no channel; lazily closed
// files are really closed.
void clear_openfile_hook();
// A filter is installed: it may answer for a path in place of the file system.
bool openfile_filter_installed();

// Copies over an existing destination; the filter is asked about the destination.
bool copyfile(const std::string& source, const std::string& destination);
// Renames or moves; the filter is asked about both paths.
bool renamefile(const std::string& source, const std::string& destination);

// The path OPENFILE recorded for fnum, or "<Non-OPENFILE file>".
std::string openfile_filename(int32_t fnum);
// Writes "M <file name>\n" to the channel, if one is set. A failed write drops
// the channel and puts back the initial settings except the filter.
void send_lump_modified_message(const std::string& path);
// The table to the debug log (errorlevel 3).
void dump_openfiles();

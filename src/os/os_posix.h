// The operating-system layer on POSIX: start-up, what kind of thing a path is,
// and the platform's log hooks.
#pragma once

#include <cstdint>
#include <string>

// What GET_FILE_TYPE finds at a path.
enum FileTypeCode : int32_t {
  FT_NONEXISTENT = 0,  // nothing there
  FT_FILE = 1,         // a regular file
  FT_DIRECTORY = 2,    // a directory; also the empty path (the current folder)
  FT_SPECIAL = 3,      // a device, FIFO, socket or other special file
  FT_UNREADABLE = 4,   // the attributes could not be read (logged)
};

// Called once at start-up, before anything else here.
void OS_INIT();
// The calling thread is the one that ran OS_INIT.
bool ON_MAIN_THREAD();

// Follows symbolic links. A missing path (or a missing folder on the way) gives
// FT_NONEXISTENT silently; any other failure is logged and gives FT_UNREADABLE.
FileTypeCode GET_FILE_TYPE(const std::string& path);

// Log hooks of the debug log; this platform has no external log, so all three
// do nothing.
void EXTERNAL_LOG(const std::string& msg);
void OS_OPEN_LOGFILE(const std::string& path);
void OS_CLOSE_LOGFILE();

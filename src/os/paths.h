// Path helpers and file-system operations. Paths are built with "/"; helpers
// that take a path apart also accept "\". Windows drive roots ("C:\", "c:/")
// still count as roots, so such paths are recognised as absolute.
#pragma once

#include <string>

inline constexpr char SLASH[] = "/";

// Pure path helpers: they touch no file (ABSOLUTE_PATH reads the current folder).

// Drops trailing "/" and "\", but never shortens the path below its root.
std::string TRIM_TRAILING_SLASHES(const std::string& path);
// "x:\" or "x:/" (the first three characters, case kept) for a drive letter x, else "".
std::string GET_WINDOWS_PATH_ROOT(const std::string& path);
// The drive root, else a single leading "/" or "\", else "".
std::string GET_PATH_ROOT(const std::string& path);
bool IS_ABSOLUTE_PATH(const std::string& path);
// path when absolute, else the current folder + "/" + path (not simplified).
std::string ABSOLUTE_PATH(const std::string& path);
// The last component after trailing separators are dropped; "" for a bare root.
std::string TRIMPATH(const std::string& path);
// path without the extension and its dot. A dot that starts the last component
// (".profile") or lies in a folder name is no extension.
std::string TRIMEXTENSION(const std::string& path);

// File-system operations.

// A regular file is at path (no open test). "" is logged and gives false.
bool REAL_ISFILE(const std::string& path);
// A regular file at path that can be opened for reading.
bool FILEISREADABLE(const std::string& path);
// The same as FILEISREADABLE: a locked or unreadable file counts as missing.
bool ISFILE(const std::string& path);
// Deletes a file; a failure is logged and gives false.
bool KILLFILE(const std::string& path);
// Deletes a file when REAL_ISFILE finds one; true when there was nothing to delete.
bool SAFEKILL(const std::string& path);

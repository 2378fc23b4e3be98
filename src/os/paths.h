// Path helpers and file-system operations. Paths are built with "/"; helpers
// that take a path apart also accept "\". Windows drive roots ("C:\", "c:/")
// still count as roots, so such paths are recognised as absolute.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char SLASH[] = "/";

// FINDFILES kind for files and folders together (the other kinds are the
// FileTypeCode values FT_FILE and FT_DIRECTORY of os/os_posix.h).
inline constexpr int32_t FT_FILE_OR_DIRECTORY = 10;

// ---- Pure path helpers ------------------------------------------------------
// They touch no file; ABSOLUTE_PATH, ABSOLUTE_WITH_ORIG_PATH and
// SIMPLIFY_PATH_FURTHER read the current folder or orig_dir. A root is a drive
// root ("x:/" or "x:\", three characters as given) or a single leading "/" or
// "\"; "C:" and "C:name" have none. Case is kept; comparisons that ignore case
// lower-case ASCII letters only.

// Every "\" replaced by "/".
std::string NORMALIZE_PATH(const std::string& path);
// path + "/" unless path is "" or already ends in "/" (a trailing "\" still
// gets one).
std::string ADD_TRAILING_SLASH(const std::string& path);
// Drops trailing "/" and "\", but never shortens the path below its root.
std::string TRIM_TRAILING_SLASHES(const std::string& path);
// "x:\" or "x:/" (the first three characters, case kept) for a drive letter x, else "".
std::string GET_WINDOWS_PATH_ROOT(const std::string& path);
// The drive root, else a single leading "/" or "\", else "".
std::string GET_PATH_ROOT(const std::string& path);
// path without the characters of its root.
std::string TRIM_PATH_ROOT(const std::string& path);
bool IS_ABSOLUTE_PATH(const std::string& path);
// A leading separator or a drive root; the same answers as IS_ABSOLUTE_PATH.
bool IS_POSSIBLY_ABSOLUTE_PATH(const std::string& path);
// A relative path with no ".." step and no NUL byte: it stays inside whatever
// folder it is taken relative to.
bool relative_path_stays_inside(const std::string& path);
// path when absolute, else the current folder + "/" + path (not simplified).
std::string ABSOLUTE_PATH(const std::string& path);
// path when absolute, else orig_dir + "/" + path; then a trailing "/" when add_slash.
std::string ABSOLUTE_WITH_ORIG_PATH(const std::string& path, bool add_slash);
// The last component after trailing separators are dropped; "" for a bare root.
std::string TRIMPATH(const std::string& path);
// The folder part with "/" separators: "C:\a\b.txt" gives "C:/a", "/b" gives
// "/", "b.txt" gives "". A cut into the root gives the root.
std::string TRIMFILENAME(const std::string& path);
// The extension without its dot; "" when the last component has no dot or
// starts with it (".profile").
std::string JUSTEXTENSION(const std::string& path);
// path without the extension and its dot. A dot that starts the last component
// (".profile") or lies in a folder name is no extension.
std::string TRIMEXTENSION(const std::string& path);
// Separators unified to "/", empty and "." components dropped, ".." resolved
// against the component before it. An absolute path never climbs above its
// root; a relative one keeps its leading ".." components. "" and "." give ".".
std::string SIMPLIFY_PATH(const std::string& path);
// SIMPLIFY_PATH(path), made relative to base (the current folder when base is
// "") when it lies inside base, compared ignoring case: "." for base itself.
std::string SIMPLIFY_PATH_FURTHER(const std::string& path, const std::string& base);
// SIMPLIFY_PATH(path + levels times "/.."), with a trailing "/".
std::string PARENTDIR(const std::string& path, int32_t levels = 1);
// The simplified lower-cased spellings are equal; neither is made absolute.
bool PATHS_EQUAL(const std::string& a, const std::string& b);
// path between double quotes; nothing inside is escaped.
std::string ESCAPE_FILENAME(const std::string& path);
// A malloc'd C string holding ESCAPE_FILENAME(path) for the caller to free();
// a null path reads as "".
char* ESCAPE_FILENAMEC(const char* path);
// Every byte 127..160 replaced by "?", for display.
std::string DECODE_FILENAME(const std::string& name);
// name without the characters of "/\:*?[]<>" and without bytes below 32 or above 127.
std::string FIXFILENAME(const std::string& name);
// False when name holds "/", "\" or a byte below 32; true otherwise (also for "").
bool LUMP_FILENAME_VALID(const std::string& name);
// b when b is absolute or a is ""; else TRIM_TRAILING_SLASHES(a) + "/" + b.
std::string JOIN_PATH(const std::string& a, const std::string& b);

// ---- File-system operations -------------------------------------------------
// Symbolic links are followed except where KILLDIR and the tree walkers say
// otherwise. The empty path is the current folder where a folder is expected.

// GET_FILE_TYPE(path) is FT_DIRECTORY (true for "").
bool ISDIR(const std::string& path);
// Nothing at path.
bool IS_NOT_FILE(const std::string& path);
// A regular file is at path (no open test). "" is logged and gives false.
bool REAL_ISFILE(const std::string& path);
// A regular file at path that opens for reading through OPENFILE.
bool FILEISREADABLE(const std::string& path);
// The same as FILEISREADABLE: a locked or unreadable file counts as missing.
bool ISFILE(const std::string& path);
// Opens path for reading and writing through OPENFILE (creating a missing
// file, which is deleted again). False for folders.
bool FILEISWRITEABLE(const std::string& path);
// Files can be written in folder ("" is the current folder): a game's marker
// file there ("archinym.lmp", else "tarnwick.gen") must be writable, and a
// probe file "__testwrite_<0..99999>.tmp" is created and deleted.
bool DIRISWRITEABLE(const std::string& folder);
// Makes sure a file exists at path, keeping an existing one's bytes.
void TOUCHFILE(const std::string& path);
// Creates one folder level. 0 when created, when a folder already exists
// (logged) or when anything else stands at path (silently); 1 on any other
// failure (logged).
int32_t MAKEDIR(const std::string& path);
// Really closes the lazily closed files, then deletes the file; a failure is
// logged and gives false.
bool KILLFILE(const std::string& path);
// Deletes a file when REAL_ISFILE finds one; true when there was nothing to delete.
bool SAFEKILL(const std::string& path);
// path lies inside (not at) a run folder beside tmpdir, a folder whose name
// ends in ".tmp" directly in the folder that holds tmpdir: this run's private
// temporary folder or another program's, such as the editor's. Links in the
// folders that hold path are resolved first.
bool inside_run_folder(const std::string& path);
// Deletes every entry of folder (hidden ones too), with recurse also its
// sub-folders, then folder itself. A symbolic link is never followed: a link
// in the tree, or folder itself being one, is removed as a link and its
// target stays intact. Refused (reported as a bug, nothing deleted): a path of
// 4 characters or less; a folder that DIRISWRITEABLE rejects; "/"; the home
// folder ($HOME) or the program folder (app_dir), or any folder holding
// either; and any folder that is neither strictly below root (when given) nor
// a run folder beside tmpdir (a folder whose name ends in ".tmp" directly in
// the folder that holds tmpdir) or inside one. Locations are compared after
// resolving symbolic links in the folders that hold them.
void KILLDIR(const std::string& folder, bool recurse, const std::string& root = "");
// names becomes the names (no folder) of the entries of folder that match mask
// ignoring ASCII case ("*" and "?" wildcards; "" and "*.*" match every name),
// in the system's order. kind FT_FILE lists non-folders, FT_DIRECTORY folders,
// FT_FILE_OR_DIRECTORY both (links count as what they point to); names that
// start with "." are hidden and listed only with findhidden; "." and ".." never.
// An empty folder or a bad kind is reported as a bug and gives no names.
void FINDFILES(const std::string& folder, const std::string& mask, int32_t kind, bool findhidden,
               std::vector<std::string>& names);
// The path with its last component spelled as on disk (matched ignoring ASCII
// case among entries of kind), or path unchanged when nothing matches or path
// holds "*" or "?". A bare name comes back with the absolute current folder.
// Several matches are logged; the exact spelling is preferred, else the first.
std::string FIND_FILE_ANYCASE(const std::string& path, int32_t kind);
// Checks a relative path given by a script: the simplified path when it names
// an existing file or folder inside the current folder (symbolic links
// resolved), else an error text that names nothing: "Absolute path not
// allowed: " + path (also for "C:name"), "Path outside the current folder not
// allowed: " + path, or "Can't find " + the simplified path.
std::string FIND_FILE_PORTABLY(const std::string& path);
// Copies source over destination (through the file-open filter) and makes the
// copy writable; true when both worked.
bool WRITEABLECOPYFILE(const std::string& source, const std::string& destination);
// Copies every file (not sub-folders) of source into the existing destination,
// hidden ones with copyhidden, names lower-cased with lowercase. Failed copies
// are skipped.
void COPYFILES(const std::string& source, const std::string& destination, bool copyhidden, bool lowercase);
// Copies a folder tree into the new folder destination (symbolic links to
// folders are not descended). "" on success, else an error text.
std::string COPYDIRECTORY(const std::string& source, const std::string& destination, bool copyhidden);
// COPYDIRECTORY with hidden files; on failure shows the error and deletes a
// destination folder that this call created.
bool CONFIRMED_COPYDIRECTORY(const std::string& source, const std::string& destination);
// Copies one file and checks the copy; failures are shown. The copy is made writable.
bool CONFIRMED_COPY(const std::string& source, const std::string& destination);
// Bytes in all files of the tree (hidden ones included, links to folders not
// descended), summed in 32 bits (wrapping).
int32_t COUNT_DIRECTORY_SIZE(const std::string& folder);
// "N/A" for no readable file; else "<n> B", or KB or MB with one decimal
// below 100 units ("1.0 KB", "1024 KB").
std::string FILESIZE(const std::string& path);

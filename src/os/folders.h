// Where the program keeps and finds things on disk: its own folder, the folder
// current at start, the settings, documents and temporary folders, its data,
// help and support folders, and the outside helper programs it runs.
#pragma once

#include <string>

#include "os/os_posix.h"

// ---- Folder globals: set once at start-up by the game shell, in this order --
extern std::string orig_dir;       // current folder at start; no trailing separator
extern std::string app_dir;        // the program's folder; ends in "/"
extern std::string settings_dir;   // per-user settings folder; no trailing separator
extern std::string documents_dir;  // a writable folder for the user's documents
extern std::string tmpdir;         // this run's private temporary folder; ends in "/"
// All five empty, as at program load (the folders on disk are left alone).
void reset_folders();

// app_dir = the folder of the running executable + "/" ("" when the system
// can't tell, which reads as the current folder).
void SET_APP_DIR();
// $XDG_CONFIG_HOME (else ~/.config) + "/TARNWICK"; without either, the
// program's folder + "/TARNWICK-settings". Created when missing; the path is
// returned even when that fails.
std::string GET_SETTINGS_DIR();
// $HOME, "" when unset.
std::string GET_HOME_DIR();
// The first writable of: OS_GET_DOCUMENTS_DIR() (never "/"), $HOME +
// "/Desktop", the current folder (absolute); else app_dir untested.
std::string GET_DOCUMENTS_DIR();
// Creates this run's folder "tarnwick" + YYYYMMDDhhmmss (local time) + "." +
// 0..999 + ".tmp" + "/" under the first writable of $TMPDIR, $TEMP, $TMP (unset
// or empty ones skipped), "/tmp", the program's folder, the current folder.
// The folder is made with mkdir mode 0700 and must not exist before: a name
// already taken (by anything, links too) draws a new number. Every failure is
// a fatal error ("" if the fatal-error hook returns).
std::string GET_TMPDIR();
// app_dir + "data" when it is a folder, else "data" in the current folder
// (created when missing); "" when it can't be created.
std::string GET_DATA_DIR();
// The same as GET_FILE_TYPE(path).
FileTypeCode GET_FILE_TYPE_LOGGED(const std::string& path);

// The first of name, "data/" + name, app_dir + name, app_dir + "data/" + name
// that is a file (FINDDATAFILE) or a folder (FINDDATADIR); "". With
// error_if_missing a blank name is shown as a bug and a missing one as an error.
std::string FINDDATAFILE(const std::string& name, bool error_if_missing);
std::string FINDDATADIR(const std::string& name, bool error_if_missing);
// The shared body; kind is FT_FILE or FT_DIRECTORY.
std::string FINDDATAFILE_INTERNAL2(const std::string& name, FileTypeCode kind, bool error_if_missing);
// The candidate search without messages.
std::string FINDDATAFILE_INTERNAL(const std::string& name, FileTypeCode kind);
// path relative to the data folder with "/" separators ("sub/file.png"); a
// path outside it gives the notice "Not a valid asset file: not inside " +
// GET_DATA_DIR() and "". Relative paths are taken from the current folder.
std::string FILENAME_RELATIVE_TO_DATADIR(const std::string& path);

// documents_dir + "/twkhelp" when HELP_DIR_HELPER accepts it, else app_dir +
// "twkhelp" whether or not it exists.
std::string GET_HELP_DIR(const std::string& helpfile = "");
// helpfile "": folder is a folder; else folder + "/" + helpfile is a readable file.
bool HELP_DIR_HELPER(const std::string& folder, const std::string& helpfile);
// The program's folder + "/support", else settings_dir + "/support", each
// created when missing; "" (shown as an error) when neither can be had.
std::string GET_SUPPORT_DIR();

// Outside helper programs ("wget", "curl", "jpegtran", "gifsicle", "unzip",
// "zip") are executable files named appname, without extension. Nothing is
// ever downloaded: where a download would be offered, the user is told which
// Debian package provides the program.

// app_dir + appname when it is a readable executable file, else FIND_WINDOWS_HELPER_APP.
std::string FIND_HELPER_APP(const std::string& appname, bool try_install = false,
                            const std::string& url = "");
// The support folder's appname, else the first executable regular file named
// appname in an absolute folder of $PATH (empty and relative entries skipped;
// the system's default search path when PATH is unset); else, with try_install,
// INSTALL_WINDOWS_HELPER_APP; else "".
std::string FIND_WINDOWS_HELPER_APP(const std::string& appname, bool try_install, const std::string& url);
// Tells the user (VISIBLE_DEBUG) that appname was not found and which Debian
// package installs it; always "". url is kept for callers and left unchanged.
std::string INSTALL_WINDOWS_HELPER_APP(const std::string& appname, std::string& url);
// The notice for missing helper programs: names + " is missing." or, when names
// holds " and ", names + " are both missing (only one required).", then where
// the program belongs, and for "oggenc"/"madplay" the packages that have them.
std::string MISSING_HELPER_MESSAGE(const std::string& names);

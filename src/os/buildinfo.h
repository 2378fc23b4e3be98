// The texts that name this build of the engine, for the version option, the
// debug log, the crash report and the version stamps in saved data. They are
// set during static initialisation: don't read them from another static initialiser.
#pragma once

#include <cstdint>
#include <string>

// "TARNWICK wip 20210414": product, branch and build date (YYYYMMDD). The editor's
// version text is compared with it byte for byte.
extern const std::string short_version;
// "TARNWICK Editor version wip".
extern const std::string version_editor_string;
// Build date "." revision, "gfx_" + the graphics backends joined by "+", the music
// backend: "20210414.<revision> gfx_sdl2+classic music_sdl2".
extern const std::string version_build;
// The branch name, "wip".
extern const std::string version_branch;
// Product, branch, date "." revision, graphics backends "/" music backend, the
// compilers, the processor, "pdb" when built with debug information, and
// "Built on " + the build machine's name.
extern const std::string long_version;
// The graphics backends in preference order, each followed by a space.
extern const std::string supported_gfx_backends;
// The build settings that matter when reading a log or a report, e.g. " release asan".
extern const std::string build_options;

// The build date as the decimal number yyyymmdd.
extern const int32_t version_date;
// The source revision: TW_VERSION "major.minor.patch" as
// major * 10000 + minor * 100 + patch, so that later versions count higher.
extern const int32_t version_revision;

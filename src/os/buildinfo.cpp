/*
 * Puts together the texts and numbers that identify the build, using constants, compiler macros
 * and the macros the build defines. TW_VERSION is parsed by revision_of at compile time, so a
 * malformed version stops the build. The make_ functions then join product, branch, date, backends
 * and compiler into the exported strings while static objects are being initialised.
 */
#include "os/buildinfo.h"

#ifndef TW_VERSION
#error "TW_VERSION (major.minor.patch) must be defined by the build"
#endif

// Two steps are needed: an argument next to # isn't expanded, so TW_STRINGIFY_(__GNUC__) alone
// would give "__GNUC__" and not the number.
#define TW_STRINGIFY_(x) #x
#define TW_STRINGIFY(x) TW_STRINGIFY_(x)

// The compiler of this file. The date of a pre-release compiler is part of
// __VERSION__, but not of the numbers used here.
#if defined(__clang__)
#define TW_CXX_COMPILER                                              \
  "clang++ " TW_STRINGIFY(__clang_major__) "." TW_STRINGIFY(__clang_minor__) "." \
      TW_STRINGIFY(__clang_patchlevel__)
#elif defined(__GNUC__)
#define TW_CXX_COMPILER \
  "g++ " TW_STRINGIFY(__GNUC__) "." TW_STRINGIFY(__GNUC_MINOR__) "." TW_STRINGIFY(__GNUC_PATCHLEVEL__)
#else
#define TW_CXX_COMPILER "unknown C++ compiler"
#endif

#if defined(__x86_64__)
#define TW_PROCESSOR "x86_64"
#elif defined(__i386__)
#define TW_PROCESSOR "x86"
#elif defined(__aarch64__)
#define TW_PROCESSOR "arm64"
#elif defined(__arm__)
#define TW_PROCESSOR "arm"
#elif defined(__riscv)
#define TW_PROCESSOR "riscv"
#else
#define TW_PROCESSOR "unknown processor"
#endif

namespace {

constexpr const char kProduct[] = "TARNWICK";
constexpr const char kBranch[] = "wip";
constexpr int32_t kBuildDate = 20210414;
// The graphics backends of the program's list (backends/backends.cpp), in
// preference order; directx is a library, loaded when it is there.
constexpr const char* kGfxBackends[] = {"sdl2", "directx", "classic"};
constexpr const char kMusicBackend[] = "sdl2";

// "major.minor.patch" as major * 10000 + minor * 100 + patch; -1 for any other
// form or for minor or patch above 99.
constexpr int32_t revision_of(const char* version) {
  int32_t parts[3] = {0, 0, 0};
  int part = 0;
  bool digit_seen = false;
  for (const char* p = version; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      parts[part] = parts[part] * 10 + (*p - '0');
      // This limit keeps the arithmetic inside int32_t: the largest result is 20000 * 10000 + 99 *
      // 100 + 99 = 200009999.
      if (parts[part] > 20000) return -1;
      digit_seen = true;
    } else if (*p == '.' && digit_seen && part < 2) {
      ++part;
      digit_seen = false;
    } else {
      return -1;
    }
  }
  // A trailing dot leaves digit_seen false, so "1.2." fails. Minor and patch have two decimal
  // places each in the result: 1.100.0 would give 20000, the same as 2.0.0.
  if (part != 2 || !digit_seen || parts[1] > 99 || parts[2] > 99) return -1;
  return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

constexpr int32_t kRevision = revision_of(TW_VERSION);
static_assert(kRevision >= 0, "TW_VERSION must be major.minor.patch, minor and patch below 100");
static_assert(revision_of("1.2.3") == 10203 && revision_of("0.1") == -1 &&
              revision_of("1..2") == -1 && revision_of("1.2.3a") == -1 &&
              revision_of("1.100.0") == -1);

std::string gfx_backends_joined(const char* separator) {
  std::string out;
  for (const char* name : kGfxBackends) {
    // An empty out marks the first name, which holds as long as no backend name is empty.
    if (!out.empty()) out += separator;
    out += name;
  }
  return out;
}

std::string date_and_revision() { return std::to_string(kBuildDate) + "." + std::to_string(kRevision); }

std::string make_long_version() {
  // The compiler and processor macros are string literals that merge with their neighbours at
  // compile time, so TW_C_COMPILER and TW_BUILD_HOST must be defined as quoted literals too.
  std::string out = std::string(kProduct) + " " + kBranch + " " + date_and_revision() + " gfx_" +
                    gfx_backends_joined("+") + "/music_" + kMusicBackend + " " TW_CXX_COMPILER;
#ifdef TW_C_COMPILER
  out += " C " TW_C_COMPILER;
#endif
  out += " " TW_PROCESSOR;
#ifdef TW_DEBUG_INFO
  out += " pdb";
#endif
#ifdef TW_BUILD_HOST
  out += " Built on " TW_BUILD_HOST;
#else
  out += " Built on unknown";
#endif
  return out;
}

std::string make_supported_gfx_backends() {
  std::string out;
  for (const char* name : kGfxBackends) out += std::string(name) + " ";
  return out;
}

}  // namespace

// These two are constant initialised, so unlike the strings below they have their values before
// any dynamic initialiser runs.
const int32_t version_date = kBuildDate;
const int32_t version_revision = kRevision;

const std::string short_version = std::string(kProduct) + " " + kBranch + " " + std::to_string(kBuildDate);
const std::string version_editor_string = std::string(kProduct) + " Editor version " + kBranch;
const std::string version_build =
    date_and_revision() + " gfx_" + gfx_backends_joined("+") + " music_" + kMusicBackend;
const std::string version_branch = kBranch;
const std::string long_version = make_long_version();
const std::string supported_gfx_backends = make_supported_gfx_backends();

namespace {
// Each word brings its own leading space because version_text appends the result straight to
// long_version.
std::string make_build_options() {
  std::string text;
#ifdef NDEBUG
  text += " release";
#else
  text += " debug";
#endif
#if defined(__SANITIZE_ADDRESS__)
  text += " asan";
#endif
  return text;
}
}  // namespace

const std::string build_options = make_build_options();

# Compiler settings shared by every target.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

option(TW_BUILD_TESTS "Build the unit and end-to-end tests" ON)
option(TW_BUILD_BENCH "Build the benchmarks" OFF)
option(TW_BUILD_E2E "Build the end-to-end tests" ON)
option(TW_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TW_BUILD_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(TW_WERROR "Treat compiler warnings as errors (the builds of make test)" OFF)

# 32-bit integer arithmetic wraps, as game data and scripts expect.
add_compile_options(-Wall -Wextra -fwrapv)
if(TW_WERROR)
  add_compile_options(-Werror)
endif()

if(TW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every library the fuzz targets link is built with coverage and the
# sanitizers; the targets themselves add libFuzzer (fuzz/CMakeLists.txt).
if(TW_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TW_BUILD_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

set(TW_CRASH_REPORT_ADDRESS "" CACHE STRING
    "Address the error screen asks users to send bug reports to (empty: to the game's author)")
# Build trees configured before keep the old default, an address nobody reads.
if(TW_CRASH_REPORT_ADDRESS STREQUAL "crash-reports@tarnwick.example")
  set_property(CACHE TW_CRASH_REPORT_ADDRESS PROPERTY VALUE "")
endif()

# Libraries from Debian's packages (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

if(TW_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(TW_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  # JSON parsers: baselines of bench_reload, used nowhere else.
  find_package(simdjson REQUIRED)
  find_package(RapidJSON REQUIRED)  # headers only: RAPIDJSON_INCLUDE_DIRS, no target
endif()

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

# Libraries from Debian's packages (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

if(TW_BUILD_TESTS OR TW_BUILD_BENCH OR TW_BUILD_FUZZ)
  # The fixture builder, which also writes the demo game, uses GoogleTest's checks.
  find_package(GTest REQUIRED)
endif()
if(TW_BUILD_TESTS)
  include(GoogleTest)
  # giflib decodes the GIFs we write, in tests only: the program has no GIF reader.
  find_package(GIF REQUIRED)
endif()
if(TW_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  # JSON parsers: baselines of bench_reload, used nowhere else.
  find_package(simdjson REQUIRED)
  find_package(RapidJSON REQUIRED)  # headers only: RAPIDJSON_INCLUDE_DIRS, no target
endif()

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)

# Image files: libjpeg-turbo decodes JPEGs; LodePNG (no pkg-config file in
# Debian's package) codes PNGs.
find_package(JPEG REQUIRED)
find_path(LODEPNG_INCLUDE_DIR lodepng.h REQUIRED)
find_library(LODEPNG_LIBRARY lodepng REQUIRED)
add_library(lodepng::lodepng UNKNOWN IMPORTED)
set_target_properties(lodepng::lodepng PROPERTIES
  IMPORTED_LOCATION ${LODEPNG_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${LODEPNG_INCLUDE_DIR})
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

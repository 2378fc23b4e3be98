message(STATUS "TARNWICK ${PROJECT_VERSION}: build type ${CMAKE_BUILD_TYPE}, "
               "tests ${TW_BUILD_TESTS}, benchmarks ${TW_BUILD_BENCH}, sanitizers ${TW_SANITIZE}, fuzz ${TW_BUILD_FUZZ}, "
               "warnings as errors ${TW_WERROR}")

# Wine tests: programs of the Windows build run under Wine, inside the test
# bench of this build folder (scripts/wine-bench, scripts/wine-run).
#
#   vg_add_wine_test(NAME <name> COMMAND <target-or-path> [args...]
#                    [TIMEOUT <seconds>])
#
# Each test is labelled "wine", needs the bench fixture (started before the
# first Wine test, stopped after the last) and holds the bench's resource
# lock, so Wine tests run one at a time even under ctest -j.

set(VG_WINE_BENCH ${CMAKE_SOURCE_DIR}/scripts/wine-bench)
set(VG_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run)
set(VG_WINE_ENV VG_BUILD_DIR=${CMAKE_BINARY_DIR})

if(NOT TEST wine_bench_start)
  add_test(NAME wine_bench_start COMMAND bash ${VG_WINE_BENCH} start)
  add_test(NAME wine_bench_stop COMMAND bash ${VG_WINE_BENCH} stop)
  set_tests_properties(wine_bench_start PROPERTIES
    FIXTURES_SETUP wine_bench TIMEOUT 300)
  set_tests_properties(wine_bench_stop PROPERTIES
    FIXTURES_CLEANUP wine_bench TIMEOUT 120)
  set_tests_properties(wine_bench_start wine_bench_stop PROPERTIES
    LABELS wine RESOURCE_LOCK wine_bench ENVIRONMENT "${VG_WINE_ENV}")
endif()

function(vg_add_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT" "COMMAND")
  if(NOT arg_NAME OR NOT arg_COMMAND)
    message(FATAL_ERROR "vg_add_wine_test: NAME and COMMAND are required")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  list(POP_FRONT arg_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  add_test(NAME ${arg_NAME} COMMAND bash ${VG_WINE_RUN} ${program} ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES
    LABELS wine
    FIXTURES_REQUIRED wine_bench
    RESOURCE_LOCK wine_bench
    TIMEOUT ${arg_TIMEOUT}
    ENVIRONMENT "${VG_WINE_ENV};VG_TEST_NAME=${arg_NAME}")
endfunction()

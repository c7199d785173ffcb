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

# One Wine test per GoogleTest suite of a test program, so that ctest lists
# and runs them one by one (ctest -R config):
#
#   vg_add_wine_gtest_suites(TARGET <target> SOURCES <files...>
#                            [PREFIX <prefix>] [TIMEOUT <seconds>]
#                            [ELSEWHERE <suites...>])
#
# The suites are the first arguments of TEST, TEST_F, TEST_P, TYPED_TEST and
# TYPED_TEST_P at the start of a line of the sources. Each becomes the test
# <prefix>.<file>.<Suite> (file: the name of the first source that holds it,
# without _test.cpp), running the program with --gtest_filter=Suite.*,
# */Suite.* (instantiations) and Suite/*.* (typed suites). One more test,
# <prefix>.unlisted, runs every case that no suite filter names (cases made
# by macros of other shapes), so each case runs, and is counted, exactly
# once. Suites named after ELSEWHERE have a test of their own on another
# bench (a screen of another depth, say) and get none here. Each test
# writes its own report, test-results/<test name>.xml. The sources are
# configure dependencies: a new suite is picked up at the next build.
function(vg_add_wine_gtest_suites)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;PREFIX;TIMEOUT" "SOURCES;ELSEWHERE")
  if(NOT arg_PREFIX)
    set(arg_PREFIX wine)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 600)
  endif()
  set(suites)
  foreach(source ${arg_SOURCES})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    get_filename_component(file ${source} NAME_WE)
    string(REGEX REPLACE "_test$" "" file "${file}")
    file(STRINGS ${source} lines REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\([ \t]*[A-Za-z_][A-Za-z0-9_]*")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\([ \t]*([A-Za-z_][A-Za-z0-9_]*).*" "\\3" suite "${line}")
      if(NOT suite IN_LIST suites)
        list(APPEND suites ${suite})
        set(file_of_${suite} ${file})
      endif()
    endforeach()
  endforeach()
  set(everything)
  foreach(suite ${suites})
    set(filter "${suite}.*:*/${suite}.*:${suite}/*.*")
    if(NOT suite IN_LIST arg_ELSEWHERE)
      vg_add_wine_test(NAME ${arg_PREFIX}.${file_of_${suite}}.${suite}
                       COMMAND ${arg_TARGET} --gtest_filter=${filter} TIMEOUT ${arg_TIMEOUT})
    endif()
    string(APPEND everything ":${filter}")
  endforeach()
  string(SUBSTRING "${everything}" 1 -1 everything)
  vg_add_wine_test(NAME ${arg_PREFIX}.unlisted
                   COMMAND ${arg_TARGET} --gtest_filter=*-${everything} TIMEOUT ${arg_TIMEOUT})
endfunction()

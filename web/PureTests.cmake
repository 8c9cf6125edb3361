# The pure libraries' GoogleTest suites, built to JavaScript and WebAssembly and run under node
# on the real file system (-sNODERAWFS=1). GoogleTest comes from Debian's sources. The test
# folders are the native build's own: each declares its pure suites with dunmarrow_pure_test,
# and its suites that need a program, the file layer or zlib with dunmarrow_test, which declares
# nothing here.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

set(tests ${PROJECT_SOURCE_DIR}/tests)
# The tests' scratch folders and byte helpers, which work on node's real file system here.
add_library(test_support STATIC ${tests}/support/temp_dir.cpp)
# Tests include each other's headers, spelled from the repository's root; the programs' fixed
# texts the tests compare with come from their headers too.
target_include_directories(test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(test_support PRIVATE dunmarrow_warnings)

# dunmarrow_pure_test(NAME SOURCES... [LIBS lib...])
function(dunmarrow_pure_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support gtest_main gmock
                        dunmarrow_warnings)
  target_link_options(${name} PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

function(dunmarrow_test)
endfunction()

# No windowed editor is built here, so the test folders leave out their window tests.
set(DUNMARROW_WINDOWS OFF)
foreach(folder rom_common maze_packer level_editor attribute_editor)
  add_subdirectory(${tests}/${folder} ${CMAKE_BINARY_DIR}/tests/${folder})
endforeach()

# A call to the operating system added to a pure library fails here: emscripten's libc would
# link most of them, so the libraries' undefined symbols are checked instead.
find_program(DUNMARROW_NM NAMES llvm-nm llvm-nm-14 REQUIRED)
add_test(NAME PureLibraries.CallNothingOfTheOperatingSystem
         COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/pure-check.sh web ${DUNMARROW_NM}
                 $<TARGET_FILE:level_core> $<TARGET_FILE:level_info> $<TARGET_FILE:attribute_core> $<TARGET_FILE:rom_common>
                 $<TARGET_FILE:maze_packer> $<TARGET_FILE:sample_set>)

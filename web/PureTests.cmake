# The pure libraries' GoogleTest suites, built to JavaScript and WebAssembly and run under node
# on the real file system (-sNODERAWFS=1). GoogleTest comes from Debian's sources. Left out, as
# they need more than the pure libraries: rom_pair_test (the file layer and the dialogue),
# bps_test (CHIP_MAKE's builder), checksums_test (zlib as its reference), attribute_lint_test
# (CHIP_CHECK itself).
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

set(tests ${PROJECT_SOURCE_DIR}/tests)
# dunmarrow_wasm_test(NAME SOURCES... LIBS lib...)
function(dunmarrow_wasm_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  list(TRANSFORM ARG_UNPARSED_ARGUMENTS PREPEND ${tests}/)
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  # Tests include each other's headers, spelled from the repository's root.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gtest_main gmock dunmarrow_warnings)
  target_link_options(${name} PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

dunmarrow_wasm_test(rom_common_test
  rom_common/accepted_files_test.cpp
  rom_common/maze_directory_test.cpp
  rom_common/maze_slots_test.cpp
  rom_common/maze_stream_test.cpp
  rom_common/result_test.cpp
  rom_common/rom_set_test.cpp
  chip_check/lint_test.cpp
  LIBS rom_common)
# The hero patch's tests make their chip images with the test support's helpers (temp_dir.cpp,
# which works on node's real file system here).
dunmarrow_wasm_test(hero_patch_test attribute_patcher/hero_patch_test.cpp support/temp_dir.cpp
                    LIBS rom_common)
dunmarrow_wasm_test(maze_packer_test
  maze_packer/maze_encoder_test.cpp
  maze_packer/row_coder_test.cpp
  maze_packer/rom_set_pack_test.cpp
  maze_packer/pack_set_test.cpp
  LIBS maze_packer sample_set)
dunmarrow_wasm_test(level_core_test
  level_editor/level_file_test.cpp
  level_editor/edit_history_test.cpp
  level_editor/stamp_test.cpp
  level_editor/tile_pictures_test.cpp
  LIBS level_core)
target_compile_definitions(level_core_test PRIVATE DUNMARROW_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
dunmarrow_wasm_test(attribute_core_test attribute_editor/attribute_core_test.cpp
                    LIBS attribute_core)

# A call to the operating system added to a pure library fails here: emscripten's libc would
# link most of them, so the libraries' undefined symbols are checked instead.
find_program(DUNMARROW_NM NAMES llvm-nm llvm-nm-14 REQUIRED)
add_test(NAME PureLibraries.CallNothingOfTheOperatingSystem
         COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/pure-check.sh web ${DUNMARROW_NM}
                 $<TARGET_FILE:level_core> $<TARGET_FILE:level_info> $<TARGET_FILE:attribute_core> $<TARGET_FILE:rom_common>
                 $<TARGET_FILE:maze_packer> $<TARGET_FILE:sample_set>)

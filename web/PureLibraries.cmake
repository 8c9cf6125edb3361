# The build under emscripten (em++, `make web`): the pure libraries alone, with warnings as
# errors when asked, their GoogleTest suites run under node, and the browser page over them.
# Nothing here links the file layer, the console skeleton, PNG or Qt, so a call to the operating
# system added to a pure library fails this link.
#
# Exceptions: emscripten turns catching off by default. The tests catch (EXPECT_THROW) and the
# page's binding layer turns any throw into a message instead of an aborted module, so the
# whole build compiles and links with -fexceptions.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_subdirectory(base)
add_subdirectory(level_editor/core)
add_subdirectory(attribute_editor/core)
add_subdirectory(rom_common)
add_subdirectory(maze_packer)
add_subdirectory(level_info)

# The sample ROM set as a library: the page's "Try the sample set" makes it from the same
# generator the native build uses (tools/ itself also holds programs that write files).
add_library(sample_set STATIC ${PROJECT_SOURCE_DIR}/tools/sample_set.cpp)
dunmarrow_headers(sample_set FOLDERS ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(sample_set PUBLIC maze_packer attribute_core rom_common level_core
                      PRIVATE dunmarrow_warnings)

if(DUNMARROW_TESTS)
  enable_testing()
  include(${CMAKE_CURRENT_LIST_DIR}/PureTests.cmake)
endif()

add_subdirectory(web)

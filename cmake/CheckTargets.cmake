# What every target built from this tree keeps to, checked once all folders are added:
# - it links dunmarrow_warnings itself, privately: nothing gets the warning set through another
#   target, and nothing hands it on;
# - the repository's root is not on its include path (dunmarrow_headers gives it its own folder),
#   so what it includes from another folder it must link.
function(dunmarrow_check_targets dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(private ${target} LINK_LIBRARIES)
    get_target_property(usage ${target} INTERFACE_LINK_LIBRARIES)
    if(NOT "dunmarrow_warnings" IN_LIST private)
      message(FATAL_ERROR "${target} does not link dunmarrow_warnings: add it to its PRIVATE "
                          "target_link_libraries")
    endif()
    if("dunmarrow_warnings" IN_LIST usage)
      message(FATAL_ERROR "${target} hands dunmarrow_warnings on to what links it: link it PRIVATE")
    endif()
    get_target_property(includes ${target} INCLUDE_DIRECTORIES)
    get_target_property(usage_includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if("${PROJECT_SOURCE_DIR}" IN_LIST includes OR "${PROJECT_SOURCE_DIR}" IN_LIST usage_includes)
      message(FATAL_ERROR "${target} has the repository's root on its include path: give it "
                          "dunmarrow_headers(${target}) and link what it includes")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    # Only this tree's own folders: a cross build adds GoogleTest's sources.
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subdir} ours)
    if(ours)
      dunmarrow_check_targets(${subdir})
    endif()
  endforeach()
endfunction()

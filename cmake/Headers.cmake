# dunmarrow_headers(TARGET [FOLDERS folder...]): the headers of the target's own source folder (or
# of the folders given), and no others, on its include path, spelled from the repository's root
# as in #include "rom_common/rom_pair.h". The include path is a folder of the build tree that
# holds a link to each source folder under its own path, so a target that includes another
# folder's header must link that folder's target. Public for a library, private for a program.
# PRIVATE names headers of the target's own folder that only its own sources see: the others
# are then linked one by one, and the whole folder is on the target's private include path and
# on that of TARGET_internals, for its tests.
function(dunmarrow_headers target)
  cmake_parse_arguments(ARG "" "" "FOLDERS;PRIVATE" ${ARGN})
  if(NOT ARG_FOLDERS)
    set(ARG_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  foreach(source ${ARG_FOLDERS})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${source})
    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    if(NOT ARG_PRIVATE)
      file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
      continue()
    endif()
    if(IS_SYMLINK ${root}/${folder})
      file(REMOVE ${root}/${folder})  # a whole-folder link of an earlier configuration
    endif()
    file(MAKE_DIRECTORY ${root}/${folder})
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.h)
    foreach(header ${headers})
      if(NOT header IN_LIST ARG_PRIVATE)
        file(CREATE_LINK ${source}/${header} ${root}/${folder}/${header} SYMBOLIC)
      endif()
    endforeach()
    set(own ${PROJECT_BINARY_DIR}/include-private/${target})
    file(MAKE_DIRECTORY ${own}/${parent})
    file(CREATE_LINK ${source} ${own}/${folder} SYMBOLIC)
    target_include_directories(${target} PRIVATE ${own})
    add_library(${target}_internals INTERFACE)
    target_include_directories(${target}_internals INTERFACE ${own})
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# cmake -P make_zip.cmake: the Windows zip. Takes ZIP, STRIP, OUTPUT, STAGE, VERSION, README,
# COPYRIGHT (the licence is the one debian/copyright states), EXECUTABLES, PAGE (the browser
# page, shipped as editors.html) and SAMPLES (the sample set's folder, shipped as samples\).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${STAGE})
set(folder ${STAGE}/dunmarrow-${VERSION})
file(MAKE_DIRECTORY ${folder})
foreach(exe ${EXECUTABLES})
  get_filename_component(name ${exe} NAME)
  execute_process(COMMAND ${STRIP} -o ${folder}/${name} ${exe} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Text files with Windows line ends, whatever the checkout has.
function(write_crlf path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${path} "${text}")
endfunction()

file(COPY_FILE ${PAGE} ${folder}/editors.html)
file(MAKE_DIRECTORY ${folder}/samples)
file(GLOB samples ${SAMPLES}/*)
foreach(sample ${samples})
  get_filename_component(name ${sample} NAME)
  file(COPY_FILE ${sample} ${folder}/samples/${name})
endforeach()

file(READ ${README} readme)
string(REPLACE "@VERSION@" "${VERSION}" readme "${readme}")
write_crlf(${folder}/README.txt "${readme}")

# The licence: the copyright line and the Expat text of debian/copyright, unindented.
file(STRINGS ${COPYRIGHT} lines)
set(copyright "")
set(licence "")
set(in_licence OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^Copyright: (.*)")
    set(copyright "Copyright (c) ${CMAKE_MATCH_1}\n\n")
  elseif(line STREQUAL "License: Expat" AND NOT licence STREQUAL "")
    set(in_licence OFF)
  elseif(line STREQUAL "License: Expat")
    set(in_licence ON)
  elseif(in_licence AND line MATCHES "^ \\.$")
    string(APPEND licence "\n")
  elseif(in_licence AND line MATCHES "^ (.*)")
    string(APPEND licence "${CMAKE_MATCH_1}\n")
  elseif(in_licence)
    set(in_licence OFF)
  endif()
endforeach()
if(licence STREQUAL "")
  message(FATAL_ERROR "make_zip: no Expat licence text in ${COPYRIGHT}")
endif()
write_crlf(${folder}/LICENSE.txt "${copyright}${licence}")

file(REMOVE ${OUTPUT})
# -X: no Unix extra fields; the files in the order of their names.
file(GLOB_RECURSE entries RELATIVE ${STAGE} ${folder}/*)
list(SORT entries)
execute_process(COMMAND ${ZIP} -q -X ${OUTPUT} ${entries}
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)

# Installation with the GNU directories. The Debian package (debian/, scripts/build-package.sh)
# installs through these rules too.
include(GNUInstallDirs)

foreach(program CHIP_DIG CHIP_MAKE CHIP_HERO TILEWRIGHT HEROWRIGHT)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Each page names the suite's version, the project's; the package compresses them.
    configure_file(packaging/man/${program}.1 ${CMAKE_BINARY_DIR}/man/${program}.1 @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

# CHIP_CHECK's page is what the built program prints for --help, by help2man
# (packaging/man/chip_check_page.sh); a cross build cannot run the program to ask it.
if(TARGET CHIP_CHECK)
  install(TARGETS CHIP_CHECK RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  find_program(DUNMARROW_HELP2MAN help2man)
  if(CMAKE_CROSSCOMPILING)
  elseif(NOT DUNMARROW_HELP2MAN)
    message(STATUS "No help2man: CHIP_CHECK's manual page is left out (scripts/install-deps.sh "
                   "test installs it)")
  else()
    set(page ${CMAKE_BINARY_DIR}/man/CHIP_CHECK.1)
    add_custom_command(
      OUTPUT ${page}
      COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/man/chip_check_page.sh $<TARGET_FILE:CHIP_CHECK>
              ${DUNMARROW_HELP2MAN} ${PROJECT_SOURCE_DIR}/packaging/man/CHIP_CHECK.h2m ${page}
      DEPENDS CHIP_CHECK packaging/man/chip_check_page.sh packaging/man/CHIP_CHECK.h2m
      COMMENT "Writing CHIP_CHECK's manual page from its --help"
      VERBATIM)
    add_custom_target(chip_check_manual ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

if(DUNMARROW_WINDOWS)
  install(FILES packaging/tilewright.desktop packaging/herowright.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # Software centres show the release as the project names it.
  set(DUNMARROW_RELEASE_DATE 2026-12-24)  # the day PROJECT_VERSION was released
  foreach(editor tilewright herowright)
    configure_file(packaging/${editor}.metainfo.xml
                   ${CMAKE_BINARY_DIR}/metainfo/${editor}.metainfo.xml @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/metainfo/${editor}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  endforeach()
  install(FILES packaging/dunmarrow-tools.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

  # The icons in every size a desktop asks for, drawn from the 48-pixel pictures without
  # smoothing (packaging/icon_pngs.cpp).
  add_executable(icon_pngs packaging/icon_pngs.cpp)
  target_link_libraries(icon_pngs PRIVATE ui_common dunmarrow_warnings)
  set_target_properties(icon_pngs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  set(icon_sizes 16 32 48 64 128 256)
  set(icon_root ${CMAKE_BINARY_DIR}/icons/hicolor)
  set(icon_files)
  foreach(editor tilewright herowright)
    foreach(size ${icon_sizes})
      list(APPEND icon_files ${icon_root}/${size}x${size}/apps/${editor}.png)
    endforeach()
  endforeach()
  string(JOIN " " icon_size_words ${icon_sizes})
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND icon_pngs ${icon_root} ${icon_size_words}
            tilewright ${PROJECT_SOURCE_DIR}/level_editor/pictures/tilewright_icon.xpm
            herowright ${PROJECT_SOURCE_DIR}/attribute_editor/pictures/herowright_icon.xpm
    DEPENDS icon_pngs level_editor/pictures/tilewright_icon.xpm
            attribute_editor/pictures/herowright_icon.xpm
    COMMENT "Drawing the editors' icons in ${icon_root}"
    VERBATIM)
  add_custom_target(icons ALL DEPENDS ${icon_files})
  install(DIRECTORY ${icon_root} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

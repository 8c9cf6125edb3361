# Installation with the GNU directories, and a Debian package of it through CPack.
include(GNUInstallDirs)

foreach(program CHIP_DIG CHIP_MAKE CHIP_HERO CHIP_CHECK TILEWRIGHT HEROWRIGHT)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Manual pages are installed compressed, as Debian keeps them.
foreach(page CHIP_DIG CHIP_MAKE CHIP_HERO CHIP_CHECK)
  set(source ${PROJECT_SOURCE_DIR}/packaging/man/${page}.1)
  set(packed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${packed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND gzip -9nc ${source} > ${packed}
                     DEPENDS ${source} VERBATIM)
  list(APPEND packed_pages ${packed})
  install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${packed_pages})

if(DUNMARROW_WINDOWS)
  install(FILES packaging/tilewright.desktop packaging/herowright.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES packaging/dunmarrow-tools.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(FILES level_editor/pictures/tilewright_icon.xpm
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME tilewright.xpm)
  install(FILES attribute_editor/pictures/herowright_icon.xpm
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME herowright.xpm)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dunmarrow-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Maze and hero attribute editors for Dunmarrow ROM images")
set(CPACK_PACKAGE_CONTACT "Dunmarrow tools contributors <maintainers@dunmarrow-tools.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The editors draw their text in DejaVu Sans; without it Qt falls back to another face.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

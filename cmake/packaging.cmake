# What `cmake --install` installs, and the release packages CPack makes
# of it: `cpack -G DEB` and `cpack -G TGZ` in a native build folder; a .zip
# from the `package` target of a Windows build (build presets
# windows-x64-package and windows-x86-package).
#
# - Elsewhere than on Windows: the tools in bin, their manual pages in
#   share/man/man1 and the copyright (which holds the licence) and changelog
#   in share/doc/bitext, as a Debian package wants them (a version without a Debian revision makes a
#   native package, whose changelog is changelog.gz). The TGZ archive holds
#   the same tree with relative paths, so that it works wherever it is
#   unpacked.
# - On Windows: the tools' .exe, README.md, LICENSE, doc/ and the rendered manual page
#   side by side in one folder of the .zip (cmake/manual_pages.cmake).

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(BITEXT_PACKAGE_MAINTAINER "bitext maintainers <maintainers@bitext.example>"
    CACHE STRING "Maintainer named in the Debian package and in its changelog")

# The changelog's latest entry must be for the version being built.
file(STRINGS packaging/changelog bitext_changelog_head LIMIT_COUNT 1)
if(NOT bitext_changelog_head MATCHES "^bitext \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: its latest entry (${bitext_changelog_head}) is not for "
                      "version ${PROJECT_VERSION} of project(): add an entry for it")
endif()

if(WIN32)
  install(TARGETS ${bitext_tools} RUNTIME DESTINATION .)
  install(FILES README.md LICENSE ${bitext_rendered_manual} DESTINATION .)
  # The README links to these.
  install(FILES doc/design.md doc/performance.md doc/fuzzing.md doc/windows.md DESTINATION doc)
  install(DIRECTORY doc/notes DESTINATION doc)
else()
  install(TARGETS ${bitext_tools} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${bitext_installed_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(bitext_changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog)
  if(BITEXT_GZIP)
    set(bitext_changelog ${bitext_changelog}.gz)
    add_custom_command(OUTPUT ${bitext_changelog}
      COMMAND ${CMAKE_COMMAND} -DMODE=gzip -DPROGRAM=${BITEXT_GZIP}
              -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog -DOUTPUT=${bitext_changelog}
              -P ${bitext_write_output}
      DEPENDS packaging/changelog ${bitext_write_output}
      COMMENT "Compressing the changelog"
      VERBATIM)
    add_custom_target(packaged_changelog ALL DEPENDS ${bitext_changelog})
  else()
    configure_file(packaging/changelog ${bitext_changelog} COPYONLY)
  endif()
  install(FILES packaging/copyright ${bitext_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME bitext)
set(CPACK_PACKAGE_VENDOR "bitext maintainers")
set(CPACK_PACKAGE_CONTACT "${BITEXT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert tables of Japanese and Korean text between records and UTF-8")
set(CPACK_PACKAGE_DESCRIPTION
    "Four command-line filters move tables of bilingual text between fixed-size
binary records and an editable UTF-8 text form. Each record holds a flag, a
Japanese text in code page 932, a Korean text in code page 949 and two raw
byte fields, in 110 or 170 bytes. dump110 and dump170 write a table as UTF-8
interchange text, one line per record; pack110 and pack170 read such text
back into records, so that a table can be edited in any UTF-8 editor. The
conversion follows Microsoft's best-fit tables for both code pages.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "64")
    set(bitext_windows_architecture x64)
  else()
    set(bitext_windows_architecture x86)
  endif()
  set(CPACK_PACKAGE_FILE_NAME "bitext-${PROJECT_VERSION}-windows-${bitext_windows_architecture}")
  if(BITEXT_PORTABLE_CONVERSION)
    string(APPEND CPACK_PACKAGE_FILE_NAME "-portable")
  endif()
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_PACKAGE_FILE_NAME "bitext-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)

# What `cmake --install` installs, and the release packages CPack makes
# of it: `cpack -G DEB` and `cpack -G TGZ` in a native build folder; a .zip
# from the `package` target of a Windows build (build presets
# windows-x64-package and windows-x86-package).
#
# Every install rule names its component, and each component is one Debian
# package (`cpack -G DEB` makes all four):
#
#   tools        bitext          the tools, their manual pages
#   library      libbitext1      the shared library (cmake/library_install.cmake)
#   development  libbitext-dev   header, static library, pkg-config, CMake package
#   python       python3-bitext  the Python module (python/), when it is built
#
# - Elsewhere than on Windows: the tools in bin, their manual pages in
#   share/man/man1, and the copyright (which holds the licence) and changelog
#   in share/doc/PACKAGE of each package, as Debian wants them (a version
#   without a Debian revision makes a native package, whose changelog is
#   changelog.gz). The TGZ archive holds the whole tree with relative
#   paths, so that it works wherever it is unpacked.
# - On Windows: the tools' .exe and bitext.dll, README.md, LICENSE, doc/
#   and the rendered manual page side by side in one folder of the .zip
#   (cmake/manual_pages.cmake), the header in include/ and the libraries
#   in lib/.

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

# The Debian packages, and the component each is made of.
set(bitext_deb_packages tools:bitext library:libbitext1 development:libbitext-dev python:python3-bitext)

if(WIN32)
  install(TARGETS ${bitext_tools} RUNTIME DESTINATION . COMPONENT tools)
  install(FILES README.md LICENSE ${bitext_rendered_manual} DESTINATION . COMPONENT tools)
  # The README links to these; the header to library.md.
  install(FILES doc/design.md doc/performance.md doc/fuzzing.md doc/windows.md doc/library.md
    DESTINATION doc COMPONENT tools)
  install(DIRECTORY doc/notes DESTINATION doc COMPONENT tools)
else()
  install(TARGETS ${bitext_tools} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  install(FILES ${bitext_installed_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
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
  # Each package's own folder of share/doc holds the copyright and the
  # changelog, which Debian asks of every package; the library's manual
  # and the C example go with the development files.
  set(bitext_docroot ${CMAKE_INSTALL_DATAROOTDIR}/doc)
  foreach(entry ${bitext_deb_packages})
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 component)
    list(GET entry 1 package)
    if(NOT component STREQUAL "python")
      install(FILES packaging/copyright ${bitext_changelog} DESTINATION ${bitext_docroot}/${package}
        COMPONENT ${component})
    endif()
  endforeach()
  install(FILES doc/library.md DESTINATION ${bitext_docroot}/libbitext-dev COMPONENT development)
  install(FILES examples/convert_text.c examples/CMakeLists.txt
    DESTINATION ${bitext_docroot}/libbitext-dev/examples COMPONENT development)
endif()

set(CPACK_PACKAGE_NAME bitext)
set(CPACK_PACKAGE_VENDOR "bitext maintainers")
set(CPACK_PACKAGE_CONTACT "${BITEXT_PACKAGE_MAINTAINER}")
# No CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put it before the
# description of each Debian package; each has its own summary below.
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
  # One folder with every component.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_PACKAGE_FILE_NAME "bitext-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
  # The TGZ archive: one tree with every component. The Debian packages:
  # one for each component, named as above, bitext_1.1.0_amd64.deb and so on.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SOURCE bitext)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  foreach(entry ${bitext_deb_packages})
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 component)
    list(GET entry 1 package)
    string(TOUPPER ${component} component)
    set(CPACK_DEBIAN_${component}_PACKAGE_NAME ${package})
  endforeach()

  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_TOOLS_DESCRIPTION
      "convert tables of Japanese and Korean text between records and UTF-8
${CPACK_PACKAGE_DESCRIPTION}")

  # libbitext1: the symbols file lists each function with the version it
  # appeared in (.ci/check_symbols.sh holds it to what the library exports),
  # shlibs names the package for programs that read no symbols file, and
  # the trigger has ldconfig run. CPack's own dpkg-shlibdeps is off here,
  # since with it CPack also writes a postinst and a postrm that call
  # ldconfig themselves, which Debian no longer wants (the trigger does
  # it); cmake/cpack_project_config.cmake.in runs dpkg-shlibdeps instead.
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
      ${CMAKE_CURRENT_SOURCE_DIR}/packaging/libbitext1/symbols
      ${CMAKE_CURRENT_SOURCE_DIR}/packaging/libbitext1/shlibs
      ${CMAKE_CURRENT_SOURCE_DIR}/packaging/libbitext1/triggers)
  set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
      "conversion of code pages 932 and 949, and bilingual record tables
libbitext converts Japanese text in code page 932 and Korean text in code
page 949 to and from UTF-8 exactly as the Windows code-page service does,
best fits and default characters included, and tells where and why a text
does not convert back. It also reads and writes the tables of the bitext
tools: records of 110 or 170 bytes, each with a flag, a Japanese and a
Korean text and two raw byte fields, dumped to UTF-8 interchange text and
packed back, one record, one line or a whole table at a time, with the
tools' report as items.
.
This package holds the shared library.")

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libbitext1 (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
      "development files of libbitext, code pages 932 and 949 conversion
libbitext converts Japanese text in code page 932 and Korean text in code
page 949 to and from UTF-8 as the Windows code-page service does, and reads
and writes the record tables of the bitext tools.
.
This package holds what a program needs to be built with the library: the C
header bitext/bitext.h, the static library, the pkg-config file bitext.pc,
the CMake package (find_package(bitext CONFIG) gives bitext::bitext and
bitext::bitext_static), the library's manual and an example program.")

  # python3-bitext: its dependencies on libbitext1 and the C libraries come
  # from dpkg-shlibdeps, which cmake/cpack_project_config.cmake.in runs
  # with the symbols file of libbitext1 (CPack's own run would find no
  # package for libbitext.so.1); on Python, from the module's name (below).
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "Python module for code pages 932 and 949 and bilingual record tables
The module bitext converts Japanese text in code page 932 and Korean text in
code page 949 to and from Python strings as the Windows code-page service
does, and says which character does not convert back and why. It also dumps
the record tables of the bitext tools to UTF-8 interchange text and packs
such text back into records, with the tools' report.
.
This package holds the module for Python 3, built on libbitext.")
endif()

# The rest waits for the end of the configuration, when every install rule
# is known, the Python module's (python/) among them.
macro(bitext_finish_packaging)
  # Each component is a package: an install rule with none (CMake's
  # "Unspecified") or with another name would make a package of its own.
  get_cmake_property(bitext_components COMPONENTS)
  foreach(component IN LISTS bitext_components)
    if(NOT component MATCHES "^(tools|library|development|python)$")
      message(FATAL_ERROR "An install rule puts files in the component \"${component}\": give each rule "
                          "COMPONENT tools, library, development or python, the Debian packages of "
                          "cmake/packaging.cmake")
    endif()
  endforeach()
  if(NOT WIN32 AND "python" IN_LIST bitext_components)
    install(FILES packaging/copyright ${bitext_changelog} DESTINATION ${bitext_docroot}/python3-bitext
      COMPONENT python)
    install(FILES examples/convert_text.py DESTINATION ${bitext_docroot}/python3-bitext/examples
      COMPONENT python)
    # The Python versions the module is for, from its name, as Debian's
    # python3 range (what dh_python3 writes for an extension):
    # bitext/_bitext.cpython-311-*.so loads in Python 3.11 alone.
    get_target_property(bitext_python_suffix bitext_python SUFFIX)
    if(bitext_python_suffix MATCHES "^\\.cpython-3([0-9]+)-")
      math(EXPR bitext_python_next "${CMAKE_MATCH_1} + 1")
      set(bitext_python_range "python3 (>= 3.${CMAKE_MATCH_1}~), python3 (<< 3.${bitext_python_next})")
    else()
      message(FATAL_ERROR "The Python module's suffix \"${bitext_python_suffix}\" names no Python version "
                          "for the package python3-bitext")
    endif()
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${bitext_python_range}")
  endif()
  if(NOT WIN32)
    # Read by cpack: the Debian packages' dependencies (cmake/cpack_project_config.cmake.in).
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/packaging/cpack_project_config.cmake
      INPUT ${CMAKE_CURRENT_SOURCE_DIR}/cmake/cpack_project_config.cmake.in)
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/packaging/cpack_project_config.cmake)
  endif()
  include(CPack)
endmacro()
cmake_language(DEFER CALL bitext_finish_packaging)

# What `cmake --install` installs of the library, for the programs that use
# it, in two components:
#
# - library: the shared library, libbitext.so.1.1.0 and its SONAME link
#   libbitext.so.1 (on Windows bitext.dll, beside the tools);
# - development: the header bitext/bitext.h, the link-time name
#   libbitext.so, the static library libbitext.a (on Windows also the DLL's
#   import library libbitext.dll.a), the pkg-config file bitext.pc and the
#   CMake package of find_package(bitext CONFIG), which gives bitext::bitext
#   (the shared library) and bitext::bitext_static (libbitext.a).
#
# cmake/packaging.cmake makes the Debian packages libbitext1 and
# libbitext-dev of them.

include(CMakePackageConfigHelpers)

# The folder of the libraries, the pkg-config file and the CMake package.
# A Debian package keeps them in the multiarch folder (/usr/lib/x86_64-linux-gnu),
# where pkg-config and the linker of each architecture look; the Debian
# packages are made from this same configuration whatever its prefix, and
# GNUInstallDirs chooses that folder only for the prefix /usr.
set(bitext_default_libdir ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_INSTALL_LIBDIR STREQUAL "lib" AND CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version
   AND NOT CMAKE_CROSSCOMPILING)
  set(bitext_default_libdir lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(BITEXT_INSTALL_LIBDIR ${bitext_default_libdir} CACHE STRING
    "Folder of libbitext, bitext.pc and the CMake package, under the prefix")
set(bitext_cmake_destination ${BITEXT_INSTALL_LIBDIR}/cmake/bitext)
set(bitext_pkgconfig_destination ${BITEXT_INSTALL_LIBDIR}/pkgconfig)
if(WIN32)
  # The DLL beside the tools, where Windows looks for it first.
  set(bitext_runtime_destination .)
else()
  set(bitext_runtime_destination ${CMAKE_INSTALL_BINDIR})
endif()

# The names of the two libraries in the CMake package, and the DLL's name:
# bitext.dll, as the header names it (MinGW's default would be libbitext.dll).
set_target_properties(bitext_shared PROPERTIES EXPORT_NAME bitext)
set_target_properties(bitext PROPERTIES EXPORT_NAME bitext_static)
if(WIN32)
  set_target_properties(bitext_shared PROPERTIES PREFIX "")
endif()

install(TARGETS bitext_shared EXPORT bitext-targets
  RUNTIME DESTINATION ${bitext_runtime_destination} COMPONENT library
  LIBRARY DESTINATION ${BITEXT_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${BITEXT_INSTALL_LIBDIR} COMPONENT development)
install(TARGETS bitext EXPORT bitext-targets
  ARCHIVE DESTINATION ${BITEXT_INSTALL_LIBDIR} COMPONENT development)
install(FILES include/bitext/bitext.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/bitext COMPONENT development)

# The CMake package: the imported targets, found relative to the files
# themselves, so that the package works under any prefix and wherever an
# archive is unpacked.
install(EXPORT bitext-targets NAMESPACE bitext:: DESTINATION ${bitext_cmake_destination}
  COMPONENT development)
configure_package_config_file(cmake/bitext-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/packaging/bitext-config.cmake
  INSTALL_DESTINATION ${bitext_cmake_destination} NO_SET_AND_CHECK_MACRO)
# A program built for 1.x works with any later 1.y: the SONAME's promise.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/packaging/bitext-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/bitext-config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/packaging/bitext-config-version.cmake
  DESTINATION ${bitext_cmake_destination} COMPONENT development)

# The pkg-config file. Its prefix is found from its own folder
# (${pcfiledir}), for the same reason. Libs.private: what linking the static
# library needs besides, the libraries the C++ compiler links and the C
# compiler does not (libstdc++ and libm with g++), since libbitext is C++
# inside and a C program's link leaves them out.
if(NOT CMAKE_C_COMPILER_LOADED)
  # The C compiler, to know what it links by itself.
  enable_language(C)
endif()
file(RELATIVE_PATH bitext_pc_to_prefix /prefix/${bitext_pkgconfig_destination} /prefix)
string(REGEX REPLACE "/$" "" bitext_pc_to_prefix "${bitext_pc_to_prefix}")
set(bitext_pc_libs_private)
foreach(library IN LISTS CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)
  if(NOT library IN_LIST CMAKE_C_IMPLICIT_LINK_LIBRARIES)
    if(IS_ABSOLUTE "${library}")
      list(APPEND bitext_pc_libs_private "${library}")
    else()
      list(APPEND bitext_pc_libs_private "-l${library}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES bitext_pc_libs_private)
list(JOIN bitext_pc_libs_private " " bitext_pc_libs_private)
configure_file(cmake/bitext.pc.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/bitext.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/bitext.pc
  DESTINATION ${bitext_pkgconfig_destination} COMPONENT development)

# The symbols the Debian package libbitext1 declares (packaging/libbitext1/)
# must be those the shared library exports, no more and no fewer: a
# function added to the API without its line there, or removed, fails this
# test, as it fails CI.
if(BITEXT_BUILD_TESTS AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_NM AND CMAKE_OBJDUMP)
  add_test(NAME Library.SymbolsFile
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/.ci/check_symbols.sh $<TARGET_FILE:bitext_shared>
            ${CMAKE_CURRENT_SOURCE_DIR}/packaging/libbitext1/symbols
            ${CMAKE_CURRENT_SOURCE_DIR}/packaging/libbitext1/shlibs)
  set_tests_properties(Library.SymbolsFile PROPERTIES ENVIRONMENT "NM=${CMAKE_NM};OBJDUMP=${CMAKE_OBJDUMP}")
endif()

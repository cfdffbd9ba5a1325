# The manual pages. man/bitext.1 names the version itself, so that the page
# in the repository reads right (man -l man/bitext.1): in its header line
# (.Os) and in --version's example. The configure step stops unless both
# are the version of project(), as cmake/packaging.cmake does for the
# changelog. The page is copied into BUILD/man/man1, and a page for each
# tool that points to it (.so) is written beside it.
#
# - Elsewhere than on Windows they are installed in share/man/man1,
#   compressed with gzip -9n where gzip is found, as Debian packages want
#   them; man reads them either way.
# - On Windows, which has no man, the page is rendered beside the programs
#   in the release archive: as HTML by mandoc, or else as plain text by
#   groff, whichever is installed on the build machine; with neither, the
#   archive holds the README alone.
#
# Sets bitext_manual_location, where --help sends the user.

# The lines of the page that name a version: each must name this one.
file(STRINGS man/bitext.1 bitext_manual_header REGEX "^\\.Os ")
file(STRINGS man/bitext.1 bitext_manual_example REGEX "\\(bitext\\) ")
if(NOT bitext_manual_header OR NOT bitext_manual_example)
  message(FATAL_ERROR "man/bitext.1: no header line \".Os bitext ${PROJECT_VERSION}\", or no example "
                      "\"(bitext) ${PROJECT_VERSION}\" of --version")
endif()
string(REPLACE "." "\\." bitext_version_pattern "${PROJECT_VERSION}")
foreach(line IN LISTS bitext_manual_header bitext_manual_example)
  if(NOT line MATCHES "(^\\.Os bitext|\\(bitext\\)) ${bitext_version_pattern}($|[^0-9.])")
    message(FATAL_ERROR "man/bitext.1: the line \"${line}\" does not name the version of project(), "
                        "${PROJECT_VERSION}; write that version there")
  endif()
endforeach()

set(bitext_manual_folder ${CMAKE_CURRENT_BINARY_DIR}/man/man1)
set(bitext_manual_pages bitext.1)
configure_file(man/bitext.1 ${bitext_manual_folder}/bitext.1 COPYONLY)
foreach(tool ${bitext_tools})
  file(CONFIGURE OUTPUT ${bitext_manual_folder}/${tool}.1 CONTENT ".so man1/bitext.1\n")
  list(APPEND bitext_manual_pages ${tool}.1)
endforeach()

set(bitext_write_output ${CMAKE_CURRENT_SOURCE_DIR}/cmake/write_output.cmake)
set(bitext_manual_outputs)

if(WIN32)
  find_program(BITEXT_MANDOC mandoc)
  find_program(BITEXT_GROFF groff)
  if(BITEXT_MANDOC)
    set(bitext_rendered_manual ${CMAKE_CURRENT_BINARY_DIR}/man/bitext.html)
    set(bitext_render_mode html)
    set(bitext_renderer ${BITEXT_MANDOC})
  elseif(BITEXT_GROFF)
    set(bitext_rendered_manual ${CMAKE_CURRENT_BINARY_DIR}/man/bitext.txt)
    set(bitext_render_mode text)
    set(bitext_renderer ${BITEXT_GROFF})
  else()
    set(bitext_rendered_manual "")
    message(STATUS "Neither mandoc nor groff found: the Windows archive holds no rendered manual page")
  endif()
  if(bitext_rendered_manual)
    add_custom_command(OUTPUT ${bitext_rendered_manual}
      COMMAND ${CMAKE_COMMAND} -DMODE=${bitext_render_mode} -DPROGRAM=${bitext_renderer}
              -DINPUT=${bitext_manual_folder}/bitext.1 -DOUTPUT=${bitext_rendered_manual}
              -P ${bitext_write_output}
      DEPENDS ${bitext_manual_folder}/bitext.1 ${bitext_write_output}
      COMMENT "Rendering the manual page as ${bitext_render_mode}"
      VERBATIM)
    list(APPEND bitext_manual_outputs ${bitext_rendered_manual})
    get_filename_component(bitext_manual_name ${bitext_rendered_manual} NAME)
    set(bitext_manual_location "${bitext_manual_name} beside the program")
  else()
    set(bitext_manual_location "README.md beside the program")
  endif()
else()
  set(bitext_manual_location "man bitext")
  find_program(BITEXT_GZIP gzip)
  set(bitext_installed_manual_pages)
  foreach(page ${bitext_manual_pages})
    if(BITEXT_GZIP)
      add_custom_command(OUTPUT ${bitext_manual_folder}/${page}.gz
        COMMAND ${CMAKE_COMMAND} -DMODE=gzip -DPROGRAM=${BITEXT_GZIP}
                -DINPUT=${bitext_manual_folder}/${page} -DOUTPUT=${bitext_manual_folder}/${page}.gz
                -P ${bitext_write_output}
        DEPENDS ${bitext_manual_folder}/${page} ${bitext_write_output}
        COMMENT "Compressing the manual page ${page}"
        VERBATIM)
      list(APPEND bitext_manual_outputs ${bitext_manual_folder}/${page}.gz)
      list(APPEND bitext_installed_manual_pages ${bitext_manual_folder}/${page}.gz)
    else()
      list(APPEND bitext_installed_manual_pages ${bitext_manual_folder}/${page})
    endif()
  endforeach()
endif()

if(bitext_manual_outputs)
  add_custom_target(manual_pages ALL DEPENDS ${bitext_manual_outputs})
endif()

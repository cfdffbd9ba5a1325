# The manual pages. man/bitext.1 is written into the build folder with the
# project's version filled in (@PROJECT_VERSION@ in its header line), and
# a page for each tool that points to it (.so) is written beside it, into
# BUILD/man/man1.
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

set(bitext_manual_folder ${CMAKE_CURRENT_BINARY_DIR}/man/man1)
set(bitext_manual_pages bitext.1)
configure_file(man/bitext.1 ${bitext_manual_folder}/bitext.1 @ONLY)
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

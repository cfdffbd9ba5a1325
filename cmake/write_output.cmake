# Runs one command and writes its standard output to a file, failing when
# the command fails: the build's way to redirect output on any platform
# (cmake/manual_pages.cmake, the target regenerate_samples).
#
#   cmake -DOUTPUT=file -DMODE=filter|gzip|html|text -DPROGRAM=path -DINPUT=file -P cmake/write_output.cmake
#
# filter: the program with INPUT on its standard input; gzip: the file
# compressed at the best ratio, with no name or time stamp in it (gzip -9n),
# so that each build gives the same bytes; html: a manual page rendered by
# mandoc; text: a manual page rendered by groff as plain ASCII text, with no
# overstriking or escape sequences.
set(redirect_input)
if(MODE STREQUAL "filter")
  set(command "${PROGRAM}")
  set(redirect_input INPUT_FILE "${INPUT}")
elseif(MODE STREQUAL "gzip")
  set(command "${PROGRAM}" -9 -n -c "${INPUT}")
elseif(MODE STREQUAL "html")
  set(command "${PROGRAM}" -T html "${INPUT}")
elseif(MODE STREQUAL "text")
  set(command "${PROGRAM}" -t -mandoc -Tascii -P-c -P-b -P-o -P-u "${INPUT}")
else()
  message(FATAL_ERROR "write_output.cmake: unknown MODE '${MODE}'")
endif()
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND ${command} ${redirect_input} OUTPUT_FILE "${OUTPUT}.part" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.part")
  message(FATAL_ERROR "write_output.cmake: ${command}: ${status}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")

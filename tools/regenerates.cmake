# Runs one generator into the build tree and fails unless what it makes equals, byte
# for byte, the file kept in the source tree.  -DTOOL=program -DMADE=path -DKEPT=path
get_filename_component(made_dir ${MADE} DIRECTORY)
file(MAKE_DIRECTORY ${made_dir})
execute_process(COMMAND ${TOOL} ${MADE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${MADE} ${KEPT} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${KEPT} is not what ${TOOL} makes; rewrite it with\n"
                      "  cmake --build --preset default --target data_files")
endif()

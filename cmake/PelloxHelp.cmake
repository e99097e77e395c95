# Compiled help files (.chm) made from HTML with chmcmd.
#
# Included: defines pellox_help_file(). Run with -P: compiles one project in
# the folder HELP_STAGE and copies the result to HELP_OUTPUT, failing on any
# warning of the compiler (a page, picture or link that is missing). A project
# that asks for a full-text index gets one written by chm_full_text.py, whose
# words are those of every script. The compiler's build times are zeroed, so
# that the file depends on its sources only.

if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS "${HELP_STAGE}/${HELP_PROJECT}" full_text REGEX "^[Ff]ull-text search=[Yy]es")
  if(full_text)
    execute_process(COMMAND "${PYTHON3}" "${CMAKE_CURRENT_LIST_DIR}/chm_full_text.py" "${HELP_STAGE}" "${HELP_PROJECT}"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND "${CHMCMD}" "${HELP_PROJECT}"
    WORKING_DIRECTORY "${HELP_STAGE}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "(Warning|Error)[^\n]*" problems "${out}${err}")
  if(NOT result EQUAL 0 OR problems)
    string(REPLACE ";" "\n" problems "${problems}")
    message(FATAL_ERROR "chmcmd ${HELP_PROJECT} failed (${result}):\n${problems}\n${err}")
  endif()
  execute_process(COMMAND "${PYTHON3}" "${CMAKE_CURRENT_LIST_DIR}/chm_clear_time.py" "${HELP_STAGE}/${HELP_COMPILED}"
    COMMAND_ERROR_IS_FATAL ANY)
  file(COPY_FILE "${HELP_STAGE}/${HELP_COMPILED}" "${HELP_OUTPUT}")
  return()
endif()

include_guard(GLOBAL)
find_program(CHMCMD chmcmd REQUIRED)
find_program(PELLOX_PYTHON3 python3 HINTS /usr/bin REQUIRED)

# pellox_help_file(TARGET name PROJECT dir/file.hhp OUTPUT path.chm [ALL] [SHARED file...])
# The folder of the project is copied to a staging folder and compiled there,
# so that nothing is written into the source tree; the SHARED files (a style
# sheet that two guides share) are copied beside the project.
function(pellox_help_file)
  cmake_parse_arguments(H "ALL" "TARGET;PROJECT;OUTPUT" "SHARED" ${ARGN})
  get_filename_component(src_dir "${H_PROJECT}" DIRECTORY)
  get_filename_component(project_name "${H_PROJECT}" NAME)
  file(STRINGS "${H_PROJECT}" compiled REGEX "^Compiled file=")
  string(REGEX REPLACE "^Compiled file=[ ]*" "" compiled "${compiled}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${src_dir}/*")
  set(stage "${CMAKE_CURRENT_BINARY_DIR}/${H_TARGET}-stage")
  set(share)
  if(H_SHARED)
    set(share COMMAND ${CMAKE_COMMAND} -E copy ${H_SHARED} "${stage}")
  endif()
  add_custom_command(OUTPUT "${H_OUTPUT}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${src_dir}" "${stage}"
    ${share}
    COMMAND ${CMAKE_COMMAND} -DCHMCMD=${CHMCMD} -DPYTHON3=${PELLOX_PYTHON3} -DHELP_STAGE=${stage} -DHELP_PROJECT=${project_name}
            -DHELP_COMPILED=${compiled} -DHELP_OUTPUT=${H_OUTPUT} -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    DEPENDS ${sources} ${H_SHARED} "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/chm_clear_time.py"
            "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/chm_full_text.py"
    COMMENT "Compiling the help file ${H_OUTPUT}"
    VERBATIM)
  if(H_ALL)
    add_custom_target(${H_TARGET} ALL DEPENDS "${H_OUTPUT}")
  else()
    add_custom_target(${H_TARGET} DEPENDS "${H_OUTPUT}")
  endif()
endfunction()

# Helpers of the Windows build: the DLLs that a program needs beside it, and
# tests that run under Wine (tests/support/wine-run).

set(PELLOX_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../tests/support/wine-run")
set(PELLOX_WINE_ROOT "${CMAKE_BINARY_DIR}/Testing/Temporary/wine")
set(PELLOX_HOST_READER_SIM "" CACHE FILEPATH "The virtual reader of a Linux build, for tests under Wine")
set(PELLOX_HOST_CLI "" CACHE FILEPATH "pellox-cli of a Linux build, whose output and documents the Windows one's must match")

# The MinGW runtime, which every program loads; zlib, which Qt loads. The
# compiler knows where its own DLLs lie.
set(PELLOX_MINGW_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE path
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${dll}")
  endif()
  get_filename_component(path "${path}" REALPATH)
  list(APPEND PELLOX_MINGW_DLLS "${path}")
endforeach()

# The Qt plugins that a Qt program loads from the folders beside it: the
# platform plugins (windows; offscreen for tests and runs without a display)
# and the Windows style. The installer ships what the build runs with.
set(PELLOX_QT_PLUGIN_FOLDERS platforms platforms styles)
set(PELLOX_QT_PLUGIN_TARGETS
  Qt6::QWindowsIntegrationPlugin Qt6::QOffscreenIntegrationPlugin Qt6::QWindowsVistaStylePlugin)

# pellox_windows_runtime(TARGET [QT_PLUGINS]): copies the DLLs that TARGET
# loads into its folder after each link, so that it starts there under Wine or
# on Windows with no search path: the MinGW runtime, the DLLs of the imported
# targets it links (Qt's), and with QT_PLUGINS the Qt plugins.
function(pellox_windows_runtime target)
  cmake_parse_arguments(T "QT_PLUGINS" "" "" ${ARGN})
  set(dir "$<TARGET_FILE_DIR:${target}>")
  set(copy ${CMAKE_COMMAND} -E copy_if_different)
  set(commands COMMAND ${copy} ${PELLOX_MINGW_DLLS} "$<TARGET_RUNTIME_DLLS:${target}>" "${dir}")
  if(T_QT_PLUGINS)
    foreach(folder plugin IN ZIP_LISTS PELLOX_QT_PLUGIN_FOLDERS PELLOX_QT_PLUGIN_TARGETS)
      list(APPEND commands
        COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}/${folder}"
        COMMAND ${copy} "$<TARGET_FILE:${plugin}>" "${dir}/${folder}")
    endforeach()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD ${commands} COMMAND_EXPAND_LISTS VERBATIM)
endfunction()

# pellox_wine_test(NAME COMMAND TARGET [ARG...] [XVFB] [PORTS VAR=PATH...] [SIMS VAR[=ARG,...]...]
#                  [LAUNCHER PROGRAM [ARG...]]):
# the test NAME runs TARGET under Wine in the run's prefix, which the test
# pellox_wine_prefix makes anew once per run; headless, or with XVFB on an
# Xvfb of its own. PORTS map existing ptys, SIMS virtual readers
# (PELLOX_HOST_READER_SIM) to free COM ports; the program finds each port's
# name in the environment variable VAR. LAUNCHER runs wine-run and what
# follows, for a test that needs a service beside it.
function(pellox_wine_test name)
  cmake_parse_arguments(T "XVFB" "" "COMMAND;PORTS;SIMS;LAUNCHER" ${ARGN})
  list(POP_FRONT T_COMMAND program)
  set(maps)
  if(T_XVFB)
    list(APPEND maps --xvfb)
  endif()
  foreach(p IN LISTS T_PORTS)
    list(APPEND maps --port "${p}")
  endforeach()
  foreach(s IN LISTS T_SIMS)
    list(APPEND maps --sim "${s}")
  endforeach()
  if(T_SIMS AND NOT EXISTS "${PELLOX_HOST_READER_SIM}")
    message(FATAL_ERROR "${name} needs PELLOX_HOST_READER_SIM, the virtual reader of a Linux build")
  endif()
  add_test(NAME ${name}
    COMMAND ${T_LAUNCHER} "${PELLOX_WINE_RUN}" --root "${PELLOX_WINE_ROOT}" ${maps} "$<TARGET_FILE:${program}>" ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED pellox_wine_prefix
    ENVIRONMENT "PELLOX_READER_SIM=${PELLOX_HOST_READER_SIM}")
  pellox_wine_prefix()
endfunction()

# pellox_wine_prefix(): the test that makes the run's prefix anew, once; a
# test that runs tests/support/wine-run itself requires its fixture
# pellox_wine_prefix.
function(pellox_wine_prefix)
  get_property(made GLOBAL PROPERTY PELLOX_WINE_PREFIX_TEST)
  if(NOT made)
    add_test(NAME pellox_wine_prefix COMMAND "${PELLOX_WINE_RUN}" --root "${PELLOX_WINE_ROOT}" --new-prefix)
    set_tests_properties(pellox_wine_prefix PROPERTIES FIXTURES_SETUP pellox_wine_prefix)
    set_property(GLOBAL PROPERTY PELLOX_WINE_PREFIX_TEST ON)
  endif()
endfunction()

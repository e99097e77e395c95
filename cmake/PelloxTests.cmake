# Helpers of the test folders: GoogleTest programs and fuzz targets.

find_package(GTest REQUIRED)

# pellox_gtest(NAME SOURCES... LIBS ... [ENV VAR=VALUE...] [NO_MAIN]): with
# NO_MAIN the program has a main of its own. A Windows build runs it under Wine.
function(pellox_gtest name)
  cmake_parse_arguments(T "NO_MAIN" "" "SOURCES;LIBS;ENV" ${ARGN})
  pellox_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)
  if(NOT T_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(WIN32)
    # A test that names a Qt platform makes a Qt application: the platform
    # plugins beside it, or Qt stops with a message box that nobody closes.
    if(T_ENV MATCHES "QT_QPA_PLATFORM=")
      pellox_windows_runtime(${name} QT_PLUGINS)
    else()
      pellox_windows_runtime(${name})
    endif()
    pellox_wine_test(${name} COMMAND ${name})
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "PELLOX_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}" ${T_ENV})
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "PELLOX_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR};${T_ENV}")
  endif()
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

# pellox_gui_test(NAME SOURCES...): a Qt Test program of the main window,
# offscreen, on the gui fixture (tests/gui/GuiFixture.h).
function(pellox_gui_test name)
  pellox_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE gui_fixture)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C")
endfunction()

add_custom_target(fuzzers)

# pellox_fuzzer(NAME SOURCES... LIBS ...): the fuzz target NAME, whose inputs
# lie in fuzz/NAME/ of the calling folder: corpus/ (seeds) and crashes/
# (inputs that once crashed it). With PELLOX_FUZZ it is a libFuzzer program;
# otherwise the same sources with a plain main make the program NAME_replay,
# a test that runs the target once on every one of those files.
function(pellox_fuzzer name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(PELLOX_FUZZ)
    add_executable(${name} ${T_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzzers")
    add_dependencies(fuzzers ${name})
  else()
    add_executable(${name} ${T_SOURCES} "${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp")
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name}_replay)
    set(inputs "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}")
    if(WIN32)
      pellox_windows_runtime(${name})
      pellox_wine_test(${name}_replay COMMAND ${name} "${inputs}/corpus" "${inputs}/crashes")
    else()
      add_test(NAME ${name}_replay COMMAND ${name} "${inputs}/corpus" "${inputs}/crashes")
    endif()
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS})
endfunction()

# Helpers of the test folders: GoogleTest programs and fuzz targets.

find_package(GTest REQUIRED)

# pellox_gtest(NAME SOURCES... LIBS ... [ENV VAR=VALUE...])
function(pellox_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  pellox_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    ENVIRONMENT "PELLOX_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR};${T_ENV}")
endfunction()

add_custom_target(fuzzers)

# pellox_fuzzer(NAME SOURCES... LIBS ...): built only with PELLOX_FUZZ.
function(pellox_fuzzer name)
  if(NOT PELLOX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzzers")
  add_dependencies(fuzzers ${name})
endfunction()

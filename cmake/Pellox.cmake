# Build helpers shared by every folder.

if(PELLOX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra)
endif()

# Every executable carries an ELF note with the packed program version, which
# GetFileVersion reads back (the About box and the update check rely on it).
set(PELLOX_VERSION_NOTE_SRC "${CMAKE_BINARY_DIR}/generated/version_note.c")
configure_file("${CMAKE_CURRENT_LIST_DIR}/version_note.c.in" "${PELLOX_VERSION_NOTE_SRC}" @ONLY)
add_library(pellox_version_note OBJECT "${PELLOX_VERSION_NOTE_SRC}")

function(pellox_executable name)
  add_executable(${name} ${ARGN})
  target_sources(${name} PRIVATE $<TARGET_OBJECTS:pellox_version_note>)
endfunction()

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

if(PELLOX_FUZZ)
  # Coverage for the libraries that the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

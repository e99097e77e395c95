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

if(PELLOX_FUZZ)
  # Coverage for the libraries that the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

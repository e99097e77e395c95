# Build helpers shared by every folder.

# The folder of the build's system where a unit has one file per system
# (linux/, windows/), as CMAKE_SYSTEM_NAME names it.
string(TOLOWER "${CMAKE_SYSTEM_NAME}" PELLOX_SYSTEM)

if(PELLOX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra)
endif()

# Hardening that Debian's build flags of this release leave out: probes that
# keep a large stack frame from jumping over the guard page, and the marks of
# control-flow protection (CET on x86). Windows programs probe large frames
# anyway (___chkstk_ms), and MinGW's GCC stops with an internal error on such
# a frame when asked for the probes as well.
include(CheckCompilerFlag)
set(hardening -fstack-clash-protection -fcf-protection)
if(WIN32)
  list(REMOVE_ITEM hardening -fstack-clash-protection)
endif()
foreach(flag IN LISTS hardening)
  string(MAKE_C_IDENTIFIER "PELLOX_HAS${flag}" has_flag)
  check_compiler_flag(CXX ${flag} ${has_flag})
  if(${has_flag})
    add_compile_options(${flag})
  endif()
endforeach()

# Every executable carries an ELF note with the packed program version, which
# GetFileVersion reads back (the About box and the update check rely on it).
foreach(part MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    set(PROJECT_VERSION_${part} 0)
  endif()
endforeach()
set(PELLOX_VERSION_NOTE_SRC "${CMAKE_BINARY_DIR}/generated/version_note.c")
configure_file("${CMAKE_CURRENT_LIST_DIR}/version_note.c.in" "${PELLOX_VERSION_NOTE_SRC}" @ONLY)
add_library(pellox_version_note OBJECT "${PELLOX_VERSION_NOTE_SRC}")
# The release date as the program's constant, in a folder that only the
# About box's target sees (PELLOX_RELEASE_INCLUDE_DIR).
string(REGEX MATCH "^([0-9]+)-0?([0-9]+)-0?([0-9]+)$" date "${PELLOX_RELEASE_DATE}")
set(PELLOX_RELEASE_YEAR ${CMAKE_MATCH_1})
set(PELLOX_RELEASE_MONTH ${CMAKE_MATCH_2})
set(PELLOX_RELEASE_DAY ${CMAKE_MATCH_3})
set(PELLOX_RELEASE_INCLUDE_DIR "${CMAKE_BINARY_DIR}/generated/release")
configure_file("${CMAKE_CURRENT_LIST_DIR}/PelloxRelease.h.in" "${PELLOX_RELEASE_INCLUDE_DIR}/PelloxRelease.h" @ONLY)

function(pellox_executable name)
  add_executable(${name} ${ARGN})
  target_sources(${name} PRIVATE $<TARGET_OBJECTS:pellox_version_note>)
endfunction()

if(PELLOX_FUZZ)
  # Coverage for the libraries that the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

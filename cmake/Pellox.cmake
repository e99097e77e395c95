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

# Every executable carries the packed program version, which GetFileVersion
# reads back (the About box and the update check rely on it): an ELF note on
# Linux, the VERSIONINFO resource on Windows.
foreach(part MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    set(PROJECT_VERSION_${part} 0)
  endif()
endforeach()
if(WIN32)
  enable_language(RC)
  # The maker's data as the resource's strings; the files are read as UTF-8.
  # The rights line is the About box's.
  set(rights "${PELLOX_RIGHTS_LINE}")
  if(rights STREQUAL "")
    set(rights "© ${PELLOX_RELEASE_YEAR} ${PELLOX_MAKER_NAME}")
  endif()
  string(REPLACE "\"" "\"\"" PELLOX_RC_MAKER "${PELLOX_MAKER_NAME}")
  string(REPLACE "\"" "\"\"" PELLOX_RC_RIGHTS "${rights}")
  string(APPEND CMAKE_RC_FLAGS " --codepage=65001")
  set(PELLOX_VERSION_NOTE_SRC "${CMAKE_BINARY_DIR}/generated/version_info.rc")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/windows/version_info.rc.in" "${PELLOX_VERSION_NOTE_SRC}" @ONLY)
  # The programs' manifest, in every executable (not in a module).
  set(PELLOX_MANIFEST_FILE "${CMAKE_BINARY_DIR}/generated/Pellox.manifest")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/windows/Pellox.manifest.in" "${PELLOX_MANIFEST_FILE}" @ONLY)
  configure_file("${CMAKE_CURRENT_LIST_DIR}/windows/manifest.rc.in" "${CMAKE_BINARY_DIR}/generated/manifest.rc" @ONLY)
  add_library(pellox_manifest OBJECT "${CMAKE_BINARY_DIR}/generated/manifest.rc")
  set_source_files_properties("${CMAKE_BINARY_DIR}/generated/manifest.rc" PROPERTIES OBJECT_DEPENDS "${PELLOX_MANIFEST_FILE}")
else()
  set(PELLOX_VERSION_NOTE_SRC "${CMAKE_BINARY_DIR}/generated/version_note.c")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/version_note.c.in" "${PELLOX_VERSION_NOTE_SRC}" @ONLY)
endif()
add_library(pellox_version_note OBJECT "${PELLOX_VERSION_NOTE_SRC}")
# The release date as the program's constant, in a folder that only the
# About box's target sees (PELLOX_RELEASE_INCLUDE_DIR).
string(REGEX MATCH "^([0-9]+)-0?([0-9]+)-0?([0-9]+)$" date "${PELLOX_RELEASE_DATE}")
set(PELLOX_RELEASE_YEAR ${CMAKE_MATCH_1})
set(PELLOX_RELEASE_MONTH ${CMAKE_MATCH_2})
set(PELLOX_RELEASE_DAY ${CMAKE_MATCH_3})
set(PELLOX_RELEASE_INCLUDE_DIR "${CMAKE_BINARY_DIR}/generated/release")
configure_file("${CMAKE_CURRENT_LIST_DIR}/PelloxRelease.h.in" "${PELLOX_RELEASE_INCLUDE_DIR}/PelloxRelease.h" @ONLY)

# On Windows each program also links the start-up of platform/os, which
# restricts where libraries load from before anything else runs.
function(pellox_executable name)
  add_executable(${name} ${ARGN})
  target_sources(${name} PRIVATE $<TARGET_OBJECTS:pellox_version_note>)
  if(WIN32)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:pellox_manifest>)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:pellox_program_start>)
  endif()
endfunction()

if(PELLOX_FUZZ)
  # Coverage for the libraries that the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

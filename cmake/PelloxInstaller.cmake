# The Windows installer (NSIS's makensis) and the Authenticode signatures on
# what it installs (osslsigncode). Needs PelloxWine.cmake (the runtime DLLs
# and Qt plugins that a program loads).

find_program(PELLOX_MAKENSIS makensis REQUIRED)
find_program(PELLOX_OSSLSIGNCODE osslsigncode REQUIRED)
set(PELLOX_INSTALLER_DIR "${CMAKE_CURRENT_LIST_DIR}/../package/windows")

# The maker's code-signing certificate and key (see package/windows/sign; the
# key's password is read from PELLOX_SIGN_PASSWORD when the build runs, and is
# never kept in the cache). The environment gives the defaults. Without a
# certificate the build makes a test certificate of its own, in the build tree.
set(PELLOX_SIGN_CERT "$ENV{PELLOX_SIGN_CERT}" CACHE FILEPATH
  "Code-signing certificate with its chain (PEM, DER) or PKCS#12 file; empty: a test certificate")
set(PELLOX_SIGN_KEY "$ENV{PELLOX_SIGN_KEY}" CACHE FILEPATH "The certificate's private key (not with PKCS#12)")
set(PELLOX_SIGN_TIMESTAMP_URL "$ENV{PELLOX_SIGN_TIMESTAMP_URL}" CACHE STRING
  "RFC 3161 time-stamp server for the signatures; empty: none")

# The test CA that the tests verify the signatures with; none when the maker
# signs (a real certificate chains to a root of the system's).
set(PELLOX_TEST_SIGNING_DIR "${CMAKE_BINARY_DIR}/test-signing")
set(PELLOX_TEST_CA "")
if(NOT PELLOX_SIGN_CERT)
  set(PELLOX_TEST_CA "${PELLOX_TEST_SIGNING_DIR}/ca.pem")
endif()

# pellox_windows_signing(PUBLISHER), once at the top: sets PELLOX_SIGN_ENV,
# the environment of package/windows/sign, and PELLOX_SIGN_DEPENDS, what a
# signing step waits for (the test certificate, made for PUBLISHER, when none
# is given).
function(pellox_windows_signing publisher)
  if(PELLOX_SIGN_CERT)
    set(cert "${PELLOX_SIGN_CERT}")
    set(key "${PELLOX_SIGN_KEY}")
    set(depends "${cert}")
  else()
    set(dir "${PELLOX_TEST_SIGNING_DIR}")
    set(cert "${dir}/chain.pem")
    set(key "${dir}/key.pem")
    add_custom_command(OUTPUT "${cert}" "${key}" "${dir}/ca.pem"
      COMMAND "${PELLOX_INSTALLER_DIR}/test-certificate" "${dir}" "${publisher}"
      DEPENDS "${PELLOX_INSTALLER_DIR}/test-certificate"
      COMMENT "Making a test code-signing certificate"
      VERBATIM)
    add_custom_target(pellox_test_certificate DEPENDS "${cert}")
    set(depends "${cert}" pellox_test_certificate)
  endif()
  set(PELLOX_SIGN_ENV "PELLOX_OSSLSIGNCODE=${PELLOX_OSSLSIGNCODE}" "PELLOX_SIGN_CERT=${cert}"
    "PELLOX_SIGN_KEY=${key}" "PELLOX_SIGN_TIMESTAMP_URL=${PELLOX_SIGN_TIMESTAMP_URL}" PARENT_SCOPE)
  set(PELLOX_SIGN_DEPENDS "${depends}" PARENT_SCOPE)
endfunction()

# pellox_windows_installer(TARGET OUTPUT FILE MAIN TARGET PROGRAMS TARGET...
#   [QT_PLUGINS] [ICON FILE] [FILES [FOLDER//]PATH...] [DEFINES NAME=VALUE...]):
# the target TARGET makes the installer FILE (Quorvane.nsi) of the programs
# (and modules that a program loads), each stripped and signed, with the DLLs they load, with QT_PLUGINS the Qt
# plugins, and the FILES, each PATH in the FOLDER given before its first "//"
# (none: the installation's own). MAIN is the program of the Start-menu entry and of
# the document type. DEFINES are the script's settings (PRODUCT, VERSION,
# PUBLISHER, ...); the installer and its uninstaller are signed.
function(pellox_windows_installer target)
  cmake_parse_arguments(T "QT_PLUGINS" "OUTPUT;MAIN;ICON" "PROGRAMS;FILES;DEFINES" ${ARGN})
  set(gen "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(sign "${PELLOX_INSTALLER_DIR}/sign")
  get_filename_component(outfile "${T_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(outname "${outfile}" NAME)

  # The programs, signed copies of the build's without debug information, and
  # what they load.
  set(signed)
  set(dlls ${PELLOX_MINGW_DLLS})
  foreach(program IN LISTS T_PROGRAMS)
    get_target_property(name ${program} OUTPUT_NAME)
    if(NOT name)
      set(name ${program})
    endif()
    get_target_property(type ${program} TYPE)
    if(type STREQUAL "MODULE_LIBRARY")
      get_target_property(prefix ${program} PREFIX)
      if(prefix STREQUAL "prefix-NOTFOUND")
        set(prefix "${CMAKE_SHARED_MODULE_PREFIX}")
      endif()
      set(name "${prefix}${name}${CMAKE_SHARED_MODULE_SUFFIX}")
    else()
      set(name "${name}${CMAKE_EXECUTABLE_SUFFIX}")
    endif()
    add_custom_command(OUTPUT "${gen}/signed/${name}"
      COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${program}>" "${gen}/signed/${name}"
      # The build's debug information stays in the build tree.
      COMMAND "${CMAKE_STRIP}" --strip-debug "${gen}/signed/${name}"
      COMMAND ${CMAKE_COMMAND} -E env ${PELLOX_SIGN_ENV} "PELLOX_SIGN_DESCRIPTION=${name}" "${sign}" "${gen}/signed/${name}"
      DEPENDS ${program} "${sign}" ${PELLOX_SIGN_DEPENDS}
      COMMENT "Signing ${name}"
      VERBATIM)
    list(APPEND signed "${gen}/signed/${name}")
    if(program STREQUAL T_MAIN)
      set(main_exe "${name}")
    endif()
    list(APPEND dlls "$<TARGET_RUNTIME_DLLS:${program}>")
  endforeach()
  if(NOT main_exe)
    message(FATAL_ERROR "pellox_windows_installer: MAIN ${T_MAIN} is none of the PROGRAMS")
  endif()

  set(entries)
  if(T_QT_PLUGINS)
    foreach(folder plugin IN ZIP_LISTS PELLOX_QT_PLUGIN_FOLDERS PELLOX_QT_PLUGIN_TARGETS)
      list(APPEND entries "${folder}//$<TARGET_FILE:${plugin}>")
    endforeach()
  endif()
  list(APPEND entries ${T_FILES})
  set(data_files)
  foreach(entry IN LISTS T_FILES)
    string(FIND "${entry}" "//" split)
    if(split GREATER 0)
      math(EXPR split "${split} + 2")
      string(SUBSTRING "${entry}" ${split} -1 entry)
    endif()
    list(APPEND data_files "${entry}")
  endforeach()
  set(files_script "${PELLOX_INSTALLER_DIR}/InstallerFiles.cmake")
  add_custom_command(OUTPUT "${gen}/files.nsh"
    COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${gen}/files.nsh" "-DPROGRAMS=${signed}" "-DDLLS=${dlls}"
      "-DENTRIES=${entries}" -P "${files_script}"
    DEPENDS "${files_script}" ${T_PROGRAMS}
    VERBATIM)

  set(settings "; Written by the build (pellox_windows_installer).\n")
  foreach(define IN LISTS T_DEFINES)
    if(NOT define MATCHES "^([A-Z0-9_]+)=(.*)$")
      message(FATAL_ERROR "pellox_windows_installer: DEFINES takes NAME=VALUE, not ${define}")
    endif()
    if(NOT CMAKE_MATCH_2 STREQUAL "")
      string(REPLACE "\"" "$\\\"" value "${CMAKE_MATCH_2}")
      string(APPEND settings "!define ${CMAKE_MATCH_1} \"${value}\"\n")
    endif()
  endforeach()
  # Windows' version resources take four numbers.
  if(T_DEFINES MATCHES "(^|;)VERSION=([0-9.]+)(;|$)")
    string(REPLACE "." ";" parts "${CMAKE_MATCH_2}")
    list(LENGTH parts count)
    while(count LESS 4)
      list(APPEND parts 0)
      math(EXPR count "${count} + 1")
    endwhile()
    list(JOIN parts "." version4)
    string(APPEND settings "!define VERSION4 \"${version4}\"\n")
  endif()
  string(APPEND settings "!define OUTFILE \"${outfile}\"\n!define MAIN_EXE \"${main_exe}\"\n")
  if(T_ICON)
    string(APPEND settings "!define ICON \"${T_ICON}\"\n")
  endif()
  string(APPEND settings "!define SIGN '\"${sign}\"'\n")
  string(APPEND settings "!include \"${gen}/files.nsh\"\n")
  file(GENERATE OUTPUT "${gen}/settings.nsh" CONTENT "${settings}")

  set(nsi "${PELLOX_INSTALLER_DIR}/Quorvane.nsi")
  add_custom_command(OUTPUT "${outfile}"
    COMMAND ${CMAKE_COMMAND} -E env ${PELLOX_SIGN_ENV} "PELLOX_SIGN_DESCRIPTION=${outname}"
      "${PELLOX_MAKENSIS}" -V2 -WX -INPUTCHARSET UTF8 "-DPELLOX_SETTINGS=${gen}/settings.nsh" "${nsi}"
    DEPENDS "${nsi}" "${gen}/settings.nsh" "${gen}/files.nsh" "${sign}" ${signed} ${T_PROGRAMS} ${data_files} ${T_ICON}
      ${PELLOX_SIGN_DEPENDS}
    COMMENT "Making and signing the installer ${outname}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${outfile}")
endfunction()

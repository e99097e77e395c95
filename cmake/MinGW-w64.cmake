# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# that std::thread and std::mutex work). Qt and GoogleTest for Windows come
# from PELLOX_WINDOWS_PREFIX (a list of install folders, which scripts/windows
# passes); Qt's host tools (moc, rcc, uic) from QT_HOST_PATH, the host's Qt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELLOX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELLOX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELLOX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${PELLOX_MINGW}-windres)

# try_compile projects read this file again and see only what is listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELLOX_WINDOWS_PREFIX)

# Libraries, headers and packages only from the MinGW tree and the prefixes;
# programs (the host's moc and the like) only from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${PELLOX_MINGW} ${PELLOX_WINDOWS_PREFIX})
set(CMAKE_PREFIX_PATH ${PELLOX_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's Qt of Debian, whose CMake files lie in the multiarch folder.
if(NOT DEFINED QT_HOST_PATH)
  set(QT_HOST_PATH /usr)
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR ${QT_HOST_PATH}/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)
endif()

#pragma once
// The compiled help file (.chm) and the library that shows or reads it.
//
// The library is loaded at start-up (LoadHtmlHelp), so that the program runs
// without it; only the help then says that it cannot be shown. On Windows it
// is the system's help viewer (HHCtrl.OCX, from System32 only), which shows
// the file itself (ShowHelpInViewer) and is closed with its windows at exit.
// On Linux it is chmlib, which only reads the file for the program's own help
// window. chmlib crashes on some damaged files (a division by zero or a null
// pointer in its decompressor), so it never runs in this process:
// ReadHelpFile reads every object of the file in a child process and takes
// them over whole, or not at all.
// Only a regular file of at most MAX_HELP_FILE_BYTES is read: the child gets
// the file that was checked, never the name again.
// Threads: load, unload, show and read from one thread (the GUI thread). A
// read blocks it until the child is done, at most ReadHelpTimeoutMs of the size.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "HtmlHelpData.h"

// The system's library: libchm.so.1, hhctrl.ocx.
extern const char* const HTML_HELP_LIBRARY;
// Larger files are taken for damaged ones: the program's own help is a few megabytes.
constexpr size_t MAX_HELP_FILE_BYTES = 64u << 20;
// A good file is read many times faster, even under a sanitizer; a damaged
// one that makes the library loop fails soon.
constexpr int READ_HELP_BASE_MS = 500;
constexpr uint64_t READ_HELP_BYTES_PER_MS = 4096;
int ReadHelpTimeoutMs(uint64_t AFileSize);

// True when the library and all its entry points were found. A library that
// is already loaded is released first.
bool LoadHtmlHelp(const std::string& ALibrary = HTML_HELP_LIBRARY);
void UnloadHtmlHelp();
bool HtmlHelpLoaded();

// The system's help viewer shows ATopic ("page.html#part"; empty: the file's
// default topic) of the help file AFileName, over the window AWindow (0:
// none). False when the system has no such viewer (Linux: the program's own
// help window shows the file) or the viewer cannot show it.
bool ShowHelpInViewer(uintptr_t AWindow, const std::string& AFileName, const std::string& ATopic);

// The objects of the full-text index (HtmlHelpIndex.h), read when the file has them.
constexpr const char* HELP_INDEX_OBJECTS[] = {"/$FIftiMain", "/#TOPICS", "/#URLTBL", "/#URLSTR"};

// The file objects of a help file: "/#SYSTEM", the full-text index and every
// page, picture and style sheet, by their path in the file ("/index.html").
// False when the library is not loaded, or the file is missing, damaged (an
// object that cannot be read in full), too large, or not read in time; always
// on Windows, whose viewer reads the file itself.
bool ReadHelpFile(const std::string& AFileName, THelpObjects& VObjects);

// The longest path of an object in a help file (chmlib's CHM_MAX_PATHLEN).
constexpr size_t MAX_HELP_OBJECT_PATH = 512;

// The stream in which the child hands the objects over: per object a 32-bit
// little-endian path length, the path, a 32-bit data length and the data; a
// length of 0xFFFFFFFF ends it. Exposed for the tests and the fuzz target.
void AppendHelpObject(std::string& VStream, std::string_view APath, std::string_view AData);
void AppendHelpStreamEnd(std::string& VStream);
// False unless the stream is complete and well formed; VObjects then holds nothing.
bool ParseHelpObjects(std::string_view AStream, THelpObjects& VObjects);

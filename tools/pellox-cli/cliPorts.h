#pragma once
// The port library for one run of the command-line program.

#include <cstdint>
#include <string>
#include <vector>

// Started as the window starts it (VDL_Initialize with null and 2, version
// check, log off, then the debug log when a file is given); finalised, with
// the reader connection closed, when it goes. Raises Exception with the text
// "Initialize Vandrel.dll error %d." when the library does not start.
class TPortLibrary {
public:
  explicit TPortLibrary(const std::string& ALogFile);
  ~TPortLibrary();
  TPortLibrary(const TPortLibrary&) = delete;
  TPortLibrary& operator=(const TPortLibrary&) = delete;
};

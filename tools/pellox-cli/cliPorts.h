#pragma once
// The port library for one run of the command-line program.

#include <cstdint>
#include <string>
#include <vector>

// Started as the window starts it (VDL_Initialize with null and 2, version
// check, log off, then the debug log when a file is given); finalised, with
// the reader connection closed, when it goes. Raises Exception with the text
// "Initialize Vandrel.dll error %d." when the library does not start; a log
// that cannot start leaves the library running without one.
class TPortLibrary {
public:
  explicit TPortLibrary(const std::string& ALogFile);
  // Why the debug log could not start; empty when it runs or none was asked for.
  const std::string& LogError() const { return m_sLogError; }
  ~TPortLibrary();
  TPortLibrary(const TPortLibrary&) = delete;
  TPortLibrary& operator=(const TPortLibrary&) = delete;

private:
  std::string m_sLogError;
};

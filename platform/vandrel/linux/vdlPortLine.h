#pragma once
// The line of a port on Linux: a descriptor (a tty or a socket) and the
// eventfd that wakes the port's reader thread.

#include "osFd.h"
#include "vdlLine.h"

#include <cstdint>
#include <memory>
#include <string>

struct TVdlPortLine {
  TOsFd m_hFd;
  TOsFd m_hWake;
};

// The line for the open descriptor AFd of APath; a failure code with its text recorded.
int32_t VdlNewPortLine(const std::string& APath, TOsFd AFd, TVdlPortLinePtr& VLine);

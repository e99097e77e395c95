#pragma once
// What a port's line is opened with, serial or network.

#include <cstdint>
#include <string>

struct TVdlLineSettings {
  uint32_t m_nBaudRate = 9600;
  bool m_fTwoStopBits = false;
};

// "9600 8N1", as the log and the messages name the line.
std::string VdlLineText(const TVdlLineSettings& ASettings);

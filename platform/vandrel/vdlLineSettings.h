#pragma once
// What a port's line is opened with, serial or network.

#include <cstdint>

struct TVdlLineSettings {
  uint32_t m_nBaudRate = 9600;
  bool m_fTwoStopBits = false;
};

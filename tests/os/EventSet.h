#pragma once
// A set of events that a test waits on, closed when the test ends.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "osEvents.h"

class TEventSet {
public:
  explicit TEventSet(size_t ACount) {
    for (size_t i = 0; i < ACount; ++i) m_aEvents.push_back(OsCreateEvent());
  }
  ~TEventSet() {
    for (uintptr_t h : m_aEvents) OsCloseEvent(h);
  }
  uintptr_t operator[](size_t i) const { return m_aEvents[i]; }
  uint32_t Count() const { return static_cast<uint32_t>(m_aEvents.size()); }
  const uintptr_t* Data() const { return m_aEvents.data(); }

private:
  std::vector<uintptr_t> m_aEvents;
};

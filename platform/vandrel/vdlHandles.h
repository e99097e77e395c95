#pragma once
// The library's handles: numbers that stand for ports, port lists and
// device-notification subscriptions. An object lives while its handle is
// open or a call is still using it.

#include <cstdint>
#include <memory>

class TVdlObject {
public:
  virtual ~TVdlObject() = default;
};

// A new non-zero handle for AObject; 0 when out of memory.
uintptr_t VdlAddHandle(std::shared_ptr<TVdlObject> AObject);
std::shared_ptr<TVdlObject> VdlFindHandle(uintptr_t AHandle);
// Drops the handle; false when it is not open.
bool VdlRemoveHandle(uintptr_t AHandle);
// Drops every open handle (VDL_Finalyze).
void VdlRemoveAllHandles();

template <class T>
std::shared_ptr<T> VdlFind(uintptr_t AHandle) {
  return std::dynamic_pointer_cast<T>(VdlFindHandle(AHandle));
}

#include "vdlHandles.h"

#include "osHandleTable.h"

namespace {

TOsHandleTable<TVdlObject>& Handles() { return TOsHandleTable<TVdlObject>::Leaked(); }

}  // namespace

uintptr_t VdlAddHandle(std::shared_ptr<TVdlObject> AObject) { return Handles().Add(std::move(AObject)); }

std::shared_ptr<TVdlObject> VdlFindHandle(uintptr_t AHandle) { return Handles().Find(AHandle); }

// Objects are destroyed outside the table's lock: a port's destructor joins
// its reader thread.
bool VdlRemoveHandle(uintptr_t AHandle) { return Handles().Take(AHandle) != nullptr; }

void VdlRemoveAllHandles() { Handles().TakeAll(); }

// An update part of the program's version whose table has another shape: a
// module left from another build of the same version.
#include "uUpdateModule.h"

namespace {

const TUpdateModuleTable kTable = {UPDATE_MODULE_ABI + 1, nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TUpdateModuleTable* PelloxUpdateModule() { return &kTable; }

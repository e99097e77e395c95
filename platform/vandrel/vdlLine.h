#pragma once
// The system's side of an open port: its descriptor or handle and what wakes
// its reader thread, defined by each system (linux/vdlPortLine.h,
// windows/vdlPortLine.h) and freed there.

#include <memory>

struct TVdlPortLine;
struct TVdlPortLineFree {
  void operator()(TVdlPortLine* ALine) const;
};
using TVdlPortLinePtr = std::unique_ptr<TVdlPortLine, TVdlPortLineFree>;

#pragma once
// The process's environment, set and unset (TestSupport.h's TScopedEnv): the
// C library's copy, which getenv reads. An empty value removes a variable
// there, as nowhere else: such a test is one for Linux.

#include <stdlib.h>

inline void SetEnvVar(const char* AName, const char* AValue) { ::_putenv_s(AName, AValue); }
inline void UnsetEnvVar(const char* AName) { ::_putenv_s(AName, ""); }

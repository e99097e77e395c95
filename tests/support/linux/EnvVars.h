#pragma once
// The process's environment, set and unset (TestSupport.h's TScopedEnv).

#include <stdlib.h>

inline void SetEnvVar(const char* AName, const char* AValue) { ::setenv(AName, AValue, 1); }
inline void UnsetEnvVar(const char* AName) { ::unsetenv(AName); }

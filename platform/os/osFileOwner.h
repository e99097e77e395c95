#pragma once
// Whether a file belongs to the user who runs the program: what the program
// removes in a shared folder (the temporary one) must be its own.

#include <string>

// APath itself (a link is not followed) exists and its owner is the user of
// this process. UTF-8 path.
bool OsOwnedByUser(const std::string& APath);

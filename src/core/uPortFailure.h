#pragma once
// What a failed open of a port means, for the commands that open many ports
// and report each: the kinds of failure they treat apart, and the text that
// names the cause as far as the port library tells it.

#include <cstdint>
#include <string>

// The open found no descriptor or no thread left (the port library's reader
// thread): a port that another open gives back may be enough.
bool IsOutOfResources(int32_t ACode);
// The user may not open the port.
bool IsAccessDenied(int32_t ACode);
// The code of an open that finds no descriptor left, for a caller that does
// not try an open it knows would fail.
int32_t NoFileLeftCode();
// ResultText of the code, but for a busy port with the programs that hold it
// (as the system tells them to this thread's last open).
std::string PortFailureText(int32_t ACode);

#pragma once
// The program's end and its request for the key table, from outside: the
// system's signals.

#include <functional>

namespace readersim {

// Before any thread starts, so that only WaitForEnd takes the signals.
void TakeEndSignals();
// Returns once the program is told to end; AOnKeyTable runs for each request
// of the key table meanwhile.
void WaitForEnd(const std::function<void()>& AOnKeyTable);

}  // namespace readersim

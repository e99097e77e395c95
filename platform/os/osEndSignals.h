#pragma once
// The signals that end a program from outside: SIGTERM (logout, shutdown),
// SIGHUP (its terminal went) and SIGINT (Ctrl+C). They are caught for the
// whole process and turned into input on a descriptor, so that the program
// ends in order on a thread of its choosing instead of inside the handler.
// Programs started later get the default actions back when they exec.
//
// On Windows the descriptor is a socket (which an event loop watches as it
// watches a descriptor), and the signals are the console's Ctrl+C and
// Ctrl+Break (SIGINT), its closing and the end of the session
// (WM_QUERYENDSESSION and WM_ENDSESSION; SIGTERM).

// Installs the handlers (once; later calls give the same descriptor). The
// descriptor becomes readable when a signal was caught; -1 when it could
// not be made (errno), and the signals then keep their default actions.
int OsCatchEndSignals();
// The oldest caught signal not taken yet, or 0 when none is waiting; never blocks.
int OsTakeEndSignal();
// Waits for a caught signal and takes it (for a thread of its own).
int OsWaitEndSignal();
// The exit code of a program that a signal ended: 128 + the signal.
constexpr int OsSignalExitCode(int ASignal) { return 128 + ASignal; }

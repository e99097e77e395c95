#pragma once
// The exception classes of the program. Below the window, failures are result
// codes; at the call site they become one of these, carrying only a message.
// Programming errors (violated preconditions) raise EAssertionFailed, which is
// deliberately not an Exception: handlers that show messages never swallow it.

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& AMessage) : std::runtime_error(AMessage) {}
};

// A number that does not convert (ScanStr, language-file indexes).
class EConvertError : public Exception {
  using Exception::Exception;
};
// A file that exists but cannot be read, or cannot be written.
class EFileError : public Exception {
  using Exception::Exception;
};
// An operating-system call failed; the message carries the system's text.
class EOSError : public Exception {
  using Exception::Exception;
};
// An index outside a list or collection.
class EListError : public Exception {
  using Exception::Exception;
};

// A user's cancel: ends an operation without a message.
class EAbort : public Exception {
public:
  EAbort() : Exception("Operation aborted") {}
};

class EAssertionFailed : public std::logic_error {
public:
  explicit EAssertionFailed(const std::string& AWhat) : std::logic_error(AWhat) {}
};

[[noreturn]] inline void PelloxAssertFailed(const char* AExpr, const char* AFile, int ALine) {
  throw EAssertionFailed(std::string("Assertion failed: ") + AExpr + " (" + AFile + ":" + std::to_string(ALine) + ")");
}

#define PELLOX_ASSERT(cond) ((cond) ? (void)0 : PelloxAssertFailed(#cond, __FILE__, __LINE__))

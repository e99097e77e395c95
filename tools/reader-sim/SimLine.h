#pragma once
// The system's part of the virtual reader: the line it serves (made or
// opened at Start, read and written by the serving thread alone, woken from
// any thread by Stop), the clock that paces it, and what the program's
// options and usage say of the line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace readersim {

struct TReaderSimOptions;

int64_t NowUs();  // monotonic microseconds
void SleepUntilUs(int64_t AUs);

// The usage text with the system's line option before AOptions and its
// signals after them.
std::string SystemUsage(const std::string& AOptions);
// False with VError when the options do not name a line this system can serve.
bool CheckLineOptions(const TReaderSimOptions& AOptions, std::string& VError);

class TSimLine {
public:
  enum class TEvent { Input, Wake, Quiet, Failed };

  // Makes or opens the line the options name; raises std::runtime_error.
  explicit TSimLine(const TReaderSimOptions& AOptions);
  ~TSimLine();  // closes the line, removes a link of its own
  TSimLine(const TSimLine&) = delete;
  TSimLine& operator=(const TSimLine&) = delete;

  const std::string& Path() const;       // what a client opens
  const std::string& SlavePath() const;  // the line itself
  bool IsOpen() const;                   // not hung up

  // Waits up to ATimeoutMs (-1: no limit) for input or the wake.
  TEvent Wait(int ATimeoutMs);
  // Sleeps until AUs; false when woken first.
  bool SleepUnlessWoken(int64_t AUs);
  // What the line holds at once: the count, 0 for none, negative when it failed.
  ptrdiff_t Read(uint8_t* ABuf, size_t AMax);
  // The count written, 0 when the line is full for now (after a short wait),
  // negative when it failed.
  ptrdiff_t Write(const uint8_t* AData, size_t ACount);
  // Closes the line as a pulled-out adapter; the wake still works.
  void HangUp();
  // Ends every wait, now and later; any thread.
  void Wake();

private:
  struct TImpl;
  std::unique_ptr<TImpl> m_pImpl;
};

}  // namespace readersim

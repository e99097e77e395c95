#pragma once
// The virtual reader: answers the reader commands over a serial line the
// way a Lanyx-K1 or Parvel reader does, with faults on demand.
//
// Start() makes its line (on Linux a pty in raw mode, its slave linked to the
// optional link path; on Windows the COM port named, one end of a null-modem
// pair) and serves it from a background thread until Stop(). The accessors
// may be called from any thread while it runs.
// Pacing: bytes travel at 9600 baud, 10 bits each (one start, 8 data, one
// stop bit), in both directions: a request counts as received once its
// wire time has passed, and the answer is written byte by byte at that rate.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace readersim {

using TBytes = std::vector<uint8_t>;
using TKey = std::array<uint8_t, 6>;
using TKeyTable = std::array<std::array<TKey, 16>, 2>;  // row 0 key A, row 1 key B

constexpr uint8_t CMD_GET_VERSION = 0x28;
constexpr uint8_t CMD_READ_CONFIG = 0x2A;
constexpr uint8_t CMD_WRITE_CONFIG = 0x1C;
constexpr uint8_t CMD_WRITE_CODE_KEY = 0x1A;
constexpr uint8_t CMD_WRITE_KEY = 0x5F;

constexpr uint8_t ST_OK = 0x55;
constexpr uint8_t ST_CHECKSUM = 1;
constexpr uint8_t ST_UNKNOWN_COMMAND = 2;
constexpr uint8_t ST_WRONG_DATA = 3;
constexpr uint8_t ST_OUT_OF_RANGE = 4;  // also the old firmware's answer to the version query

constexpr double BYTE_TIME_US = 10 * 1e6 / 9600;  // 1041.7 us

struct TReaderSimOptions {
  std::string m_sLink;            // symlink to the pty slave; empty: none
  std::string m_sPort;            // the COM port served on Windows
  uint32_t m_nInfo = 0x01000102;  // reader information word (Parvel 2K)
  bool m_fOldFirmware = false;    // the version query gets status 4
  uint8_t m_nState = 0;
  uint8_t m_nMode = 1;
  uint8_t m_nUid4 = 0;
  uint8_t m_nUid7 = 0;
  // faults
  bool m_fSilent = false;
  std::set<uint8_t> m_aSilentCommands;
  int m_nNoise = 0;            // random bytes (never 0x02) before each answer
  bool m_fNoiseStart = false;  // the noise begins with 02 FF FF: a start byte with an impossible length
  bool m_fSplit = false;       // answers in three pieces with gaps
  bool m_fBadChecksum = false;
  bool m_fForgetful = false;               // every write acknowledged, nothing kept (a worn memory)
  std::map<uint8_t, TBytes> m_aAnswerFor;  // command -> payload (status first) sent instead
  int m_nDropAfter = -1;                   // hang up after this many answers (at the next request); -1 never
  uint32_t m_nDelayMs = 0;                 // each answer begins this long after its request came
  int m_nAnswerSeq = -1;                   // answers carry this sequence byte, not the request's; -1 none
  int m_nAnswerCmd = -1;                   // and this command byte
  bool m_fPacing = true;
  uint32_t m_nSeed = 1;  // noise generator
};

// Reads the program's command line into AOptions; false with VError on a bad argument.
bool ParseReaderSimArgs(int AArgc, char** AArgv, TReaderSimOptions& VOptions, std::string& VError);
// The usage text of the program.
std::string ReaderSimUsage();

class TSimLine;

class TReaderSim {
public:
  explicit TReaderSim(TReaderSimOptions AOptions);
  ~TReaderSim();
  TReaderSim(const TReaderSim&) = delete;
  TReaderSim& operator=(const TReaderSim&) = delete;

  // Raises std::runtime_error when the pty or the link cannot be made.
  void Start();
  // Ends the service, closes the pty and removes the link.
  void Stop();

  // The link when one was asked for, else the pty slave's path.
  const std::string& Path() const { return m_sPath; }
  const std::string& SlavePath() const { return m_sSlave; }

  int FrameCount(uint8_t ACmd) const;  // frames received with this command, bad checksums included
  int FrameCount() const;              // all of them
  std::vector<TBytes> Frames() const;  // every frame received, bad checksums included
  int AnswerCount() const;
  size_t AnswerBytes() const;  // of all answers written, frames whole: their wire time is the link's floor
  bool Dropped() const { return m_fDropped; }

  TKeyTable Keys() const;
  TKey CodeKey() const;
  uint8_t CodeBlock() const;
  uint8_t State() const;
  std::array<uint8_t, 3> Config() const;  // mode, UID-4 option, UID-7 option byte

private:
  void Serve();
  void TakeBytes(const uint8_t* AData, size_t ACount);
  void HandleFrame(const TBytes& AFrame);
  TBytes Answer(uint8_t ACmd, const TBytes& AData);
  void Send(uint8_t ASeq, uint8_t ACmd, const TBytes& APayload);
  void WritePaced(const TBytes& ABytes);
  // Sleeps until AUs unless the service stops first (false then).
  bool WaitUntilUs(int64_t AUs);
  void HangUp();

  TReaderSimOptions m_oOpt;
  std::string m_sPath, m_sSlave;
  std::unique_ptr<TSimLine> m_pLine;
  std::thread m_oThread;
  std::atomic<bool> m_fDropped{false};
  std::atomic<bool> m_fStopping{false};

  // serving thread only
  TBytes m_aRx;
  int64_t m_nWireFreeUs = 0;  // when the line is free again, monotonic microseconds
  int64_t m_nAnswerAtUs = 0;  // the answer being sent begins no earlier
  uint32_t m_nRand;
  bool m_fDropPending = false;  // the answers before the hang-up are all out

  mutable std::mutex m_oLock;
  std::map<uint8_t, int> m_aCounts;
  std::vector<TBytes> m_aFrames;
  int m_nAnswers = 0;
  size_t m_nAnswerBytes = 0;
  TKeyTable m_aKeys{};
  TKey m_aCodeKey{};
  uint8_t m_nCodeBlock = 0;
  uint8_t m_nState, m_nMode, m_nUid4, m_nUid7;
};

}  // namespace readersim

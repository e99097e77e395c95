/*
 * Plays the device end of a serial line: a background thread cuts incoming bytes into frames,
 * records them and answers them, adding whatever faults the options ask for. Serve waits on the
 * line and feeds TakeBytes, which passes whole frames to HandleFrame; Answer works out the
 * payload, and Send and WritePaced put it on the wire at the line's speed. All of that runs on the
 * serving thread, while m_oLock covers the counters, recorded frames and reader memory that the
 * accessors copy out. A hang-up asked for by the options is not done by Send but left pending for
 * the next request or a quiet spell.
 */
#include "ReaderSim.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "SimLine.h"

namespace readersim {

namespace {

constexpr size_t MAX_PENDING = 512;  // bytes kept while no frame completes
// After the last answer the line goes at the next request, or after this
// much quiet: a hang-up discards input not yet read, the last answer too.
constexpr int DROP_QUIET_MS = 200;

// Plain sum of the bytes modulo 65536. The four bytes 02 00 06 28 add up to 0x0030, which travels
// low byte first as 30 00.
uint16_t Checksum(const uint8_t* AData, size_t ACount) {
  uint16_t s = 0;
  for (size_t i = 0; i < ACount; ++i) s = static_cast<uint16_t>(s + AData[i]);
  return s;
}

// Accepts the text only when strtoul consumes it whole; VValue is left alone on failure. Base 0
// lets the user write 0x1F as well as 31.
bool ParseNumber(const char* AText, int ABase, unsigned long AMax, unsigned long& VValue) {
  if (!AText || !*AText) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(AText, &end, ABase);
  // A leading minus is refused because strtoul would wrap the value instead of failing. errno
  // matters where unsigned long has 32 bits: an overflow then returns 0xFFFFFFFF, which passes the
  // AMax test of --seed.
  if (errno || *end || v > AMax || AText[0] == '-') return false;
  VValue = v;
  return true;
}

// Two characters make one byte, so "5501" gives 55 01. Empty or odd-length text is refused; VBytes
// may hold a partial result when a later pair fails.
bool ParseHexBytes(const std::string& AText, TBytes& VBytes) {
  if (AText.empty() || AText.size() % 2) return false;
  VBytes.clear();
  for (size_t i = 0; i < AText.size(); i += 2) {
    unsigned long v;
    if (!ParseNumber(AText.substr(i, 2).c_str(), 16, 0xFF, v)) return false;
    VBytes.push_back(static_cast<uint8_t>(v));
  }
  return true;
}

// "CMD=VALUE" with a hexadecimal command code.
bool ParseCmdPair(const std::string& AText, uint8_t& VCmd, std::string& VValue) {
  // Splits at the first '='. What follows it is handed back unchecked, since the two options using
  // this read it differently.
  size_t eq = AText.find('=');
  unsigned long cmd;
  if (eq == std::string::npos || !ParseNumber(AText.substr(0, eq).c_str(), 16, 0xFF, cmd)) return false;
  VCmd = static_cast<uint8_t>(cmd);
  VValue = AText.substr(eq + 1);
  return true;
}

}  // namespace

std::string ReaderSimUsage() {
  return SystemUsage(
      "  --info HEX8            reader information word (default 01000102)\n"
      "  --old-firmware         answer the version query with status 4\n"
      "  --state N --mode N     work state and mode byte\n"
      "  --uid4 HEX --uid7 HEX  UID option bytes\n"
      "  --silent               never answer\n"
      "  --silent-commands LIST hexadecimal command codes left unanswered, comma-separated\n"
      "  --noise N              N random bytes (never 0x02) before each answer\n"
      "  --noise-start          begin the noise with 02 FF FF (a start byte with an impossible length)\n"
      "  --split                write answers in three pieces with gaps\n"
      "  --bad-checksum         answer with a wrong checksum\n"
      "  --forgetful            acknowledge every write and keep nothing\n"
      "  --status-for CMD=S     answer command CMD with status S only (hexadecimal)\n"
      "  --answer-for CMD=HEX   answer command CMD with this payload, status byte first\n"
      "  --drop-after N         hang up after N answers, as an unplugged adapter\n"
      "  --delay MS             begin each answer MS milliseconds after its request (a slow adapter)\n"
      "  --answer-header SS,CC  answer with sequence byte SS and command byte CC (hexadecimal)\n"
      "                         instead of the request's, as some firmware fills them\n"
      "  --no-pacing            answer at once instead of at 9600 baud\n"
      "  --seed N               seed of the noise\n");
}

// Stops at the first bad argument, leaving in VOptions what was set before it. A repeated option
// overrides the earlier one, except --silent-commands, whose lists add up.
bool ParseReaderSimArgs(int AArgc, char** AArgv, TReaderSimOptions& VOptions, std::string& VError) {
  for (int i = 1; i < AArgc; ++i) {
    std::string a = AArgv[i];
    // Moves i on to the value, so that the loop's own increment then passes over it. The next
    // argument is taken whatever it looks like, even when it starts with dashes.
    auto value = [&]() -> const char* {
      if (i + 1 >= AArgc) return nullptr;
      return AArgv[++i];
    };
    auto number = [&](int ABase, unsigned long AMax, unsigned long& VValue) {
      const char* v = value();
      return v && ParseNumber(v, ABase, AMax, VValue);
    };
    unsigned long n = 0;
    bool ok = true;
    if (a == "--link") {
      const char* v = value();
      // The null test must come first: a missing value may be neither dereferenced nor assigned to
      // a std::string.
      ok = v && *v;
      if (ok) VOptions.m_sLink = v;
    } else if (a == "--port") {
      const char* v = value();
      ok = v && *v;
      if (ok) VOptions.m_sPort = v;
    } else if (a == "--info") {
      const char* v = value();
      ok = v && std::strlen(v) == 8 && ParseNumber(v, 16, 0xFFFFFFFFul, n);
      VOptions.m_nInfo = static_cast<uint32_t>(n);
    } else if (a == "--old-firmware") {
      VOptions.m_fOldFirmware = true;
    } else if (a == "--state") {
      ok = number(0, 0xFF, n);
      VOptions.m_nState = static_cast<uint8_t>(n);
    } else if (a == "--mode") {
      ok = number(0, 0xFF, n);
      VOptions.m_nMode = static_cast<uint8_t>(n);
    } else if (a == "--uid4") {
      ok = number(16, 0xFF, n);
      VOptions.m_nUid4 = static_cast<uint8_t>(n);
    } else if (a == "--uid7") {
      ok = number(16, 0xFF, n);
      VOptions.m_nUid7 = static_cast<uint8_t>(n);
    } else if (a == "--silent") {
      VOptions.m_fSilent = true;
    } else if (a == "--silent-commands") {
      const char* v = value();
      ok = v != nullptr;
      std::string list = v ? v : "";
      // The bound is <= so that an empty list or a trailing comma yields an empty item, which
      // ParseNumber refuses. With "28,5F" pos goes 0, 3, 6 and the loop ends, as 6 is past the
      // size of 5.
      for (size_t pos = 0; ok && pos <= list.size();) {
        size_t comma = std::min(list.find(',', pos), list.size());
        ok = ParseNumber(list.substr(pos, comma - pos).c_str(), 16, 0xFF, n);
        VOptions.m_aSilentCommands.insert(static_cast<uint8_t>(n));
        pos = comma + 1;
      }
    } else if (a == "--noise") {
      ok = number(10, 4096, n);
      VOptions.m_nNoise = static_cast<int>(n);
    } else if (a == "--noise-start") {
      VOptions.m_fNoiseStart = true;
    } else if (a == "--split") {
      VOptions.m_fSplit = true;
    } else if (a == "--bad-checksum") {
      VOptions.m_fBadChecksum = true;
    } else if (a == "--forgetful") {
      VOptions.m_fForgetful = true;
    } else if (a == "--status-for" || a == "--answer-for") {
      const char* v = value();
      uint8_t cmd = 0;
      std::string rest;
      TBytes payload;
      ok = v && ParseCmdPair(v, cmd, rest);
      // A status is stored as a one-byte payload in the same map as a full answer, so for one
      // command the later of --status-for and --answer-for wins.
      if (ok && a == "--status-for") {
        ok = ParseNumber(rest.c_str(), 16, 0xFF, n);
        payload = {static_cast<uint8_t>(n)};
      } else if (ok) {
        // 58 payload bytes and the 6 bytes of framing added by Send make a frame of 64.
        ok = ParseHexBytes(rest, payload) && payload.size() <= 58;
      }
      if (ok) VOptions.m_aAnswerFor[cmd] = payload;
    } else if (a == "--drop-after") {
      ok = number(10, 1000000, n);
      VOptions.m_nDropAfter = static_cast<int>(n);
    } else if (a == "--delay") {
      ok = number(10, 600000, n);
      VOptions.m_nDelayMs = static_cast<uint32_t>(n);
    } else if (a == "--answer-header") {
      const char* v = value();
      const std::string pair = v ? v : "";
      const size_t comma = pair.find(',');
      unsigned long seq = 0, cmd = 0;
      // Both halves must parse. They are kept as int because -1 stands for "use the request's
      // byte", which leaves 00 free as a real value.
      ok = comma != std::string::npos && ParseNumber(pair.substr(0, comma).c_str(), 16, 0xFF, seq) &&
           ParseNumber(pair.substr(comma + 1).c_str(), 16, 0xFF, cmd);
      VOptions.m_nAnswerSeq = static_cast<int>(seq);
      VOptions.m_nAnswerCmd = static_cast<int>(cmd);
    } else if (a == "--no-pacing") {
      VOptions.m_fPacing = false;
    } else if (a == "--seed") {
      ok = number(0, 0xFFFFFFFFul, n);
      VOptions.m_nSeed = static_cast<uint32_t>(n);
    } else {
      VError = "unknown option " + a;
      return false;
    }
    if (!ok) {
      VError = "bad value for " + a;
      return false;
    }
  }
  // Checked after the loop, since the option naming the line may stand anywhere among the
  // arguments.
  return CheckLineOptions(VOptions, VError);
}

// The reader's memory starts as a copy of the options, so later writes change the copy and not
// m_oOpt. m_oOpt has to stay declared before the members initialised from it. Seed 0 becomes 1
// because the xorshift generator in Send would yield zeros for ever from a zero state.
TReaderSim::TReaderSim(TReaderSimOptions AOptions)
    : m_oOpt(std::move(AOptions)),
      m_nRand(m_oOpt.m_nSeed ? m_oOpt.m_nSeed : 1),
      m_nState(m_oOpt.m_nState),
      m_nMode(m_oOpt.m_nMode),
      m_nUid4(m_oOpt.m_nUid4),
      m_nUid7(m_oOpt.m_nUid7) {}

// A std::thread destroyed while still joinable terminates the program, hence the Stop here.
TReaderSim::~TReaderSim() { Stop(); }

// Does nothing while the thread runs. The line is made first: if that throws, no thread exists
// yet, and the paths are set before the thread can serve anyone.
void TReaderSim::Start() {
  if (m_oThread.joinable()) return;
  m_pLine = std::make_unique<TSimLine>(m_oOpt);
  m_sPath = m_pLine->Path();
  m_sSlave = m_pLine->SlavePath();
  m_oThread = std::thread(&TReaderSim::Serve, this);
}

// May be called repeatedly, or without a successful Start. The flag goes up before the wake, so
// that a woken thread already sees it.
void TReaderSim::Stop() {
  if (m_oThread.joinable()) {
    m_fStopping = true;  // also ends an answer being written
    m_pLine->Wake();
    m_oThread.join();
  }
  // The link goes away with the line, so its path is no longer valid for callers.
  if (m_pLine && !m_oOpt.m_sLink.empty()) m_sPath.clear();
  // Only after the join, as the serving thread uses the line until it returns.
  m_pLine.reset();
}

// Runs on the serving thread. The flag is set last, so whoever sees Dropped() true finds the line
// already closed.
void TReaderSim::HangUp() {
  m_pLine->HangUp();
  m_fDropped = true;
}

void TReaderSim::Serve() {
  uint8_t buf[256];
  while (true) {
    // The timeout applies only while a hang-up is pending on an open line. After the hang-up
    // m_fDropPending may still be set, and the IsOpen test then keeps the loop from waking every
    // 200 ms.
    const TSimLine::TEvent e = m_pLine->Wait(m_fDropPending && m_pLine->IsOpen() ? DROP_QUIET_MS : -1);
    if (e == TSimLine::TEvent::Wake) return;
    // Once hung up, the thread stays only to wait for Stop.
    if (!m_pLine->IsOpen()) continue;
    if (e == TSimLine::TEvent::Quiet) {
      HangUp();
      continue;
    }
    if (e == TSimLine::TEvent::Input) {
      ptrdiff_t n;
      while ((n = m_pLine->Read(buf, sizeof buf)) > 0) {
        TakeBytes(buf, static_cast<size_t>(n));
        // TakeBytes may have hung up the line, which must not be read after that.
        if (!m_pLine->IsOpen()) break;
      }
    } else {
      SleepUntilUs(NowUs() + 10000);  // error without input: do not spin
    }
  }
}

void TReaderSim::TakeBytes(const uint8_t* AData, size_t ACount) {
  // A burst can arrive faster than a real wire would carry it, so its wire time is added on top of
  // whatever still occupies the line. Seven bytes arriving on an idle line keep it busy for 7291
  // us more.
  m_nWireFreeUs = std::max(m_nWireFreeUs, NowUs()) + static_cast<int64_t>(ACount * BYTE_TIME_US);
  m_aRx.insert(m_aRx.end(), AData, AData + ACount);
  while (!m_aRx.empty() && m_pLine->IsOpen()) {
    // Bytes ahead of a start byte are dropped; with no start byte the whole buffer goes.
    auto start = std::find(m_aRx.begin(), m_aRx.end(), uint8_t{0x02});
    m_aRx.erase(m_aRx.begin(), start);
    // The length is the third byte; with fewer the rest waits in m_aRx for the next read.
    if (m_aRx.size() < 3) return;
    size_t len = m_aRx[2];
    // The length counts the whole frame: start, sequence, length, command and two checksum bytes
    // are already 6. Only one byte is dropped, so a real start right behind a stray one is found:
    // in 02 02 00 06 the first 02 reads length 00, the second reads 06.
    if (len < 6) {
      m_aRx.erase(m_aRx.begin());  // not a frame start
      continue;
    }
    if (m_aRx.size() < len) {
      if (m_aRx.size() > MAX_PENDING) m_aRx.erase(m_aRx.begin());
      return;
    }
    TBytes frame(m_aRx.begin(), m_aRx.begin() + len);
    m_aRx.erase(m_aRx.begin(), m_aRx.begin() + len);
    HandleFrame(frame);
  }
}

// Relies on TakeBytes for at least 6 bytes. The order of the tests decides which fault wins: a
// pending hang-up, then silence, then a wrong checksum, then a fixed answer, then the normal one.
void TReaderSim::HandleFrame(const TBytes& AFrame) {
  uint8_t cmd = AFrame[3];
  size_t len = AFrame.size();
  bool sumOk = Checksum(AFrame.data(), len - 2) == (AFrame[len - 2] | AFrame[len - 1] << 8);
  TBytes payload;
  {
    // The lock ends before Send, which takes the same non-recursive mutex and sleeps while pacing;
    // the accessors would otherwise block for the whole answer.
    std::lock_guard<std::mutex> g(m_oLock);
    // Recorded before any test, so unanswered and damaged requests show up in the accessors too.
    m_aFrames.push_back(AFrame);
    ++m_aCounts[cmd];
    if (m_fDropPending) {
      m_fDropPending = false;
      HangUp();  // the adapter was pulled out while this request was on its way
      return;
    }
    if (m_oOpt.m_fSilent || m_oOpt.m_aSilentCommands.count(cmd)) return;
    auto fixed = m_oOpt.m_aAnswerFor.find(cmd);
    if (!sumOk)
      payload = {ST_CHECKSUM};
    else if (fixed != m_oOpt.m_aAnswerFor.end())
      payload = fixed->second;
    else
      payload = Answer(cmd, TBytes(AFrame.begin() + 4, AFrame.end() - 2));
  }
  // With pacing the delay counts from the end of the request's wire time, without it from now.
  m_nAnswerAtUs = (m_oOpt.m_fPacing ? m_nWireFreeUs : NowUs()) + int64_t(m_oOpt.m_nDelayMs) * 1000;
  Send(AFrame[1], cmd, payload);
}


// Runs under m_oLock.
TBytes TReaderSim::Answer(uint8_t ACmd, const TBytes& AData) {
  auto wrongLength = [&](size_t AWant) { return AData.size() != AWant; };
  switch (ACmd) {
    case CMD_GET_VERSION:  // the probe sends one data byte, the version query none
      if (AData.size() > 1) return {ST_WRONG_DATA};
      if (m_oOpt.m_fOldFirmware) return {ST_OUT_OF_RANGE};
      // The word goes out lowest byte first: 0x01000102 becomes 02 01 00 01.
      return {ST_OK, uint8_t(m_oOpt.m_nInfo), uint8_t(m_oOpt.m_nInfo >> 8), uint8_t(m_oOpt.m_nInfo >> 16),
              uint8_t(m_oOpt.m_nInfo >> 24)};
    case CMD_READ_CONFIG:
      // The data byte must be present, but its value is not looked at.
      if (wrongLength(1)) return {ST_WRONG_DATA};
      return {ST_OK, m_nState, m_nMode, m_nUid4, m_nUid7};
    case CMD_WRITE_CONFIG:
      if (wrongLength(3)) return {ST_WRONG_DATA};
      // Tested after the length, so a malformed write still gets its error status.
      if (m_oOpt.m_fForgetful) return {ST_OK};
      m_nMode = AData[0];
      m_nUid4 = AData[1];
      m_nUid7 = AData[2];
      return {ST_OK};
    case CMD_WRITE_CODE_KEY: {
      if (wrongLength(7)) return {ST_WRONG_DATA};
      if (m_oOpt.m_fForgetful) return {ST_OK};
      std::copy(AData.begin(), AData.begin() + 6, m_aCodeKey.begin());
      m_nCodeBlock = AData[6];
      // A key with any non-zero byte sets state 3. An all-zero key sets state 0 only together with
      // block 0; with another block the state stays as it was.
      bool zero = std::all_of(m_aCodeKey.begin(), m_aCodeKey.end(), [](uint8_t b) { return b == 0; });
      if (!zero)
        m_nState = 3;
      else if (m_nCodeBlock == 0)
        m_nState = 0;
      return {ST_OK};
    }
    case CMD_WRITE_KEY:
      if (wrongLength(8)) return {ST_WRONG_DATA};
      // These limits keep both indexes inside m_aKeys: two rows of 16 entries. The data is row,
      // entry, then six key bytes.
      if (AData[0] > 1 || AData[1] > 15) return {ST_OUT_OF_RANGE};
      if (m_oOpt.m_fForgetful) return {ST_OK};
      std::copy(AData.begin() + 2, AData.end(), m_aKeys[AData[0]][AData[1]].begin());
      return {ST_OK};
    default: return {ST_UNKNOWN_COMMAND};
  }
}

void TReaderSim::Send(uint8_t ASeq, uint8_t ACmd, const TBytes& APayload) {
  TBytes out;
  if (m_oOpt.m_fNoiseStart) out = {0x02, 0xFF, 0xFF};
  for (int i = 0; i < m_oOpt.m_nNoise; ++i) {
    uint8_t b;
    // One xorshift step per draw, repeated when it gives 0x02, so the random part never holds a
    // start byte. The state carries over between answers: the same seed and requests give the same
    // noise.
    do {
      m_nRand ^= m_nRand << 13;
      m_nRand ^= m_nRand >> 17;
      m_nRand ^= m_nRand << 5;
      b = static_cast<uint8_t>(m_nRand >> 7);
    } while (b == 0x02);
    out.push_back(b);
  }
  // Marks where the frame begins, to keep the noise out of the checksum.
  size_t start = out.size();
  const uint8_t seq = m_oOpt.m_nAnswerSeq >= 0 ? static_cast<uint8_t>(m_oOpt.m_nAnswerSeq) : ASeq;
  const uint8_t cmd = m_oOpt.m_nAnswerCmd >= 0 ? static_cast<uint8_t>(m_oOpt.m_nAnswerCmd) : ACmd;
  // A version answer has 5 payload bytes, so its length byte is 11.
  out.insert(out.end(), {0x02, seq, static_cast<uint8_t>(APayload.size() + 6), cmd});
  out.insert(out.end(), APayload.begin(), APayload.end());
  // Summed after the header bytes are replaced, so an answer with a foreign header still carries a
  // matching checksum.
  uint16_t sum = Checksum(out.data() + start, out.size() - start);
  if (m_oOpt.m_fBadChecksum) sum = static_cast<uint16_t>(sum + 1);
  out.push_back(static_cast<uint8_t>(sum));
  out.push_back(static_cast<uint8_t>(sum >> 8));
  WritePaced(out);
  bool drop;
  {
    // Counted after the write, so the accessors do not show an answer still going out. The byte
    // count includes the noise.
    std::lock_guard<std::mutex> g(m_oLock);
    ++m_nAnswers;
    m_nAnswerBytes += out.size();
    drop = m_oOpt.m_nDropAfter >= 0 && m_nAnswers >= m_oOpt.m_nDropAfter;
  }
  m_fDropPending = drop;
}

void TReaderSim::WritePaced(const TBytes& ABytes) {
  constexpr int64_t SPLIT_GAP_US = 3000;
  const size_t pieces = m_oOpt.m_fSplit ? 3 : 1;
  // This wait can be woken, unlike SleepUntilUs: a delay may last ten minutes, and Stop must not
  // sit through it.
  if (m_oOpt.m_nDelayMs && !WaitUntilUs(m_nAnswerAtUs)) return;
  // With pacing the first byte is timed from the end of the request's wire time.
  int64_t t = std::max(NowUs(), m_oOpt.m_fPacing ? m_nWireFreeUs : 0);
  size_t pos = 0;
  for (size_t p = 1; p <= pieces; ++p) {
    // Cumulative ends leave no byte out whatever the size: 11 bytes in three pieces end at 3, 7
    // and 11.
    size_t end = ABytes.size() * p / pieces;
    while (pos < end && !m_fStopping) {
      size_t n = end - pos;
      if (m_oOpt.m_fPacing) {
        n = 1;
        t += static_cast<int64_t>(BYTE_TIME_US);
        SleepUntilUs(t);
      }
      const ptrdiff_t w = m_pLine->Write(ABytes.data() + pos, n);
      // A full line is tried again with the same bytes until there is room or the service stops; a
      // failed one ends the answer.
      if (w == 0) continue;
      if (w < 0) return;
      pos += static_cast<size_t>(w);
    }
    if (p < pieces) {
      // Without pacing t does not advance with the bytes, so the gap is counted from the clock
      // when that is later.
      t = std::max(t, NowUs()) + SPLIT_GAP_US;
      SleepUntilUs(t);
    }
  }
  // The next request's wire time is counted from here at the earliest, as if both directions
  // shared one wire.
  m_nWireFreeUs = std::max(t, NowUs());
}

// The flag is tested as well because SleepUnlessWoken returns true without looking at the wake
// when AUs has already passed.
bool TReaderSim::WaitUntilUs(int64_t AUs) { return !m_fStopping && m_pLine->SleepUnlessWoken(AUs) && !m_fStopping; }

// Uses find, since operator[] would add an entry and cannot be called on a const map.
int TReaderSim::FrameCount(uint8_t ACmd) const {
  std::lock_guard<std::mutex> g(m_oLock);
  auto it = m_aCounts.find(ACmd);
  return it == m_aCounts.end() ? 0 : it->second;
}

int TReaderSim::FrameCount() const {
  std::lock_guard<std::mutex> g(m_oLock);
  return static_cast<int>(m_aFrames.size());
}

// Returns a copy, because the serving thread may grow the vector as soon as the lock is released.
std::vector<TBytes> TReaderSim::Frames() const {
  std::lock_guard<std::mutex> g(m_oLock);
  return m_aFrames;
}

size_t TReaderSim::AnswerBytes() const {
  std::lock_guard<std::mutex> g(m_oLock);
  return m_nAnswerBytes;
}

int TReaderSim::AnswerCount() const {
  std::lock_guard<std::mutex> g(m_oLock);
  return m_nAnswers;
}

TKeyTable TReaderSim::Keys() const {
  std::lock_guard<std::mutex> g(m_oLock);
  return m_aKeys;
}

// CodeKey and CodeBlock lock separately, so a write may fall between the two calls.
TKey TReaderSim::CodeKey() const {
  std::lock_guard<std::mutex> g(m_oLock);
  return m_aCodeKey;
}

uint8_t TReaderSim::CodeBlock() const {
  std::lock_guard<std::mutex> g(m_oLock);
  return m_nCodeBlock;
}

uint8_t TReaderSim::State() const {
  std::lock_guard<std::mutex> g(m_oLock);
  return m_nState;
}

// One lock for the three bytes, so they come from the same configuration write.
std::array<uint8_t, 3> TReaderSim::Config() const {
  std::lock_guard<std::mutex> g(m_oLock);
  return {m_nMode, m_nUid4, m_nUid7};
}

}  // namespace readersim

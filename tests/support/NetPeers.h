#pragma once
// Servers for the network-port tests, each on a free loopback port, taking
// one client: a raw TCP peer (socket://) and an RFC 2217 server (rfc2217://)
// that negotiates as ser2net does, with faults on demand. Both can flood the
// client from a thread of their own. They speak telnet by their own code,
// not by the port library's, and stop by themselves: a flood ends after its
// time, the server with the test.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Loopback.h"

namespace netpeer {

using TBytes = std::vector<uint8_t>;

constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240, NOP = 241;
constexpr uint8_t OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3, OPT_COM_PORT = 44;
constexpr uint8_t CPO_SET_BAUDRATE = 1, CPO_PURGE_DATA = 12, CPO_ANSWER = 100, CPO_NOTIFY_MODEMSTATE = 107;

inline TBytes Bytes(std::initializer_list<int> A) {
  TBytes b;
  for (int x : A) b.push_back(static_cast<uint8_t>(x));
  return b;
}

// IAC SB COM-PORT-OPTION ARequest AValue IAC SE, the value's IACs doubled.
inline TBytes ComPortCommand(uint8_t ARequest, const TBytes& AValue) {
  TBytes a = {IAC, SB, OPT_COM_PORT, ARequest};
  for (uint8_t b : AValue) {
    a.push_back(b);
    if (b == IAC) a.push_back(IAC);
  }
  a.insert(a.end(), {IAC, SE});
  return a;
}

// The listening socket, the client's connection and the flood.
class TPeerBase {
public:
  TPeerBase() { m_hListen = LoopbackSocket(1, m_nPort); }
  virtual ~TPeerBase() {
    Stop();
    if (m_hConn >= 0) ::close(m_hConn);
    ::close(m_hListen);
  }
  TPeerBase(const TPeerBase&) = delete;
  TPeerBase& operator=(const TPeerBase&) = delete;

  std::string Shown() const { return "127.0.0.1:" + std::to_string(m_nPort); }

  // Sends bytes to the client as they are.
  void Send(const TBytes& A) {
    std::lock_guard<std::mutex> lock(m_oMutex);
    (void)!::send(m_hConn, A.data(), A.size(), MSG_NOSIGNAL);
  }
  void Close() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    ::shutdown(m_hConn, SHUT_RDWR);
  }

  // Sends AUnit over and over, as fast as the client takes it, for AForMs
  // or until the test ends: from when the client is there (and, on
  // rfc2217://, the open's negotiation is over).
  void StartFlood(const TBytes& AUnit, int AForMs = 30000) {
    m_fFlooding = true;
    m_oFlood = std::thread([this, AUnit, AForMs] { Flood(AUnit, AForMs); });
  }
  bool Flooding() const { return m_fFlooding; }
  // Whether the flood ran its whole time (the client took it all along).
  bool FloodRanOut() const { return m_fRanOut; }
  size_t Sent() const { return m_nSent; }
  // How long the client has taken nothing of the flood.
  int QuietMs() const {
    const auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_nLastSend.load()));
    return m_nSent == 0 ? 0
                        : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - last)
                                               .count());
  }

protected:
  // Ends the threads; a peer's destructor calls it before its own fields go.
  void Stop() {
    m_fStop = true;
    if (m_oFlood.joinable()) m_oFlood.join();
    if (m_oThread.joinable()) m_oThread.join();
  }
  // Waits for the client; false when the test ended first.
  bool Accept() {
    pollfd p{m_hListen, POLLIN, 0};
    while (!m_fStop && ::poll(&p, 1, 20) == 0) {}
    if (m_fStop) return false;
    std::lock_guard<std::mutex> lock(m_oMutex);
    m_hConn = ::accept4(m_hListen, nullptr, nullptr, SOCK_CLOEXEC);
    return m_hConn >= 0;
  }

  // Whether the client is there and may be flooded.
  virtual bool Ready() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_hConn >= 0;
  }

  void Flood(const TBytes& AUnit, int AForMs) {
    // Whole units one after the other, however the sends cut them, so that a
    // doubled IAC stays doubled.
    TBytes chunk;
    while (chunk.size() < 16384) chunk.insert(chunk.end(), AUnit.begin(), AUnit.end());
    size_t pos = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(AForMs);
    while (!m_fStop && std::chrono::steady_clock::now() < end && !Ready())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    while (!m_fStop && std::chrono::steady_clock::now() < end) {
      ssize_t n;
      {
        std::lock_guard<std::mutex> lock(m_oMutex);
        n = ::send(m_hConn, chunk.data() + pos, chunk.size() - pos, MSG_NOSIGNAL | MSG_DONTWAIT);
      }
      if (n > 0) {
        pos = (pos + static_cast<size_t>(n)) % chunk.size();
        m_nSent += static_cast<size_t>(n);
        m_nLastSend = std::chrono::steady_clock::now().time_since_epoch().count();
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;
      pollfd p{m_hConn, POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
    m_fRanOut = std::chrono::steady_clock::now() >= end;
    m_fFlooding = false;
  }

  int m_hListen = -1, m_hConn = -1;
  int m_nPort = 0;
  std::atomic<bool> m_fStop{false};
  std::thread m_oThread;
  std::mutex m_oMutex;  // guards the connection's sends

private:
  std::thread m_oFlood;
  std::atomic<bool> m_fFlooding{false}, m_fRanOut{false};
  std::atomic<size_t> m_nSent{0};
  std::atomic<std::chrono::steady_clock::rep> m_nLastSend{0};
};

// socket://: takes the client, sends AHello and, with AClose, ends the
// connection; reads and drops what the client sends.
class TRawPeer : public TPeerBase {
public:
  explicit TRawPeer(const TBytes& AHello = {}, bool AClose = false) {
    m_oThread = std::thread([this, AHello, AClose] {
      if (!Accept()) return;
      if (!AHello.empty()) Send(AHello);
      if (AClose) return Close();
      uint8_t buf[512];
      while (!m_fStop) {
        pollfd c{m_hConn, POLLIN, 0};
        if (::poll(&c, 1, 20) > 0 && ::recv(m_hConn, buf, sizeof buf, 0) <= 0) return;
      }
    });
  }
  ~TRawPeer() { Stop(); }
  std::string Url() const { return "socket://" + Shown(); }
};

enum class TPeerFault {
  None,
  RefuseComPort,  // DONT COM-PORT-OPTION
  RefuseBinary,   // WONT BINARY
  WrongBaud,      // answers the baud rate with 19200
  Silent,         // never answers
  CloseAtOnce,    // closes during the negotiation
  NoticeBurst,    // the answers in one piece with 40 modem-state notices behind them
};

// rfc2217://, as ser2net negotiates: it offers SGA, ECHO and BINARY, asks
// for BINARY and COM-PORT-OPTION, and answers each setting with its value.
class TRfc2217Peer : public TPeerBase {
public:
  explicit TRfc2217Peer(TPeerFault AFault) : m_nFault(AFault) {
    m_oThread = std::thread([this] { Serve(); });
  }
  ~TRfc2217Peer() { Stop(); }

  std::string Url() const { return "rfc2217://" + Shown(); }
  // The line's bytes received (telnet undone), and the client's telnet commands.
  TBytes Data() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_aData;
  }
  TBytes Commands() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_aCommands;
  }
  std::vector<TBytes> Requests() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_aRequests;
  }

private:
  bool Ready() override {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return std::any_of(m_aRequests.begin(), m_aRequests.end(),
                       [](const TBytes& A) { return A.size() >= 2 && A[1] == CPO_PURGE_DATA; });
  }

  void Serve() {
    if (!Accept()) return;
    if (m_nFault == TPeerFault::CloseAtOnce) return Close();
    if (m_nFault != TPeerFault::Silent) {
      // What ser2net says first, with the fault's refusal.
      Send(Bytes({IAC, WILL, OPT_SGA, IAC, WILL, OPT_ECHO, IAC, DO, OPT_BINARY, IAC,
                  m_nFault == TPeerFault::RefuseBinary ? WONT : WILL, OPT_BINARY, IAC,
                  m_nFault == TPeerFault::RefuseComPort ? DONT : DO, OPT_COM_PORT}));
    }
    uint8_t buf[512];
    while (!m_fStop) {
      pollfd c{m_hConn, POLLIN, 0};
      if (::poll(&c, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(m_hConn, buf, sizeof buf, 0);
      if (n <= 0) return;
      for (ssize_t i = 0; i < n; ++i) Parse(buf[i]);
    }
  }

  void Parse(uint8_t b) {
    std::lock_guard<std::mutex> lock(m_oMutex);
    if (m_fSub) {
      if (m_fIac) {
        m_fIac = false;
        if (b == SE) {
          m_fSub = false;
          m_aRequests.push_back(m_aSub);
          Answer(m_aSub);
          return;
        }
      } else if (b == IAC) {
        m_fIac = true;
        return;
      }
      m_aSub.push_back(b);
      return;
    }
    if (m_nVerb) {
      m_aCommands.insert(m_aCommands.end(), {IAC, m_nVerb, b});
      m_nVerb = 0;
    } else if (m_fIac) {
      m_fIac = false;
      if (b == IAC)
        m_aData.push_back(b);
      else if (b == SB) {
        m_fSub = true;
        m_aSub.clear();
      } else
        m_nVerb = b;
    } else if (b == IAC) {
      m_fIac = true;
    } else {
      m_aData.push_back(b);
    }
  }

  // Under m_oMutex.
  void Answer(const TBytes& ASub) {
    if (m_nFault == TPeerFault::Silent || ASub.size() < 2 || ASub[0] != OPT_COM_PORT) return;
    TBytes value(ASub.begin() + 2, ASub.end());
    if (ASub[1] == CPO_SET_BAUDRATE && m_nFault == TPeerFault::WrongBaud) value = Bytes({0, 0, 0x4B, 0x00});
    const TBytes a = ComPortCommand(static_cast<uint8_t>(ASub[1] + CPO_ANSWER), value);
    m_aHeld.insert(m_aHeld.end(), a.begin(), a.end());
    // The burst goes once the purge, the last request of the open, is answered.
    if (m_nFault == TPeerFault::NoticeBurst && ASub[1] != CPO_PURGE_DATA) return;
    if (m_nFault == TPeerFault::NoticeBurst && !m_fBurst) {
      m_fBurst = true;
      for (int i = 0; i < 40; ++i) {
        const TBytes notice = ComPortCommand(CPO_NOTIFY_MODEMSTATE, {static_cast<uint8_t>(0x30 + i % 4)});
        m_aHeld.insert(m_aHeld.end(), notice.begin(), notice.end());
      }
    }
    (void)!::send(m_hConn, m_aHeld.data(), m_aHeld.size(), MSG_NOSIGNAL);
    m_aHeld.clear();
  }

  const TPeerFault m_nFault;
  TBytes m_aData, m_aCommands, m_aSub, m_aHeld;
  std::vector<TBytes> m_aRequests;
  bool m_fIac = false, m_fSub = false, m_fBurst = false;
  uint8_t m_nVerb = 0;
};

}  // namespace netpeer

// The single-copy layer between real processes: the start-up lock, finding a
// running copy and its request channel.

#include "osSingleCopy.h"

#include "ChildProcess.h"
#include "ChildRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kName = "Pellox";
constexpr uint32_t kBlockUnits = 261;
constexpr auto kDeadline = std::chrono::seconds(20);
constexpr uint32_t kAnswerMs = 20000;  // a copy that serves answers long before

std::vector<char16_t> MakeBlock(const std::u16string& APath) {
  std::vector<char16_t> block(kBlockUnits, u'\0');
  std::copy(APath.begin(), APath.end(), block.begin());
  return block;
}

TOsCopyData RequestFor(const std::vector<char16_t>& ABlock) {
  TOsCopyData data;
  data.dwData = 1;
  data.cbData = static_cast<uint32_t>(ABlock.size() * sizeof(char16_t));
  data.lpData = ABlock.data();
  return data;
}

struct TReceived {
  uintptr_t dwData;
  std::vector<uint8_t> Bytes;
};

TReceived Copy(const TOsCopyData& AData) {
  auto p = static_cast<const uint8_t*>(AData.lpData);
  return {AData.dwData, std::vector<uint8_t>(p, p + AData.cbData)};
}

std::vector<uint8_t> BytesOf(const std::vector<char16_t>& ABlock) {
  auto p = reinterpret_cast<const uint8_t*>(ABlock.data());
  return std::vector<uint8_t>(p, p + ABlock.size() * sizeof(char16_t));
}

// A forked child that runs ABody and ends with its result; killed if a test
// leaves it running.
class TChild : public TChildProcess {
public:
  explicit TChild(const std::function<int()>& ABody) {
    m_nPid = fork();
    if (m_nPid == 0) _exit(ABody());
  }
};

// Serves requests until ADone holds or the deadline passes; false on timeout.
bool ServeUntil(TOsCopyServer& AServer, const std::function<bool()>& ADone) {
  auto end = Clock::now() + kDeadline;
  while (!ADone()) {
    if (Clock::now() > end) return false;
    pollfd p{AServer.Fd(), POLLIN, 0};
    if (poll(&p, 1, 20) > 0) AServer.Dispatch();
  }
  return true;
}

bool WaitFor(const std::function<bool()>& ADone) { return WaitUntil(ADone, kDeadline); }

// One-byte reports of children over a pipe.
void Report(int AFd, char ACode) { (void)!write(AFd, &ACode, 1); }

// Reads reports until ADone holds for what has arrived; false on timeout.
bool ReadReports(int AFd, std::string& VReports, const std::function<bool(const std::string&)>& ADone) {
  auto end = Clock::now() + kDeadline;
  while (!ADone(VReports)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{AFd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) > 0) {
      char c;
      if (read(AFd, &c, 1) == 1) VReports += c;
    }
  }
  return true;
}

// Keeps a server running until the process is killed.
[[noreturn]] void ServeForever(TOsCopyServer& AServer) {
  for (;;) {
    pollfd p{AServer.Fd(), POLLIN, 0};
    if (poll(&p, 1, -1) > 0) AServer.Dispatch();
  }
}

int SendFromNewCopy(const std::vector<char16_t>& ABlock) {
  uintptr_t copy = OsFindCopy(kName);
  if (copy == 0) return 2;
  bool ok = OsSendCopyData(copy, RequestFor(ABlock), kAnswerMs);
  OsCloseCopy(copy);
  return ok ? 0 : 3;
}

// Connects without any check of the peer, as a foreign program would.
int RawConnect(const std::string& APath) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, APath.c_str(), sizeof addr.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A request as it goes over the wire: magic "PLX1", cbData, dwData, bytes.
std::vector<uint8_t> WireRequest(uint32_t AMagic, uint32_t ACbData, uint64_t ADwData, size_t ABodyBytes) {
  std::vector<uint8_t> out(16 + ABodyBytes, 0x41);
  std::memcpy(out.data(), &AMagic, 4);
  std::memcpy(out.data() + 4, &ACbData, 4);
  std::memcpy(out.data() + 8, &ADwData, 8);
  return out;
}
constexpr uint32_t kMagic = 0x31584C50;

class SingleCopyTest : public testing::Test {
protected:
  std::string SocketPath() const { return m_sDir + "/Pellox.socket"; }

  TTempDir m_oDir{"pellox-startup-"};
  const std::string m_sDir = m_oDir.Path();
  TScopedEnv m_oRuntime{"XDG_RUNTIME_DIR", m_sDir};
};

}  // namespace

// What a starting copy does: take the start-up lock, look for a running copy
// and hand it the request, or else become the running copy. Reports 'S' when
// it serves, 'R' for each request it handles, 'C' when its request was handled.
int RunCopy(int AGo, int AReport) {
  char go;
  if (read(AGo, &go, 1) != 1) return 10;
  uintptr_t mutex = OsCreateMutex(kName);
  if (mutex == 0 || !OsWaitMutex(mutex)) return 11;
  if (uintptr_t copy = OsFindCopy(kName)) {
    auto block = MakeBlock(u"/srv/doc.rcf");
    bool ok = OsSendCopyData(copy, RequestFor(block), kAnswerMs);
    OsCloseCopy(copy);
    OsReleaseMutex(mutex);
    OsCloseMutex(mutex);
    Report(AReport, ok ? 'C' : 'F');
    return 0;
  }
  TOsCopyServer server;
  if (!server.Listen(kName, [AReport](const TOsCopyData&) { Report(AReport, 'R'); })) return 12;
  Report(AReport, 'S');
  OsReleaseMutex(mutex);
  OsCloseMutex(mutex);
  ServeForever(server);
}

TEST_F(SingleCopyTest, CopiesStartedTogetherGiveOneServer) {
  constexpr int kCopies = 3;
  for (int round = 0; round < 5; ++round) {
    int go[2], report[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(report), 0);
    std::vector<std::unique_ptr<TChild>> copies;
    for (int i = 0; i < kCopies; ++i)
      copies.push_back(std::make_unique<TChild>([&] { return RunCopy(go[0], report[1]); }));
    ASSERT_EQ(write(go[1], "go!", kCopies), kCopies);  // all leave at once
    std::string reports;
    auto count = [](const std::string& AText, char ACode) { return std::count(AText.begin(), AText.end(), ACode); };
    EXPECT_TRUE(ReadReports(report[0], reports, [&](const std::string& r) { return count(r, 'C') == kCopies - 1; }))
        << "round " << round << ": " << reports;
    EXPECT_EQ(count(reports, 'S'), 1) << reports;
    EXPECT_EQ(count(reports, 'R'), kCopies - 1) << reports;
    EXPECT_EQ(count(reports, 'F'), 0) << reports;
    for (auto& c : copies) EXPECT_LE(c->Poll(), 0) << "a copy failed";
    copies.clear();  // the server is killed and leaves its socket file behind
    for (int fd : {go[0], go[1], report[0], report[1]}) close(fd);
  }
}

class SingleCopyRequestTest : public SingleCopyTest, public testing::WithParamInterface<std::u16string> {};

TEST_P(SingleCopyRequestTest, ReachesTheHandlerWithTheExactBlock) {
  std::vector<TReceived> received;
  TOsCopyServer server;
  ASSERT_TRUE(server.Listen(kName, [&](const TOsCopyData& d) { received.push_back(Copy(d)); }));
  auto block = MakeBlock(GetParam());
  TChild copy([&] { return SendFromNewCopy(block); });
  ASSERT_TRUE(ServeUntil(server, [&] { return copy.Poll() >= 0; }));
  EXPECT_EQ(copy.Poll(), 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].dwData, 1u);
  EXPECT_EQ(received[0].Bytes.size(), 522u);
  EXPECT_EQ(received[0].Bytes, BytesOf(block));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SingleCopyRequestTest,
    testing::Values(u"", u"/home/user/Documents/reader.rcf",
                    u"/home/\u043F\u043E\u043B\u044C\u0437\u043E\u0432\u0430\u0442\u0435\u043B\u044C/"
                    u"\u0441\u0447\u0438\u0442\u044B\u0432\u0430\u0442\u0435\u043B\u044C.rcf",
                    std::u16string(kBlockUnits - 1, u'x')));

// A copy whose window has closed: the sender hears at once that it is gone,
// instead of waiting for an answer until its time runs out.
TEST_F(SingleCopyTest, RefusedRequestFailsAtOnceUnread) {
  int calls = 0;
  TOsCopyServer server;
  ASSERT_TRUE(server.Listen(kName, [&](const TOsCopyData&) { ++calls; }));
  server.Refuse();
  auto block = MakeBlock(u"/home/user/reader.rcf");
  TChild copy([&] {
    uintptr_t c = OsFindCopy(kName);
    if (c == 0) return 2;
    const bool ok = OsSendCopyData(c, RequestFor(block), kAnswerMs);
    return ok ? 0 : errno == ETIMEDOUT ? 4 : 3;
  });
  ASSERT_TRUE(ServeUntil(server, [&] { return copy.Poll() >= 0; }));
  EXPECT_EQ(copy.Poll(), 3);
  EXPECT_EQ(calls, 0);
}

TEST_F(SingleCopyTest, EmptyRequestStillGetsABlock) {
  std::vector<TReceived> received;
  bool gotBlock = false;
  TOsCopyServer server;
  ASSERT_TRUE(server.Listen(kName, [&](const TOsCopyData& d) {
    gotBlock = d.lpData != nullptr;
    received.push_back(Copy(d));
  }));
  TChild copy([] {
    uintptr_t c = OsFindCopy(kName);
    TOsCopyData data;
    data.dwData = 7;
    return c != 0 && OsSendCopyData(c, data, kAnswerMs) ? 0 : 1;
  });
  ASSERT_TRUE(ServeUntil(server, [&] { return copy.Poll() >= 0; }));
  EXPECT_EQ(copy.Poll(), 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].dwData, 7u);
  EXPECT_TRUE(received[0].Bytes.empty());
  EXPECT_TRUE(gotBlock);
}

TEST_F(SingleCopyTest, DeadCopyDoesNotBlockTheNextStart) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  TChild dead([&] {
    uintptr_t mutex = OsCreateMutex(kName);
    TOsCopyServer server;
    if (mutex == 0 || !OsWaitMutex(mutex) || !server.Listen(kName, [](const TOsCopyData&) {})) return 1;
    Report(report[1], 'L');
    ServeForever(server);  // holding the lock
  });
  std::string reports;
  ASSERT_TRUE(ReadReports(report[0], reports, [](const std::string& r) { return r == "L"; }));
  dead.Kill();
  close(report[0]);
  close(report[1]);
  ASSERT_TRUE(fs::exists(SocketPath())) << "a killed copy leaves its socket file";

  EXPECT_EQ(OsFindCopy(kName), 0u);
  TChild next([] {
    uintptr_t mutex = OsCreateMutex(kName);
    return mutex != 0 && OsWaitMutex(mutex) ? 0 : 1;
  });
  ASSERT_TRUE(WaitFor([&] { return next.Poll() >= 0; })) << "the lock of the dead copy is still held";
  EXPECT_EQ(next.Poll(), 0);

  std::vector<TReceived> received;
  TOsCopyServer server;
  ASSERT_TRUE(server.Listen(kName, [&](const TOsCopyData& d) { received.push_back(Copy(d)); }));
  auto block = MakeBlock(u"/after/restart.rcf");
  TChild copy([&] { return SendFromNewCopy(block); });
  ASSERT_TRUE(ServeUntil(server, [&] { return copy.Poll() >= 0; }));
  EXPECT_EQ(copy.Poll(), 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].Bytes, BytesOf(block));
}

// The running copy may handle a request in a nested event loop (a question
// box): the connection being handled must not wake that loop.
TEST_F(SingleCopyTest, HandlerMayServeInANestedLoop) {
  std::vector<TReceived> received;
  std::unique_ptr<TChild> first, second;
  bool quietInside = false;
  auto secondBlock = MakeBlock(u"/nested/second.rcf");
  TOsCopyServer server;
  ASSERT_TRUE(server.Listen(kName, [&](const TOsCopyData& d) {
    received.push_back(Copy(d));
    if (received.size() != 1) return;
    first->Kill();  // its connection ends while its request is being handled
    second = std::make_unique<TChild>([&] { return SendFromNewCopy(secondBlock); });
    ServeUntil(server, [&] { return received.size() == 2; });
    pollfd p{server.Fd(), POLLIN, 0};
    quietInside = poll(&p, 1, 0) == 0;
  }));
  auto firstBlock = MakeBlock(u"/nested/first.rcf");
  first = std::make_unique<TChild>([&] { return SendFromNewCopy(firstBlock); });
  ASSERT_TRUE(ServeUntil(server, [&] { return second && second->Poll() >= 0; }));
  EXPECT_EQ(second->Poll(), 0);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].Bytes, BytesOf(secondBlock));
  EXPECT_TRUE(quietInside);
}

TEST_F(SingleCopyTest, NoCopyWithoutASocket) { EXPECT_EQ(OsFindCopy(kName), 0u); }

TEST_F(SingleCopyTest, GarbageNeverStopsTheServer) {
  std::vector<TReceived> received;
  TOsCopyServer server;
  ASSERT_TRUE(server.Listen(kName, [&](const TOsCopyData& d) { received.push_back(Copy(d)); }));
  auto pump = [&] {
    for (int i = 0; i < 5; ++i) server.Dispatch();
  };

  std::vector<std::vector<uint8_t>> garbage = {
      WireRequest(0x12345678, 522, 1, 522),            // not our magic
      WireRequest(kMagic, 0xFFFFFFFF, 1, 64),          // a size far beyond the limit
      WireRequest(kMagic, OS_COPYDATA_MAX + 1, 1, 0),  // just beyond it
      std::vector<uint8_t>(10, 0),                     // a header cut short
      WireRequest(kMagic, 522, 1, 100),                // a block cut short
  };
  std::mt19937 rng(4711);
  for (int i = 0; i < 60; ++i) {
    std::vector<uint8_t> noise(1 + rng() % 2000);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    garbage.push_back(std::move(noise));
  }
  for (const auto& g : garbage) {
    int fd = RawConnect(SocketPath());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, g.data(), g.size(), MSG_NOSIGNAL), static_cast<ssize_t>(g.size()));
    pump();
    close(fd);
    pump();
  }
  // Connections that never send anything do not hold up later ones.
  std::vector<int> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(RawConnect(SocketPath()));
    pump();
  }
  EXPECT_TRUE(received.empty());

  auto block = MakeBlock(u"/still/served.rcf");
  TChild copy([&] { return SendFromNewCopy(block); });
  ASSERT_TRUE(ServeUntil(server, [&] { return copy.Poll() >= 0; }));
  EXPECT_EQ(copy.Poll(), 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].Bytes, BytesOf(block));
  for (int fd : idle) close(fd);
}

TEST_F(SingleCopyTest, RequestOfAnotherUserIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::vector<TReceived> received;
  TOsCopyServer server;
  ASSERT_TRUE(server.Listen(kName, [&](const TOsCopyData& d) { received.push_back(Copy(d)); }));
  // Open the way to the socket, as a careless setup would.
  ASSERT_EQ(chmod(m_sDir.c_str(), 0711), 0);
  ASSERT_EQ(chmod(SocketPath().c_str(), 0666), 0);
  std::string path = SocketPath();
  TChild foreign([&] {
    if (!BecomeNobody()) return 20;
    int fd = RawConnect(path);
    if (fd < 0) return 21;
    auto request = WireRequest(kMagic, 522, 1, 522);
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
      return 0;  // already shut out
    uint8_t ack;
    // Closed unanswered (end of stream, or a reset for the unread request).
    return recv(fd, &ack, 1, 0) == 1 ? 1 : 0;
  });
  ASSERT_TRUE(ServeUntil(server, [&] { return foreign.Poll() >= 0; }));
  EXPECT_EQ(foreign.Poll(), 0);
  EXPECT_TRUE(received.empty());
  chmod(m_sDir.c_str(), 0700);
}

TEST_F(SingleCopyTest, CopyOfAnotherUserIsNotFound) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::string foreignDir = m_sDir + "/nobody";
  ASSERT_EQ(mkdir(foreignDir.c_str(), 0700), 0);
  ASSERT_EQ(chown(foreignDir.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(m_sDir.c_str(), 0711), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  TChild foreign([&] {
    TOsCopyServer server;
    if (!BecomeNobody() || setenv("XDG_RUNTIME_DIR", foreignDir.c_str(), 1) != 0 ||
        !server.Listen(kName, [&](const TOsCopyData&) { Report(report[1], 'R'); }))
      return 1;
    Report(report[1], 'L');
    ServeForever(server);
  });
  std::string reports;
  ASSERT_TRUE(ReadReports(report[0], reports, [](const std::string& r) { return r == "L"; }));
  ASSERT_EQ(chmod(m_sDir.c_str(), 0700), 0);
  // Only this user could have put the link there; the peer check still holds.
  ASSERT_EQ(symlink((foreignDir + "/Pellox.socket").c_str(), SocketPath().c_str()), 0);
  EXPECT_EQ(OsFindCopy(kName), 0u);
  close(report[0]);
  close(report[1]);
}

TEST_F(SingleCopyTest, RuntimeFolderIsXdgRuntimeDir) {
  EXPECT_EQ(OsRuntimeDir(), m_sDir);
  setenv("XDG_RUNTIME_DIR", (m_sDir + "/").c_str(), 1);
  EXPECT_EQ(OsRuntimeDir(), m_sDir);
}

struct TPrivateDirCase {
  const char* Name;
  std::function<void(const std::string& APath)> Prepare;
  bool Accepted;
};
void PrintTo(const TPrivateDirCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class PrivateDirTest : public SingleCopyTest, public testing::WithParamInterface<TPrivateDirCase> {};

TEST_P(PrivateDirTest, OnlyAFolderOfThisUserForNobodyElse) {
  std::string path = m_sDir + "/private";
  GetParam().Prepare(path);
  EXPECT_EQ(OsMakePrivateDir(path), GetParam().Accepted);
  if (GetParam().Accepted) {
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateDirTest,
    testing::Values(TPrivateDirCase{"Missing", [](const std::string&) {}, true},
                    TPrivateDirCase{"Private", [](const std::string& p) { mkdir(p.c_str(), 0700); }, true},
                    TPrivateDirCase{"OpenToOthers",
                                    [](const std::string& p) { mkdir(p.c_str(), 0700), chmod(p.c_str(), 0755); },
                                    false},
                    TPrivateDirCase{"SymbolicLink",
                                    [](const std::string& p) {
                                      mkdir((p + "-target").c_str(), 0700);
                                      (void)!symlink((p + "-target").c_str(), p.c_str());
                                    },
                                    false},
                    TPrivateDirCase{"RegularFile",
                                    [](const std::string& p) { close(open(p.c_str(), O_CREAT | O_WRONLY, 0600)); },
                                    false}),
    [](const testing::TestParamInfo<TPrivateDirCase>& AInfo) { return std::string(AInfo.param.Name); });

// Serial ports of the port library over pseudo-terminals.

#include "ChildRun.h"
#include "Vandrel.h"
#include "VdlTestPty.h"
#include "osEvents.h"
#include "vdlAccess.h"
#include "vdlErrors.h"
#include "vdlText.h"

#include <grp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace {

double ProcessCpuSeconds() {
  rusage oUsage{};
  getrusage(RUSAGE_SELF, &oUsage);
  return oUsage.ru_utime.tv_sec + oUsage.ru_stime.tv_sec + (oUsage.ru_utime.tv_usec + oUsage.ru_stime.tv_usec) / 1e6;
}

uint32_t InCount(uintptr_t APort) {
  uint32_t n = 0;
  EXPECT_EQ(VDL_Port_GetInCount(APort, &n), 0);
  return n;
}

// An open port over a fresh pty, with an input event bound to it.
class PortTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_oPty.Ok());
    ASSERT_EQ(OpenTestPort(m_oPty.SlavePath(), m_hPort), 0) << VDL_GetErrorText(VDL_E_PORT_NOT_EXIST);
    ASSERT_NE(m_hPort, 0u);
    m_hEvent = OsCreateEvent();
    ASSERT_NE(m_hEvent, 0u);
    ASSERT_EQ(VDL_Port_SetNotification(m_hPort, m_hEvent, 0, 0, 1), 0);
  }
  void TearDown() override {
    if (m_hPort) {
      EXPECT_EQ(VDL_CloseHandle(m_hPort), 0);
    }
    OsCloseEvent(m_hEvent);
  }

  TTestPty m_oPty;
  uintptr_t m_hPort = 0;
  uintptr_t m_hEvent = 0;
};

}  // namespace

TEST_F(PortTest, BytesGoBothWays) {
  const std::vector<uint8_t> aFrame{0x02, 0x01, 0x07, 0x28, 0x00, 0x32, 0x00};
  ASSERT_EQ(VDL_Port_Write(m_hPort, aFrame.data(), aFrame.size()), 0);
  EXPECT_EQ(m_oPty.Receive(aFrame.size()), aFrame);

  EXPECT_EQ(InCount(m_hPort), 0u);
  const std::vector<uint8_t> aAnswer{0x02, 0x01, 0x0B, 0x28, 0x55, 0x0A, 0x0D, 0x00, 0x11, 0xFF, 0x00};
  ASSERT_TRUE(m_oPty.Send(aAnswer));
  ASSERT_TRUE(WaitUntil([&] { return InCount(m_hPort) == aAnswer.size(); }));

  // A read takes no more than asked for, and the rest stays waiting.
  uint8_t aBuf[64]{};
  uint32_t nRead = 0;
  ASSERT_EQ(VDL_Port_Read(m_hPort, aBuf, 4, &nRead), 0);
  ASSERT_EQ(nRead, 4u);
  EXPECT_EQ(InCount(m_hPort), aAnswer.size() - 4);
  ASSERT_EQ(VDL_Port_Read(m_hPort, aBuf + 4, sizeof aBuf - 4, &nRead), 0);
  ASSERT_EQ(nRead, aAnswer.size() - 4);
  EXPECT_EQ(std::vector<uint8_t>(aBuf, aBuf + aAnswer.size()), aAnswer);
  EXPECT_EQ(InCount(m_hPort), 0u);
  ASSERT_EQ(VDL_Port_Read(m_hPort, aBuf, sizeof aBuf, &nRead), 0);
  EXPECT_EQ(nRead, 0u);
}

// Raw line: bytes that a terminal would translate (CR, ^C, ^S, DEL) pass unchanged.
TEST_F(PortTest, EveryByteValuePassesUnchanged) {
  std::vector<uint8_t> aAll(256);
  for (int i = 0; i < 256; ++i) aAll[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(VDL_Port_Write(m_hPort, aAll.data(), aAll.size()), 0);
  EXPECT_EQ(m_oPty.Receive(aAll.size()), aAll);
  ASSERT_TRUE(m_oPty.Send(aAll));
  ASSERT_TRUE(WaitUntil([&] { return InCount(m_hPort) == aAll.size(); }));
  std::vector<uint8_t> aGot(256);
  uint32_t nRead = 0;
  ASSERT_EQ(VDL_Port_Read(m_hPort, aGot.data(), aGot.size(), &nRead), 0);
  EXPECT_EQ(aGot, aAll);
}

TEST_F(PortTest, ClearDropsWaitingInput) {
  ASSERT_TRUE(m_oPty.Send({1, 2, 3, 4, 5}));
  ASSERT_TRUE(WaitUntil([&] { return InCount(m_hPort) == 5; }));
  ASSERT_EQ(VDL_Port_Clear(m_hPort, -1, -1), 0);
  EXPECT_EQ(InCount(m_hPort), 0u);
  // Input after the clear is taken as usual.
  ASSERT_TRUE(m_oPty.Send({9}));
  ASSERT_TRUE(WaitUntil([&] { return InCount(m_hPort) == 1; }));
}

TEST_F(PortTest, EventIsSetByNewInputOnly) {
  EXPECT_EQ(OsWaitForEvent(m_hEvent, 0), OS_WAIT_TIMEOUT);
  ASSERT_TRUE(m_oPty.Send({0x02, 0x01}));
  EXPECT_EQ(OsWaitForEvent(m_hEvent, 5000), OS_WAIT_OBJECT_0);
  ASSERT_TRUE(WaitUntil([&] { return InCount(m_hPort) == 2; }));
  // Stays set until reset, as a manual-reset event does.
  EXPECT_EQ(OsWaitForEvent(m_hEvent, 0), OS_WAIT_OBJECT_0);

  // Unread input must not set it again.
  ASSERT_TRUE(OsResetEvent(m_hEvent));
  EXPECT_EQ(OsWaitForEvent(m_hEvent, 300), OS_WAIT_TIMEOUT);
  EXPECT_EQ(InCount(m_hPort), 2u);

  ASSERT_TRUE(m_oPty.Send({0x03}));
  EXPECT_EQ(OsWaitForEvent(m_hEvent, 5000), OS_WAIT_OBJECT_0);
  ASSERT_TRUE(WaitUntil([&] { return InCount(m_hPort) == 3; }));
}

// Not a speed bound: the CPU time of the whole process (the port's reader
// thread included) while input waits unread and the caller sleeps 1 s.
TEST_F(PortTest, UnreadInputMakesNothingSpin) {
  ASSERT_TRUE(m_oPty.Send({0x02, 0x01, 0x07}));
  ASSERT_TRUE(WaitUntil([&] { return InCount(m_hPort) == 3; }));
  ASSERT_TRUE(OsResetEvent(m_hEvent));
  double fBefore = ProcessCpuSeconds();
  EXPECT_EQ(OsWaitForEvent(m_hEvent, 1000), OS_WAIT_TIMEOUT);
  double fCpu = ProcessCpuSeconds() - fBefore;
  std::printf("CPU time of the process during a 1 s wait with unread input: %.6f s\n", fCpu);
  RecordProperty("unread_input_wait_cpu_microseconds", static_cast<int>(fCpu * 1e6));
  EXPECT_LT(fCpu, 0.5);
}

// Past the library's buffer the input waits in the driver, and nothing is
// lost once the caller reads.
TEST_F(PortTest, InputBeyondTheBufferWaitsUntilRead) {
  std::vector<uint8_t> aSent(200000);
  for (size_t i = 0; i < aSent.size(); ++i) aSent[i] = static_cast<uint8_t>(i * 7 + i / 251);
  std::vector<uint8_t> aGot;
  size_t nSent = 0;
  uint32_t nMaxWaiting = 0;
  auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (aGot.size() < aSent.size() && std::chrono::steady_clock::now() < tEnd) {
    if (nSent < aSent.size()) {
      ssize_t n = ::write(m_oPty.Master(), aSent.data() + nSent, aSent.size() - nSent);
      if (n > 0) nSent += static_cast<size_t>(n);
    }
    uint32_t nWaiting = InCount(m_hPort);
    nMaxWaiting = std::max(nMaxWaiting, nWaiting);
    // Read only once the buffer is full, so that the driver has to hold the rest.
    if (nWaiting >= 64 * 1024 || nSent == aSent.size()) {
      std::vector<uint8_t> aBuf(nWaiting);
      uint32_t nRead = 0;
      ASSERT_EQ(VDL_Port_Read(m_hPort, aBuf.data(), nWaiting, &nRead), 0);
      aGot.insert(aGot.end(), aBuf.begin(), aBuf.begin() + nRead);
    }
    pollfd oFd{m_oPty.Master(), POLLOUT, 0};
    ::poll(&oFd, 1, 10);
  }
  EXPECT_EQ(nMaxWaiting, 64u * 1024u);
  EXPECT_TRUE(aGot == aSent) << aGot.size() << " of " << aSent.size() << " bytes";
}

TEST_F(PortTest, NotificationCanBeSwitchedOff) {
  ASSERT_EQ(VDL_Port_SetNotification(m_hPort, 0, 0, 0, 1), 0);
  ASSERT_TRUE(m_oPty.Send({0x55}));
  ASSERT_TRUE(WaitUntil([&] { return InCount(m_hPort) == 1; }));
  EXPECT_EQ(OsWaitForEvent(m_hEvent, 0), OS_WAIT_TIMEOUT);
  uintptr_t hClosed = OsCreateEvent();
  OsCloseEvent(hClosed);
  EXPECT_EQ(VDL_Port_SetNotification(m_hPort, hClosed, 0, 0, 1), VDL_E_INVALID_ARG);
}

TEST_F(PortTest, SecondOpenIsRefusedAndNamesTheHolder) {
  uintptr_t hSecond = 0;
  ASSERT_EQ(OpenTestPort(m_oPty.SlavePath(), hSecond), VDL_E_PORT_BUSY);
  EXPECT_EQ(hSecond, 0u);
  std::string sText = VDL_GetErrorText(VDL_E_PORT_BUSY);
  EXPECT_NE(sText.find(m_oPty.SlavePath()), std::string::npos) << sText;
  EXPECT_NE(sText.find("(pid " + std::to_string(getpid()) + ", this program)"), std::string::npos) << sText;
  std::ifstream oComm("/proc/self/comm");
  std::string sName;
  std::getline(oComm, sName);
  EXPECT_NE(sText.find(sName), std::string::npos) << sText;
  // Closing the first open frees the port.
  ASSERT_EQ(VDL_CloseHandle(m_hPort), 0);
  m_hPort = 0;
  ASSERT_EQ(OpenTestPort(m_oPty.SlavePath(), hSecond), 0);
  EXPECT_EQ(VDL_CloseHandle(hSecond), 0);
}

TEST_F(PortTest, HangUpGivesAnIoError) {
  ASSERT_TRUE(m_oPty.Send({0x02}));
  ASSERT_TRUE(WaitUntil([&] { return InCount(m_hPort) == 1; }));
  ASSERT_TRUE(OsResetEvent(m_hEvent));
  m_oPty.CloseMaster();
  // The failure wakes a waiter, so that it does not sit out its timeout.
  EXPECT_EQ(OsWaitForEvent(m_hEvent, 5000), OS_WAIT_OBJECT_0);
  // Input that came before the hang-up can still be read.
  uint32_t nCount = 0;
  EXPECT_EQ(VDL_Port_GetInCount(m_hPort, &nCount), 0);
  EXPECT_EQ(nCount, 1u);
  uint8_t aBuf[8];
  uint32_t nRead = 0;
  EXPECT_EQ(VDL_Port_Read(m_hPort, aBuf, sizeof aBuf, &nRead), 0);
  EXPECT_EQ(nRead, 1u);

  EXPECT_EQ(VDL_Port_GetInCount(m_hPort, &nCount), VDL_E_PORT_IO);
  EXPECT_EQ(VDL_Port_Read(m_hPort, aBuf, sizeof aBuf, &nRead), VDL_E_PORT_IO);
  const uint8_t aFrame[] = {0x02, 0x01, 0x06, 0x28, 0x31, 0x00};
  EXPECT_EQ(VDL_Port_Write(m_hPort, aFrame, sizeof aFrame), VDL_E_PORT_IO);
  EXPECT_EQ(VDL_Port_Clear(m_hPort, -1, -1), VDL_E_PORT_IO);
  std::string sText = VDL_GetErrorText(VDL_E_PORT_IO);
  EXPECT_NE(sText.find(m_oPty.SlavePath()), std::string::npos) << sText;
}

// The line settings as the tty holds them, read through a second descriptor
// (root only: TIOCEXCL keeps everyone else out, which is the point).
class StopBitsTest : public ::testing::TestWithParam<uint8_t> {};

TEST_P(StopBitsTest, LineIsRaw9600With8DataBitsNoParityAndTheStopBits) {
  TTestPty oPty;
  ASSERT_TRUE(oPty.Ok());
  uintptr_t hPort = 0;
  ASSERT_EQ(OpenTestPort(oPty.SlavePath(), hPort, GetParam()), 0);
  int fd = ::open(oPty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    EXPECT_EQ(errno, EBUSY) << "TIOCEXCL";
    VDL_CloseHandle(hPort);
    GTEST_SKIP() << "the settings can only be read back as root";
  }
  termios oTerm{};
  ASSERT_EQ(tcgetattr(fd, &oTerm), 0);
  ::close(fd);
  EXPECT_EQ(oTerm.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(oTerm.c_cflag & (PARENB | CRTSCTS | HUPCL), 0u);
  EXPECT_EQ((oTerm.c_cflag & CSTOPB) != 0, GetParam() == 2);
  EXPECT_NE(oTerm.c_cflag & CLOCAL, 0u);
  EXPECT_NE(oTerm.c_cflag & CREAD, 0u);
  EXPECT_EQ(oTerm.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(oTerm.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
  EXPECT_EQ(oTerm.c_oflag & OPOST, 0u);
  EXPECT_EQ(oTerm.c_cc[VMIN], 0);
  EXPECT_EQ(oTerm.c_cc[VTIME], 0);
  EXPECT_EQ(cfgetospeed(&oTerm), speed_t(B9600));
  EXPECT_EQ(cfgetispeed(&oTerm), speed_t(B9600));
  EXPECT_EQ(VDL_CloseHandle(hPort), 0);
}

INSTANTIATE_TEST_SUITE_P(OneAndTwo, StopBitsTest, ::testing::Values(uint8_t(0), uint8_t(2)));

TEST(PortOpen, ThroughASymlink) {
  TTestPty oPty;
  TTestDir oDir;
  ASSERT_TRUE(oPty.Ok());
  const std::string sLink = oDir.Path() + "/reader";
  ASSERT_EQ(symlink(oPty.SlavePath().c_str(), sLink.c_str()), 0);
  uintptr_t hPort = 0;
  ASSERT_EQ(OpenTestPort(sLink, hPort), 0);
  const uint8_t aByte[] = {0x42};
  ASSERT_EQ(VDL_Port_Write(hPort, aByte, 1), 0);
  EXPECT_EQ(oPty.Receive(1), std::vector<uint8_t>{0x42});
  // The lock belongs to the device, not to the name.
  uintptr_t hSecond = 0;
  EXPECT_EQ(OpenTestPort(oPty.SlavePath(), hSecond), VDL_E_PORT_BUSY);
  EXPECT_EQ(VDL_CloseHandle(hPort), 0);
}

struct TOpenFailure {
  const char* m_sName;
  const char* m_sPath;  // inside a fresh folder
  int32_t m_nCode;
};

class PortOpenFailure : public ::testing::TestWithParam<TOpenFailure> {};

TEST_P(PortOpenFailure, GivesItsCodeAndAText) {
  TTestDir oDir;
  std::ofstream(oDir.Path() + "/plain-file") << "not a tty";
  const std::string sPath = oDir.Path() + GetParam().m_sPath;
  uintptr_t hPort = 99;
  EXPECT_EQ(OpenTestPort(sPath, hPort), GetParam().m_nCode);
  EXPECT_EQ(hPort, 0u);
  std::string sText = VDL_GetErrorText(GetParam().m_nCode);
  EXPECT_NE(sText.find(sPath), std::string::npos) << sText;
}

INSTANTIATE_TEST_SUITE_P(Cases, PortOpenFailure,
                         ::testing::Values(TOpenFailure{"Missing", "/ttyUSB7", VDL_E_PORT_NOT_EXIST},
                                           TOpenFailure{"MissingFolder", "/no/ttyUSB0", VDL_E_PORT_NOT_EXIST},
                                           TOpenFailure{"Folder", "", VDL_E_PORT_NOT_EXIST},
                                           TOpenFailure{"NotATerminal", "/plain-file", VDL_E_PORT_CONFIG}),
                         [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

TEST(PortOpen, BadParametersAreRefused) {
  TTestPty oPty;
  ASSERT_TRUE(oPty.Ok());
  std::u16string sName = ToU16(oPty.SlavePath());
  struct {
    uint32_t m_nKind, m_nBaud;
    uint8_t m_nStopBits;
  } aCases[] = {{2, 9600, 0}, {1, 9600, 1}, {1, 9601, 0}};
  for (const auto& oCase : aCases) {
    TVdlPortParams oParams{};
    oParams.m_pName = sName.c_str();
    oParams.m_nKind = oCase.m_nKind;
    oParams.m_nBaudRate = oCase.m_nBaud;
    oParams.m_nStopBits = oCase.m_nStopBits;
    uintptr_t hPort = 0;
    EXPECT_EQ(VDL_Port_Open(&hPort, &oParams), VDL_E_INVALID_ARG) << oCase.m_nKind << " " << oCase.m_nBaud;
    EXPECT_EQ(hPort, 0u);
  }
  uintptr_t hPort = 0;
  EXPECT_EQ(VDL_Port_Open(&hPort, nullptr), VDL_E_INVALID_ARG);
}

TEST(PortHandles, ClosedAndUnknownHandlesAreRefused) {
  TTestPty oPty;
  ASSERT_TRUE(oPty.Ok());
  uintptr_t hPort = 0;
  ASSERT_EQ(OpenTestPort(oPty.SlavePath(), hPort), 0);
  ASSERT_EQ(VDL_CloseHandle(hPort), 0);
  uint32_t n = 0;
  uint8_t b = 0;
  EXPECT_EQ(VDL_CloseHandle(hPort), VDL_E_INVALID_HANDLE);
  EXPECT_EQ(VDL_CloseHandle(0), VDL_E_INVALID_HANDLE);
  EXPECT_EQ(VDL_Port_GetInCount(hPort, &n), VDL_E_INVALID_HANDLE);
  EXPECT_EQ(VDL_Port_Read(hPort, &b, 1, &n), VDL_E_INVALID_HANDLE);
  EXPECT_EQ(VDL_Port_Write(hPort, &b, 1), VDL_E_INVALID_HANDLE);
  EXPECT_EQ(VDL_Port_Clear(hPort, -1, -1), VDL_E_INVALID_HANDLE);
  EXPECT_EQ(VDL_Port_SetNotification(hPort, 0, 0, 0, 1), VDL_E_INVALID_HANDLE);
}

// Root passes every permission, so the refusal is tried as "nobody".
TEST(PortOpen, PermissionDeniedNamesTheGroupAndTheFix) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  TTestPty oPty;
  ASSERT_TRUE(oPty.Ok());
  ASSERT_EQ(chmod(oPty.SlavePath().c_str(), 0), 0);
  const std::string sReport = RunAsNobody([&] {
    uintptr_t hPort = 0;
    int32_t nCode = OpenTestPort(oPty.SlavePath(), hPort);
    return std::to_string(nCode) + "\n" + VDL_GetErrorText(nCode);
  });
  size_t nLf = sReport.find('\n');
  ASSERT_NE(nLf, std::string::npos);
  EXPECT_EQ(std::stoi(sReport.substr(0, nLf)), VDL_E_ACCESS_DENIED);
  std::string sText = sReport.substr(nLf + 1);
  struct stat oStat {};
  ASSERT_EQ(stat(oPty.SlavePath().c_str(), &oStat), 0);
  group* pGroup = getgrgid(oStat.st_gid);
  ASSERT_NE(pGroup, nullptr);
  EXPECT_NE(sText.find(strerror(EACCES)), std::string::npos) << sText;
  EXPECT_NE(sText.find(std::string("\"") + pGroup->gr_name + "\""), std::string::npos) << sText;
  EXPECT_NE(sText.find("not a member"), std::string::npos) << sText;
  const char* sJoin = oStat.st_gid == 0 ? "dialout" : pGroup->gr_name;
  EXPECT_NE(sText.find(std::string("sudo usermod -aG ") + sJoin + " $USER"), std::string::npos) << sText;
  EXPECT_NE(sText.find("log in again"), std::string::npos) << sText;
}

struct TAccessCase {
  const char* m_sName;
  TVdlAccessInfo m_oInfo;
  std::vector<std::string> m_aMust;
};

class AccessDeniedText : public ::testing::TestWithParam<TAccessCase> {};

TEST_P(AccessDeniedText, SaysWhatToDo) {
  std::string sText = VdlAccessDeniedText(GetParam().m_oInfo);
  EXPECT_NE(sText.find(GetParam().m_oInfo.m_sPath), std::string::npos) << sText;
  EXPECT_NE(sText.find(GetParam().m_oInfo.m_sSysText), std::string::npos) << sText;
  for (const std::string& sPart : GetParam().m_aMust)
    EXPECT_NE(sText.find(sPart), std::string::npos) << "missing \"" << sPart << "\" in: " << sText;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccessDeniedText,
    ::testing::Values(
        TAccessCase{"NotMember",
                    {"/dev/ttyUSB0", "Permission denied", "dialout", false, TVdlMembership::None, 0660},
                    {"group \"dialout\"", "not a member", "sudo usermod -aG dialout $USER", "log in again"}},
        TAccessCase{"OtherGroup",
                    {"/dev/ttyACM0", "Permission denied", "uucp", false, TVdlMembership::None, 0660},
                    {"group \"uucp\"", "sudo usermod -aG uucp $USER"}},
        TAccessCase{"JoinedAfterLogin",
                    {"/dev/ttyUSB0", "Permission denied", "dialout", false, TVdlMembership::AccountOnly, 0660},
                    {"your account is a member", "Log out and log in again"}},
        TAccessCase{"MemberButGroupMayNot",
                    {"/dev/ttyS0", "Permission denied", "dialout", false, TVdlMembership::Session, 0600},
                    {"you are a member", "mode 0600", "chmod g+rw /dev/ttyS0"}},
        TAccessCase{"RootGroup",
                    {"/dev/ttyUSB1", "Permission denied", "root", true, TVdlMembership::None, 0600},
                    {"group \"root\"", "not a member", "\"dialout\" (a udev rule)", "sudo usermod -aG dialout $USER"}},
        TAccessCase{"GroupUnknown",
                    {"/dev/ttyUSB2", "Operation not permitted", "", false, TVdlMembership::None, 0},
                    {"administrator"}}),
    [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

TEST(BusyText, NamesEveryHolderOrTheUsualCulprits) {
  std::string sKnown = VdlBusyText("/dev/ttyUSB0", {{812, "ModemManager"}, {901, "brltty"}});
  EXPECT_NE(sKnown.find("ModemManager (pid 812), brltty (pid 901)"), std::string::npos) << sKnown;
  std::string sUnknown = VdlBusyText("/dev/ttyUSB0", {});
  EXPECT_NE(sUnknown.find("/dev/ttyUSB0"), std::string::npos) << sUnknown;
  EXPECT_NE(sUnknown.find("ModemManager or brltty"), std::string::npos) << sUnknown;
}

// A lock on the port, which /proc/locks shows to every user, names its holder
// even when that holder's descriptors are hidden (another user's program);
// locks on other files and waiters for a lock name nobody.
TEST(BusyHolders, LocksOnThePortNameTheirHolders) {
  TTestPty oPty;
  ASSERT_TRUE(oPty.Ok());
  struct stat oNode {};
  ASSERT_EQ(stat(oPty.SlavePath().c_str(), &oNode), 0);
  TTestDir oProc;
  char sFile[64];
  std::snprintf(sFile, sizeof sFile, "%02x:%02x:%llu", major(oNode.st_dev), minor(oNode.st_dev),
                static_cast<unsigned long long>(oNode.st_ino));
  std::ofstream(oProc.Path() + "/locks") << "1: POSIX  ADVISORY  WRITE 700 00:19:4711 0 EOF\n"
                                         << "2: FLOCK  ADVISORY  WRITE 812 " << sFile << " 0 EOF\n"
                                         << "2: -> FLOCK  ADVISORY  WRITE 901 " << sFile << " 0 EOF\n";
  for (const char* sPid : {"700", "812", "901"}) {
    std::filesystem::create_directory(oProc.Path() + "/" + sPid);
    std::ofstream(oProc.Path() + "/" + sPid + "/comm") << (std::string(sPid) == "812" ? "ModemManager\n" : "other\n");
  }
  const std::vector<TVdlHolder> aHolders = VdlFindHolders(oPty.SlavePath(), oProc.Path());
  ASSERT_EQ(aHolders.size(), 1u);
  EXPECT_EQ(aHolders[0].m_nPid, 812);
  EXPECT_EQ(VdlHoldersText(aHolders, false), "ModemManager (pid 812)");
}

// A second open of a held port: the holders of this thread's failure.
TEST(BusyHolders, FailedOpenTellsWhoHoldsThePort) {
  TTestPty oPty;
  ASSERT_TRUE(oPty.Ok());
  uintptr_t hPort = 0, hSecond = 0;
  ASSERT_EQ(OpenTestPort(oPty.SlavePath(), hPort), 0);
  EXPECT_EQ(OpenTestPort(oPty.SlavePath(), hSecond), VDL_E_PORT_BUSY);
  std::ifstream oComm("/proc/self/comm");
  std::string sName;
  std::getline(oComm, sName);
  EXPECT_EQ(VdlBusyHolders(), sName + " (pid " + std::to_string(getpid()) + ")");
  EXPECT_EQ(VDL_CloseHandle(hPort), 0);
}

// Out of descriptors is not out of memory: the text names the cause.
struct TResourceCase {
  int m_nErrno;
  int32_t m_nCode;
};

class OpenResourceFailure : public ::testing::TestWithParam<TResourceCase> {};

TEST_P(OpenResourceFailure, NamesTheRealCause) {
  EXPECT_EQ(VdlOpenFailure("/dev/ttyUSB0", GetParam().m_nErrno), GetParam().m_nCode);
  const std::string sText = VDL_GetErrorText(GetParam().m_nCode);
  EXPECT_EQ(sText, "Cannot open /dev/ttyUSB0: " + VdlSysText(GetParam().m_nErrno) + ".");
}

INSTANTIATE_TEST_SUITE_P(Errors, OpenResourceFailure,
                         ::testing::Values(TResourceCase{EMFILE, VDL_E_TOO_MANY_FILES},
                                           TResourceCase{ENFILE, VDL_E_TOO_MANY_FILES},
                                           TResourceCase{ENOMEM, VDL_E_OUT_OF_MEMORY}));

// ---- Error texts belong to the thread whose call failed: two ports failing
// with the same code at once each keep their own text.
namespace {

// Steps of several threads in one fixed order: a thread's step waits for its
// turn, and the threads live until all steps are done.
class TTurns {
public:
  void Take(int ATurn, const std::function<void()>& AStep) {
    std::unique_lock<std::mutex> oLock(m_oMutex);
    m_oTurn.wait(oLock, [&] { return m_nTurn == ATurn; });
    AStep();
    ++m_nTurn;
    m_oTurn.notify_all();
  }

private:
  std::mutex m_oMutex;
  std::condition_variable m_oTurn;
  int m_nTurn = 0;
};

}  // namespace

TEST(ErrorText, TheSameCodeOnTwoThreadsNamesEachItsOwnPort) {
  TTestDir oDir;
  const std::string sA = oDir.File("ttyA"), sB = oDir.File("ttyB");
  TTurns oTurns;
  std::string sTextA, sTextB, sFresh;
  auto Fail = [](const std::string& APath) {
    uintptr_t hPort = 0;
    EXPECT_EQ(OpenTestPort(APath, hPort), VDL_E_PORT_NOT_EXIST);
  };
  std::thread oA([&] {
    oTurns.Take(0, [&] { Fail(sA); });
    oTurns.Take(2, [&] { sTextA = VDL_GetErrorText(VDL_E_PORT_NOT_EXIST); });
  });
  std::thread oB([&] {
    oTurns.Take(1, [&] { Fail(sB); });
    oTurns.Take(3, [&] { sTextB = VDL_GetErrorText(VDL_E_PORT_NOT_EXIST); });
  });
  oA.join();
  oB.join();
  std::thread([&] { sFresh = VDL_GetErrorText(VDL_E_PORT_NOT_EXIST); }).join();
  EXPECT_NE(sTextA.find(sA + ":"), std::string::npos) << sTextA;
  EXPECT_EQ(sTextA.find(sB), std::string::npos) << sTextA;
  EXPECT_NE(sTextB.find(sB + ":"), std::string::npos) << sTextB;
  EXPECT_EQ(sFresh, "The port does not exist.");  // a thread without failures: the general text
}

// The line fails on the port's own reader thread; the text reaches each
// caller whose call met the failure, with its own port.
TEST(ErrorText, ALineFailureReachesTheCallerWithItsOwnPort) {
  TTestPty aPty[2];
  std::string aText[2];
  TTurns oTurns;
  auto Lose = [&](int i, uintptr_t& VPort) {
    ASSERT_TRUE(aPty[i].Ok());
    ASSERT_EQ(OpenTestPort(aPty[i].SlavePath(), VPort), 0);
    aPty[i].CloseMaster();
    uint32_t nCount = 0;
    EXPECT_TRUE(WaitUntil([&] { return VDL_Port_GetInCount(VPort, &nCount) == VDL_E_PORT_IO; }));
  };
  std::vector<std::thread> aThreads;
  for (int i = 0; i < 2; ++i) {
    aThreads.emplace_back([&, i] {
      uintptr_t hPort = 0;
      oTurns.Take(i, [&] { Lose(i, hPort); });
      oTurns.Take(2 + i, [&] { aText[i] = VDL_GetErrorText(VDL_E_PORT_IO); });
      VDL_CloseHandle(hPort);
    });
  }
  for (std::thread& t : aThreads) t.join();
  for (int i = 0; i < 2; ++i)
    EXPECT_NE(aText[i].find("The port " + aPty[i].SlavePath() + " stopped"), std::string::npos) << aText[i];
}

// The single-copy rule between two processes on Windows: the named mutex, the
// hidden window that a second copy finds, WM_COPYDATA with the 522-byte block,
// and a first copy that is frozen. The program starts itself as the other
// copy: "--serve NAME FILE" handles one request and writes what it got to
// FILE, "--freeze NAME" listens and never looks at its messages again,
// "--hold NAME" takes the mutex and ends without giving it back.

#include "osCodePage.h"
#include "osSingleCopy.h"
#include "osWin32.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kAnswerMs = 5000;
constexpr DWORD kDeadlineMs = 30000;

// Names of this run only: tests that run at once share Wine's desktop.
std::string UniqueName(const char* APart) {
  return std::string("PelloxTest-") + APart + "-" + std::to_string(::GetCurrentProcessId());
}

std::array<char16_t, 261> BlockFor(const std::string& APath) {
  std::array<char16_t, 261> block{};
  const std::u16string path = OsUtf8ToUtf16(APath);
  std::copy(path.begin(), path.begin() + std::min<size_t>(path.size(), 260), block.begin());
  return block;
}

TOsCopyData RequestFor(const std::array<char16_t, 261>& ABlock) {
  TOsCopyData data;
  data.dwData = 1;
  data.cbData = sizeof ABlock;
  data.lpData = ABlock.data();
  return data;
}

// The other copy, started from this program's own file.
class TOtherCopy {
public:
  explicit TOtherCopy(const std::vector<std::string>& AArgs) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\"";
    for (const std::string& a : AArgs) line += L" \"" + OsWide(a) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      ::CloseHandle(pi.hThread);
      m_oProcess.Reset(pi.hProcess);
    }
  }
  ~TOtherCopy() {
    if (m_oProcess && ::WaitForSingleObject(m_oProcess.Get(), 0) == WAIT_TIMEOUT)
      ::TerminateProcess(m_oProcess.Get(), 9);
  }
  bool Started() const { return static_cast<bool>(m_oProcess); }
  void Kill() const { ::TerminateProcess(m_oProcess.Get(), 9); }
  // Its exit code once it ended within the deadline; -1 otherwise.
  long WaitForEnd() const {
    DWORD code = 0;
    if (::WaitForSingleObject(m_oProcess.Get(), kDeadlineMs) != WAIT_OBJECT_0) return -1;
    ::GetExitCodeProcess(m_oProcess.Get(), &code);
    return static_cast<long>(code);
  }

private:
  TOsHandle m_oProcess;
};

// The copy under AName once its window is there; 0 after the deadline.
uintptr_t FindCopyWithin(const std::string& AName) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (uintptr_t copy = OsFindCopy(AName)) return copy;
    if (::GetTickCount() - start > kDeadlineMs) return 0;
    ::Sleep(20);  // polls for the other process's window; no fixed wait for a result
  }
}

std::string TempFile(const char* APart) {
  wchar_t dir[MAX_PATH + 1];
  ::GetTempPathW(MAX_PATH + 1, dir);
  return OsNarrow(dir) + UniqueName(APart) + ".txt";
}

std::string ReadAll(const std::string& APath) {
  std::ifstream in(std::filesystem::path(OsWide(APath)), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A request as the program sends it: its kind and its block.
struct TRequestCase {
  const char* m_sName;
  uintptr_t m_nKind;
  std::string m_sBlock;
};
void PrintTo(const TRequestCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

std::string BytesOf(const std::array<char16_t, 261>& ABlock) {
  return std::string(reinterpret_cast<const char*>(ABlock.data()), sizeof ABlock);
}

class OsWin32CopyRequest : public testing::TestWithParam<TRequestCase> {};

TEST_P(OsWin32CopyRequest, SecondCopyHandsItOverByCopyData) {
  const std::string name = UniqueName("serve");
  const std::string result = TempFile("result");
  TOtherCopy first({"--serve", name, result});
  ASSERT_TRUE(first.Started());
  // As a second copy starts: the lock first, then the window.
  const uintptr_t mutex = OsCreateMutex(name);
  ASSERT_NE(mutex, 0u);
  ASSERT_TRUE(OsWaitMutex(mutex));
  const uintptr_t copy = FindCopyWithin(name);
  ASSERT_NE(copy, 0u);
  const std::string& block = GetParam().m_sBlock;
  TOsCopyData data;
  data.dwData = GetParam().m_nKind;
  data.cbData = static_cast<uint32_t>(block.size());
  data.lpData = block.data();
  EXPECT_TRUE(OsSendCopyData(copy, data, kAnswerMs));
  OsCloseCopy(copy);
  OsCloseMutex(mutex);
  EXPECT_EQ(first.WaitForEnd(), 0);
  EXPECT_EQ(ReadAll(result), std::to_string(data.dwData) + " " + std::to_string(data.cbData) + "\n" + block);
  ::DeleteFileW(OsWide(result).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, OsWin32CopyRequest,
    testing::Values(TRequestCase{"Path", 1, BytesOf(BlockFor("C:/Документы/Склад №2.rcf"))},
                    TRequestCase{"ComeToTheFront", 1, BytesOf(BlockFor(""))},
                    TRequestCase{"LongPathBytes", 0x101, "C:/" + std::string(OS_COPYDATA_MAX - 3, 'd')},
                    TRequestCase{"OddLength", 0x101, "C:/a.rcf"}),
    [](const testing::TestParamInfo<TRequestCase>& AInfo) { return std::string(AInfo.param.m_sName); });

TEST(OsWin32Copy, NoCopyWithoutItsWindow) { EXPECT_EQ(OsFindCopy(UniqueName("nobody")), 0u); }

TEST(OsWin32Copy, FrozenFirstCopyDoesNotHoldTheSecond) {
  const std::string name = UniqueName("freeze");
  TOtherCopy frozen({"--freeze", name});
  ASSERT_TRUE(frozen.Started());
  const uintptr_t copy = FindCopyWithin(name);
  ASSERT_NE(copy, 0u);
  const auto block = BlockFor("");
  // On a thread of its own, so that a request without a time limit fails
  // the test instead of hanging it.
  auto sent = std::async(std::launch::async, [&] {
    errno = 0;
    const bool handled = OsSendCopyData(copy, RequestFor(block), 500);
    return std::make_pair(handled, errno);
  });
  const bool answered = sent.wait_for(std::chrono::milliseconds(kDeadlineMs)) == std::future_status::ready;
  if (!answered) frozen.Kill();  // which ends the request
  ASSERT_TRUE(answered) << "the request waited beyond its time";
  EXPECT_EQ(sent.get(), std::make_pair(false, ETIMEDOUT));
}

TEST(OsWin32Copy, LockOfACopyThatDiedIsFree) {
  const std::string name = UniqueName("hold");
  TOtherCopy holder({"--hold", name});
  ASSERT_TRUE(holder.Started());
  ASSERT_EQ(holder.WaitForEnd(), 0);
  const uintptr_t mutex = OsCreateMutex(name);
  ASSERT_NE(mutex, 0u);
  EXPECT_TRUE(OsWaitMutex(mutex));  // abandoned, so ours at once
  OsCloseMutex(mutex);
}

// In one process: the window's procedure runs inside SendMessageW.
TEST(OsWin32Copy, MalformedRequestsAreDroppedUnread) {
  const std::string name = UniqueName("local");
  int nCalls = 0;
  uintptr_t nLastData = 0;
  bool fTerminated = false;
  TOsCopyServer server;
  ASSERT_TRUE(server.Listen(name, [&](const TOsCopyData& AData) {
    ++nCalls;
    nLastData = AData.dwData;
    fTerminated = static_cast<const char16_t*>(AData.lpData)[AData.cbData / 2] == u'\0';
  }));
  EXPECT_EQ(server.Fd(), -1);
  const HWND window = reinterpret_cast<HWND>(OsFindCopy(name));
  ASSERT_NE(window, nullptr);
  std::string big(OS_COPYDATA_MAX + 2, 'x');
  COPYDATASTRUCT cds{7, static_cast<DWORD>(big.size()), big.data()};
  EXPECT_EQ(::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), FALSE);
  cds = COPYDATASTRUCT{7, 10, nullptr};
  EXPECT_EQ(::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), FALSE);
  EXPECT_EQ(nCalls, 0);
  char text[4] = {'a', 0, 'b', 0};
  cds = COPYDATASTRUCT{7, sizeof text, text};
  EXPECT_EQ(::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), TRUE);
  EXPECT_EQ(nCalls, 1);
  EXPECT_EQ(nLastData, 7u);
  EXPECT_TRUE(fTerminated);
  // A copy whose window has closed takes nothing more.
  server.Refuse();
  EXPECT_EQ(::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), FALSE);
  EXPECT_EQ(nCalls, 1);
}

// The other copies' parts.
int Serve(const std::string& AName, const std::string& AResult) {
  bool fDone = false;
  TOsCopyServer server;
  if (!server.Listen(AName, [&](const TOsCopyData& AData) {
        std::ofstream(std::filesystem::path(OsWide(AResult)), std::ios::binary)
            << AData.dwData << ' ' << AData.cbData << '\n'
            << std::string_view(static_cast<const char*>(AData.lpData), AData.cbData);
        fDone = true;
        ::PostQuitMessage(0);  // the request came inside GetMessageW, which would wait on
      }))
    return 1;
  MSG msg;
  while (!fDone && ::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
  return fDone ? 0 : 1;
}

int Freeze(const std::string& AName) {
  TOsCopyServer server;
  if (!server.Listen(AName, [](const TOsCopyData&) {})) return 1;
  ::Sleep(INFINITE);
  return 0;
}

int Hold(const std::string& AName) {
  const uintptr_t mutex = OsCreateMutex(AName);
  return mutex != 0 && OsWaitMutex(mutex) ? 0 : 1;  // ends holding it
}

}  // namespace

int main(int argc, char** argv) {
  const std::string role = argc >= 3 ? argv[1] : "";
  if (role == "--serve" && argc == 4) return Serve(argv[2], argv[3]);
  if (role == "--freeze") return Freeze(argv[2]);
  if (role == "--hold") return Hold(argv[2]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Starting programs and opening files on Windows: CreateProcessW with a
// command line quoted as the C runtime splits it, and ShellExecuteW for the
// user's handler of a file or link. Started programs inherit no handles.

#include "osShell.h"

#include "osWin32.h"

#include <shellapi.h>

#include <cerrno>
#include <cstring>

namespace {

// One argument as CommandLineToArgvW and the C runtime read it back.
void AppendQuoted(std::wstring& VLine, const std::wstring& AArg) {
  if (!VLine.empty()) VLine += L' ';
  if (!AArg.empty() && AArg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    VLine += AArg;
    return;
  }
  VLine += L'"';
  for (size_t i = 0;; ++i) {
    size_t slashes = 0;
    while (i < AArg.size() && AArg[i] == L'\\') {
      ++i;
      ++slashes;
    }
    if (i == AArg.size()) {
      VLine.append(slashes * 2, L'\\');  // before the closing quote
      break;
    }
    if (AArg[i] == L'"') {
      VLine.append(slashes * 2 + 1, L'\\');
    } else {
      VLine.append(slashes, L'\\');
    }
    VLine += AArg[i];
  }
  VLine += L'"';
}

// Starts the program; its process handle in VProcess, or the errno of the failure.
int Start(const std::vector<std::string>& AArgs, TOsHandle& VProcess) {
  if (AArgs.empty() || AArgs[0].empty()) return ENOENT;
  std::wstring line;
  for (const std::string& a : AArgs) AppendQuoted(line, OsWide(a));
  const std::wstring program = OsWide(AArgs[0]);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // A path is taken as it is; a bare name is searched as the system does.
  const bool isPath = AArgs[0].find_first_of("/\\:") != std::string::npos;
  if (!::CreateProcessW(isPath ? program.c_str() : nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
    return OsErrnoFromWin32(::GetLastError());
  ::CloseHandle(pi.hThread);
  VProcess.Reset(pi.hProcess);
  return 0;
}

}  // namespace

bool osIsExecutableFile(const std::string& APath) {
  const DWORD a = ::GetFileAttributesW(OsWide(APath).c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return false;
  DWORD type = 0;
  return ::GetBinaryTypeW(OsWide(APath).c_str(), &type) != 0;
}

int osSpawnDetached(const std::vector<std::string>& AArgs) {
  TOsHandle process;
  return Start(AArgs, process);
}

TOsSpawnResult osSpawnAndWait(const std::vector<std::string>& AArgs, uint32_t AWaitMs) {
  TOsSpawnResult result;
  TOsHandle process;
  if ((result.m_nError = Start(AArgs, process)) != 0) return result;
  DWORD code = 0;
  if (::WaitForSingleObject(process.Get(), AWaitMs) == WAIT_OBJECT_0 && ::GetExitCodeProcess(process.Get(), &code))
    result.m_nExitCode = static_cast<int>(code);
  return result;
}

std::string osErrorText(int AErrno) { return std::strerror(AErrno); }

std::string osShellOpen(const std::string& APath, const std::string& AParams) {
  const std::wstring path = OsWide(APath), params = OsWide(AParams);
  const HINSTANCE r = ::ShellExecuteW(nullptr, L"open", path.c_str(), params.empty() ? nullptr : params.c_str(),
                                      nullptr, SW_SHOWNORMAL);
  const auto code = reinterpret_cast<INT_PTR>(r);
  if (code > 32) return {};
  const DWORD err = code == SE_ERR_NOASSOC || code == SE_ERR_ASSOCINCOMPLETE ? ERROR_NO_ASSOCIATION
                    : code == 0                                              ? ERROR_NOT_ENOUGH_MEMORY
                                                                             : static_cast<DWORD>(code);
  return "Cannot open \"" + APath + "\": " + OsWin32ErrorText(err) + ".";
}

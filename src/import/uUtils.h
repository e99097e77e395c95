#pragma once
// Small stateless routines: packed versions, formatted reading, tokens, masks,
// shell open and paths (URLs are split by uUtilsUrl). Paths use "/" as the
// folder separator.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

// Packed version: byte 0 major, byte 1 minor, byte 2 release, byte 3 build.
uint32_t GetFileVersion(const std::string& AFileName);  // 0 without a version note
std::string VersionText(uint32_t AVersion);
// Always true; parts are added, so one above 255 carries into the next. A part
// that does not convert raises ScanStr's EConvertError.
bool StrToVersion(const std::string& AText, uint32_t& VVersion);
int CompareVersion(uint32_t A, uint32_t B);

// One output slot of ScanStr: %d and %x store an int32_t, %f a double, %s a string.
using TScanSlot = std::variant<int32_t*, double*, std::string*>;
// Returns the number of values stored; raises EConvertError for a sign without
// digits, an integer out of range or an unreadable floating-point token.
int ScanStr(const std::string& AInput, const std::string& AFormat, std::initializer_list<TScanSlot> ASlots);

// VPos is 1-based; it becomes 0 when nothing is left.
std::string NextToken(const std::string& AText, char ASep, int& VPos);
bool MatchMask(const std::string& AMask, const std::string& AText);
// The value of a hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char AChar);

// ASCII letters in lower case, every other byte (UTF-8 included) as it is.
char LowerAscii(char AChar);
std::string LowerAscii(std::string_view AText);
// Text from outside (a server, a file) made fit for a message or a terminal:
// control characters and bytes that are no UTF-8 written as \xNN (C1
// controls as \u00NN), and a text of more than AMaxChars characters cut
// there, the cut marked with "...".
inline constexpr size_t OUTSIDE_TEXT_CHARS = 200;
std::string OutsideText(std::string_view AText, size_t AMaxChars = OUTSIDE_TEXT_CHARS);

// Opens a program, a file or a link; never through a shell. An executable file
// is started with AParams split at blanks into its arguments; anything else is
// handed to xdg-open (AParams unused), which is waited for up to 2 s. AParent
// is a window receiver handle or 0; nothing is tied to it. Raises EOSError
// when the program cannot start, and when xdg-open ends with a failure status
// (no handler for the file or link).
void ShellOpen(const std::string& APath, const std::string& AParams, uintptr_t AParent);

std::string GetTempDir();
constexpr int CSIDL_APPDATA = 26;
// CSIDL_APPDATA is the XDG configuration folder; other folders are empty.
std::string GetSpecialFolder(int ACsidl);  // empty on failure
// The name without folder and extension; ":" is an ordinary character.
std::string ExtractFileTitle(const std::string& APath);
// ABaseDir, "/", ARelPath, with "." and ".." resolved lexically.
std::string CombinePath(const std::string& ARelPath, const std::string& ABaseDir);
// CombinePath for a path that does not start with "/"; others unchanged.
std::string ExpandRelativePath(const std::string& APath, const std::string& ABaseDir);

// BeginUpdate ... EndUpdate of AObj around AWork, giving AWork's result. The
// EndUpdate also runs when AWork raises; EndUpdate itself may raise (a
// settings write), which a destructor could not.
template <typename TObj, typename TWork>
auto WithUpdate(TObj& AObj, TWork&& AWork) -> std::invoke_result_t<TWork&> {
  AObj.BeginUpdate();
  if constexpr (std::is_void_v<std::invoke_result_t<TWork&>>) {
    try {
      AWork();
    } catch (...) {
      AObj.EndUpdate();
      throw;
    }
    AObj.EndUpdate();
  } else {
    auto result = [&] {
      try {
        return AWork();
      } catch (...) {
        AObj.EndUpdate();
        throw;
      }
    }();
    AObj.EndUpdate();
    return result;
  }
}

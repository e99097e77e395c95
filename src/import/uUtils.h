#pragma once
// Small stateless routines: packed versions, formatted reading, tokens, masks,
// URLs, shell open and paths. Paths use "/" as the folder separator.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

// Packed version: byte 0 major, byte 1 minor, byte 2 release, byte 3 build.
uint32_t GetFileVersion(const std::string& AFileName);  // 0 without a version note
std::string VersionText(uint32_t AVersion);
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

// Any output may be null. Raises EOSError when the URL does not parse.
void CrackUrl(const std::string& AUrl, std::string* VScheme, std::string* VHost, std::string* VUser,
              std::string* VPassword, std::string* VPath, std::string* VExtraInfo, uint16_t* VPort);

// Opens a program, a file or a link with the user's default handler; never
// through a shell. AParent is a window receiver handle or 0. Raises EOSError.
void ShellOpen(const std::string& APath, const std::string& AParams, uintptr_t AParent);

std::string GetTempDir();
constexpr int CSIDL_APPDATA = 26;
std::string GetSpecialFolder(int ACsidl);  // empty on failure
std::string ExtractFileTitle(const std::string& APath);
std::string CombinePath(const std::string& ARelPath, const std::string& ABaseDir);
std::string ExpandRelativePath(const std::string& APath, const std::string& ABaseDir);

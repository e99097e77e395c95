#pragma once
// The numbered built-in texts: every one of them passes through LoadResString,
// so that a loaded language file (through the provider it installs) can
// replace it. Each layer keeps its texts in a table of its own and registers
// it here; ids and text numbers are unique across all tables, since a
// language file addresses a text by its number.
//
// A table's header registers the table through an inline variable, whose
// initialisation comes before that of every later definition in each unit
// that includes the header: so a table is there before main, and before the
// statics of every unit that can name its ids, whatever the order in which
// the units are initialised. From main on the registry is only read, and
// lookups may run on any thread.

#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

struct TResStringEntry {
  int m_nId;
  int m_nNumber;  // text number of the language files
  const char* m_sText;
};

// Adds the entries of ATable, whose texts live as long as the program, to the
// lookup; gives true, for the inline variable that registers it.
bool RegisterResStrings(std::span<const TResStringEntry> ATable);
// Every registered text, in increasing number.
const std::vector<TResStringEntry>& ResStringTable();

// The text number of a resource id, 0 when the text has none.
int ResStringNumber(int AId);
// The built-in (English) text of a resource id, empty for an unknown id.
std::string BuiltinResString(int AId);
// The one lookup through which every built-in text passes.
std::string LoadResString(int AId);

// A provider gets the text number and gives true with the replacement text.
using TResStringProvider = std::function<bool(int ANumber, std::string& VText)>;
// Installs the provider of a loaded language; an empty one restores the built-in texts.
void SetResStringProvider(TResStringProvider AProvider);

// Formatting of a format text that may come from a language file: %d, %u,
// %x, %X and %s (with flags, width and precision) take the arguments in order;
// a conversion whose argument is missing or of the other kind gives nothing,
// so a bad translation can never read past the arguments.
using TFmtArg = std::variant<long long, std::string>;
template <typename T>
TFmtArg ToFmtArg(const T& A) {
  if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
    return static_cast<long long>(A);
  else
    return std::string(A);
}
std::string FormatStrV(const std::string& AFormat, const std::vector<TFmtArg>& AArgs);

template <typename... Args>
std::string FormatStr(const std::string& AFormat, const Args&... AArgs) {
  std::vector<TFmtArg> v;
  (v.push_back(ToFmtArg(AArgs)), ...);
  return FormatStrV(AFormat, v);
}

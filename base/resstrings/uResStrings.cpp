#include "uResStrings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Filled before main (see the header), read only afterwards.
std::vector<TResStringEntry>& Entries() {
  static std::vector<TResStringEntry> s_aEntries;
  return s_aEntries;
}

TResStringProvider& Provider() {
  static TResStringProvider s_oProvider;
  return s_oProvider;
}

const TResStringEntry* FindEntry(int AId) {
  for (const auto& e : Entries())
    if (e.m_nId == AId) return &e;
  return nullptr;
}

}  // namespace

bool RegisterResStrings(std::span<const TResStringEntry> ATable) {
  std::vector<TResStringEntry>& entries = Entries();
  entries.insert(entries.end(), ATable.begin(), ATable.end());
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TResStringEntry& A, const TResStringEntry& B) { return A.m_nNumber < B.m_nNumber; });
  return true;
}

const std::vector<TResStringEntry>& ResStringTable() { return Entries(); }

int ResStringNumber(int AId) {
  const TResStringEntry* e = FindEntry(AId);
  return e ? e->m_nNumber : 0;
}

std::string BuiltinResString(int AId) {
  const TResStringEntry* e = FindEntry(AId);
  return e ? e->m_sText : std::string();
}

std::string LoadResString(int AId) {
  int n = ResStringNumber(AId);
  std::string s;
  if (n > 0 && Provider() && Provider()(n, s)) return s;
  return BuiltinResString(AId);
}

void SetResStringProvider(TResStringProvider AProvider) { Provider() = std::move(AProvider); }

std::string FormatStrV(const std::string& AFormat, const std::vector<TFmtArg>& AArgs) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < AFormat.size(); ++i) {
    char c = AFormat[i];
    if (c != '%') {
      out += c;
      continue;
    }
    size_t j = i + 1;
    if (j < AFormat.size() && AFormat[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    while (j < AFormat.size() && std::strchr("-+ #0123456789.", AFormat[j])) ++j;
    if (j >= AFormat.size()) {
      out.append(AFormat, i, std::string::npos);
      break;
    }
    char conv = AFormat[j];
    std::string directive = AFormat.substr(i, j - i);
    const TFmtArg* arg = next < AArgs.size() ? &AArgs[next] : nullptr;
    if (std::strchr("dsuxX", conv) == nullptr) {
      out.append(AFormat, i, j - i + 1);  // not ours: kept as written
      i = j;
      continue;
    }
    ++next;
    char buf[512];
    if (conv == 's') {
      if (arg && std::holds_alternative<std::string>(*arg)) {
        const std::string& v = std::get<std::string>(*arg);
        if (directive == "%")
          out += v;
        else if (std::snprintf(buf, sizeof buf, (directive + "s").c_str(), v.c_str()) >= 0)
          out += buf;
      }
    } else if (arg && std::holds_alternative<long long>(*arg)) {
      long long v = std::get<long long>(*arg);
      std::string f = directive + "ll" + conv;
      if (conv == 'd')
        std::snprintf(buf, sizeof buf, f.c_str(), v);
      else
        std::snprintf(buf, sizeof buf, f.c_str(),
                      static_cast<unsigned long long>(v) & (conv == 'u' ? ~0ull : 0xFFFFFFFFull));
      out += buf;
    }
    i = j;
  }
  return out;
}

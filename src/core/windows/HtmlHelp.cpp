// The system's help viewer, HtmlHelpW of HHCtrl.OCX, loaded at start-up.
#include "HtmlHelp.h"

#include <windows.h>

#include <htmlhelp.h>

#include "osCodePage.h"
#include "osModules.h"

namespace {

using THtmlHelpW = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

struct THhCtrl {
  uintptr_t m_hLib = 0;
  THtmlHelpW m_pHtmlHelp = nullptr;
};

THhCtrl g_oHhCtrl;

}  // namespace

const char* const HTML_HELP_LIBRARY = "hhctrl.ocx";

bool LoadHtmlHelp(const std::string& ALibrary) {
  UnloadHtmlHelp();
  std::string error;
  const uintptr_t lib = OsLoadLibrary(ALibrary, error);
  if (!lib) return false;
  const auto entry = reinterpret_cast<THtmlHelpW>(OsLibrarySymbol(lib, "HtmlHelpW"));
  if (!entry) {
    OsFreeLibrary(lib);
    return false;
  }
  g_oHhCtrl = {lib, entry};
  return true;
}

void UnloadHtmlHelp() {
  // The viewer's windows go first: they run in this process, on its code.
  if (g_oHhCtrl.m_pHtmlHelp) g_oHhCtrl.m_pHtmlHelp(nullptr, nullptr, HH_CLOSE_ALL, 0);
  OsFreeLibrary(g_oHhCtrl.m_hLib);
  g_oHhCtrl = THhCtrl();
}

bool HtmlHelpLoaded() { return g_oHhCtrl.m_hLib != 0; }

bool ShowHelpInViewer(uintptr_t AWindow, const std::string& AFileName, const std::string& ATopic) {
  if (!g_oHhCtrl.m_pHtmlHelp) return false;
  // "file.chm::/page.html#part" names a topic of the file.
  std::u16string url = OsUtf8ToUtf16(AFileName);
  if (!ATopic.empty()) url += u"::/" + OsUtf8ToUtf16(ATopic);
  return g_oHhCtrl.m_pHtmlHelp(reinterpret_cast<HWND>(AWindow), reinterpret_cast<const wchar_t*>(url.c_str()),
                               HH_DISPLAY_TOPIC, 0) != nullptr;
}

bool ReadHelpFile(const std::string&, THelpObjects& VObjects) {
  VObjects.clear();
  return false;
}

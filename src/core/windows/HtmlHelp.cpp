// No help library on Windows yet: the help says that it cannot run.
#include "HtmlHelp.h"

bool LoadHtmlHelp(const std::string&) { return false; }

void UnloadHtmlHelp() {}

bool HtmlHelpLoaded() { return false; }

bool ReadHelpFile(const std::string&, THelpObjects& VObjects) {
  VObjects.clear();
  return false;
}
